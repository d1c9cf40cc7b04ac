// The acceptance test of the restore engine: capture a rich desktop, keep it in the store, scramble
// the desktop, restore, capture again and compare.
#include "engine/restore/Restore.h"

#include "engine/adapters/AppleScript.h"
#include "engine/capture/Capture.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/sim/SimMissionControl.h"
#include "platform/sim/SimScriptHost.h"
#include "support/RestoreFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using Status = RestoreReport::Status;
using sim::BrowserWindowState;
using sim::SimAppWindow;

namespace {

// One window as the comparison sees it: where it is relative to its display.
struct Placed {
    std::string display;
    std::optional<std::int64_t> desktop; // index on its display; none for a full-screen window
    Rect relativeFrame; // relative to the display's origin
    bool minimized = false;
    bool fullscreen = false;
    std::vector<std::string> otherKeys; // the keys of its native tabs
};

// Builds the one-line text that failure messages print, e.g. "ab12cd34 desktop 1 (160, 60, 1200,
// 800) minimized". The display id is cut to its first 8 characters, and substr returns a shorter
// id whole. A missing desktop prints as "-".
std::string describe(const Placed& p)
{
    std::ostringstream out;
    out << p.display.substr(0, 8) << " desktop " << (p.desktop ? std::to_string(*p.desktop) : "-") << " ("
        << p.relativeFrame.origin.x << ", " << p.relativeFrame.origin.y << ", " << p.relativeFrame.size.width << ", "
        << p.relativeFrame.size.height << ")" << (p.minimized ? " minimized" : "")
        << (p.fullscreen ? " full screen" : "");
    return out.str();
}

bool near(const Rect& a, const Rect& b)
{
    constexpr double tolerance = 2.0;
    return std::fabs(a.origin.x - b.origin.x) <= tolerance && std::fabs(a.origin.y - b.origin.y) <= tolerance
        && std::fabs(a.size.width - b.size.width) <= tolerance && std::fabs(a.size.height - b.size.height) <= tolerance;
}

// Holds the simulated desktop, a script host and a temporary folder shared by every test, plus
// helpers to capture, compare and inspect. The constructor adds a dock before any test builds its
// desktop.
class RoundTripScene : public RestoreScene {
public:
    RoundTripScene() { desk.missionControl().addDock(); }

    // Built from desk. Finder and browser windows added through it also carry their folder or tab
    // state, which finderWindow and browserWindow report later in the tests.
    sim::SimScriptHost host { desk };
    // Gives real folders and files on disk, so that documents and folders exist at restore time,
    // and it also hosts the workspace store.
    TemporaryFolder folder;

    // An installed application, running, with the windows `add` gives it.
    std::int32_t start(const std::string& bundleIdentifier, const std::string& name)
    {
        // The installed entry's location becomes the running application's bundle URL. Tests later
        // set the windows a relaunch shows on that same installed entry through
        // launchServices().installed(...).
        auto& installed = install(bundleIdentifier, name);
        return desk
            .addApplication({ .bundleIdentifier = bundleIdentifier, .name = name, .bundleURL = installed.location })
            .pid;
    }

    // Captures with the Finder, Chromium and Safari adapters enabled, so folder locations and
    // browser tabs are recorded. run waits for the asynchronous snapshot and returns its result.
    WorkspaceSnapshot capture()
    {
        Capture::Options options;
        options.enabledAdapters = { "finder", "chromium", "safari" };
        return run(Capture::snapshot(options));
    }

    // Every window of a snapshot by application name and window title, placed relative to its display.
    static std::map<std::string, Placed> placed(const WorkspaceSnapshot& snapshot)
    {
        // Keyed "Application / window title". Two windows with the same key overwrite each other,
        // and the later one in the snapshot wins.
        std::map<std::string, Placed> out;
        for (const auto& application : snapshot.applications) {
            for (const auto& window : application.windows) {
                Placed p;
                // A window without a display id gets "?", which matches no display below, so its
                // relativeFrame stays as default-constructed.
                p.display = window.displayID.value_or("?");
                // Full-screen windows get no desktop index, so they are compared on their display
                // alone, on both sides of the round trip.
                if (window.desktop && !window.isFullscreen)
                    p.desktop = window.desktop->index;
                // Subtracts the origin of the display the window is on. For example, Chrome at
                // (1600, 60) on a monitor at (1440, 0) gives (160, 60, 1200, 800). That value
                // survives moveDisplay, because the display and its windows shift together.
                for (const auto& display : snapshot.displays) {
                    if (display.id == p.display)
                        p.relativeFrame = Rect(window.frame.minX() - display.frame.minX(),
                            window.frame.minY() - display.frame.minY(), window.frame.width(), window.frame.height());
                }
                p.minimized = window.isMinimized;
                p.fullscreen = window.isFullscreen;
                // Each native tab adds its own key, because after a restore the window may be
                // titled by any of its tabs, and the comparison looks it up by those keys.
                if (window.tabs) {
                    for (const auto& tab : *window.tabs)
                        p.otherKeys.push_back(application.name + " / " + tab.title.value_or(""));
                }
                out[application.name + " / " + window.title.value_or("")] = p;
            }
        }
        return out;
    }

    // Moves a display and every window on it (as rearranging displays does).
    void moveDisplay(std::uint32_t number, Point to)
    {
        // The display's frame, visible frame and windows all move by the same offset. For example,
        // a monitor at (1440, 0) moved to (-1920, 0) gives dx = -3360 and dy = 0, so a window at x
        // 1600 ends up at -1760.
        auto& display = *desk.display(number);
        const double dx = to.x - display.frame.minX();
        const double dy = to.y - display.frame.minY();
        display.frame = Rect(to.x, to.y, display.frame.width(), display.frame.height());
        display.visibleFrame = Rect(display.visibleFrame.minX() + dx, display.visibleFrame.minY() + dy,
            display.visibleFrame.width(), display.visibleFrame.height());
        // Only windows that desk.displayOf places on the moved display are shifted; windows on
        // other displays keep their frames.
        for (auto* window : desk.windowsInOrder()) {
            if (desk.displayOf(*window) == number)
                window->frame = Rect(window->frame.minX() + dx, window->frame.minY() + dy, window->frame.width(),
                    window->frame.height());
        }
    }

    // Settles the desktop first, so windows a relaunch shows after a delay are present. It returns
    // the first window in window order with this pid and title, or nullptr when there is none.
    sim::SimWindow* titled(std::int32_t pid, const std::string& title)
    {
        desk.settle();
        for (auto* window : desk.windowsInOrder()) {
            if (window->pid == pid && window->title == title)
                return window;
        }
        return nullptr;
    }

    // Renders each collected report item as "application | title, or - | status", using gtest's
    // PrintTo for the status. This gives the lines the tests compare, such as "Finder | - |
    // opened(1)".
    std::vector<std::string> itemLines() const
    {
        std::vector<std::string> lines;
        for (const auto& item : items) {
            std::ostringstream line;
            line << item.app << " | " << item.title.value_or("-") << " | ";
            PrintTo(item.status, &line);
            lines.push_back(line.str());
        }
        return lines;
    }
};

// Mixes the gtest fixture with the scene, so each TEST_F starts with a fresh simulated desktop,
// clock and temporary folder.
class RoundTripTest : public ::testing::Test, public RoundTripScene { };

} // namespace

TEST_F(RoundTripTest, ARichDesktopComesBack)
{
    // Two displays: the laptop with two desktops, a monitor to its right with one.
    desk.addDesktop(desk.displayAt(0)->number);
    desk.addDisplay({ .frame = Rect(1440, 0, 1920, 1080) });
    const std::uint32_t laptop = desk.displayAt(0)->number;
    const std::uint32_t monitor = desk.displayAt(1)->number;

    // Real paths, so that Finder's folders and TextEdit's document still exist when the restore
    // reopens them.
    const std::string projects = folder.folder("Projects");
    const std::string downloads = folder.folder("Downloads");
    const std::string plan = folder.file("Plan.txt");

    const auto finder = desk.addApplication({ .bundleIdentifier = "com.apple.finder", .name = "Finder" }).pid;
    // The Projects window lies on the laptop. The Downloads window, at x 1500, lies on the
    // monitor; it is later closed, reopened and reported as adjusted because the monitor moved.
    host.addFinderWindow({ .pid = finder, .frame = Rect(60, 80, 700, 450), .title = "Projects" }, { projects });
    host.addFinderWindow({ .pid = finder, .frame = Rect(1500, 100, 800, 500), .title = "Downloads" }, { downloads });

    const auto chrome = start("com.google.Chrome", "Google Chrome");
    BrowserWindowState tabs;
    // Three tabs with index 2 active, so the window's title is the third address. Its frame at x
    // 1600 places it on the monitor.
    tabs.tabs = { "https://news.test/", "https://mail.test/inbox", "https://docs.test/a" };
    tabs.activeTab = 2;
    host.addBrowserWindow({ .pid = chrome, .frame = Rect(1600, 60, 1200, 800), .title = "https://docs.test/a" }, tabs);

    const auto terminal = start("com.apple.Terminal", "Terminal");
    // Three Terminal windows with one frame and one folder document. Capture folds them into one
    // window with tabs, which is why the snapshot holds 8 windows and not 10.
    for (const auto* title : { "zsh", "vim", "logs" })
        desk.addWindow({ .pid = terminal,
            .frame = Rect(200, 300, 640, 400),
            .title = std::string(title),
            .document = fileURL(projects, true).text() });

    const auto textEdit = start("com.apple.TextEdit", "TextEdit");
    desk.addWindow(
        { .pid = textEdit, .frame = Rect(400, 120, 600, 500), .title = "Plan.txt", .document = fileURL(plan).text() });

    const auto notes = start("com.apple.Notes", "Notes");
    // Draft is minimized, and Ideas sits on the laptop's second desktop, which the scramble
    // removes.
    desk.addWindow({ .pid = notes, .frame = Rect(700, 200, 500, 400), .title = "Draft", .minimized = true });
    desk.addWindow({ .pid = notes, .frame = Rect(300, 150, 520, 420), .title = "Ideas", .space = desk.desktop(0, 1) });

    const auto keynote = start("com.apple.iWork.Keynote", "Keynote");
    // The frame covers the whole monitor (1440, 0, 1920, 1080), and the window is in full screen
    // there.
    desk.addWindow({ .pid = keynote, .frame = Rect(1440, 0, 1920, 1080), .title = "Slides", .fullscreen = true });

    const WorkspaceSnapshot before = capture();
    // Two desktops on the laptop and one on the monitor.
    ASSERT_EQ(before.desktops->size(), 3u);
    const auto expected = placed(before);
    // 8 = 2 Finder + 1 Chrome + 1 Terminal (its three tabs folded) + 1 TextEdit + 2 Notes + 1
    // Keynote.
    ASSERT_EQ(expected.size(), 8u) << "every window captured (the terminal's tabs folded)";

    // Kept through the store, as the application keeps it.
    const WorkspaceStore store(folder.path() / "workspaces");
    store.save(Workspace(Uuid::random(), "Studio", "square.stack.3d.up", "teal", before));
    const Workspace saved = store.scan().workspaces.at(0);

    // Scramble: quit three applications (the relaunched ones show a window of their own), move and
    // resize, unminimize, leave full screen, close a folder, remove a desktop, swap the displays.
    desk.launchServices().installed("com.google.Chrome")->windows
        = { SimAppWindow { .setup = { .frame = Rect(100, 100, 900, 600), .title = "New Tab" },
            .make = [this](sim::SimDesktop&, const sim::SimDesktop::WindowSetup& setup) -> sim::SimWindow& {
                return host.addBrowserWindow(setup, BrowserWindowState {});
            } } };
    // The terminal comes back with a shell in the folder it worked in.
    desk.launchServices().installed("com.apple.Terminal")->windows = { SimAppWindow {
        .setup = { .frame = Rect(50, 500, 500, 300), .title = "zsh", .document = fileURL(projects, true).text() },
        .after = 200ms } };
    // The relaunched TextEdit shows an "Untitled" window after 300 ms, not Plan.txt.
    desk.launchServices().installed("com.apple.TextEdit")->windows
        = { SimAppWindow { .setup = { .frame = Rect(100, 100, 500, 400), .title = "Untitled" }, .after = 300ms } };
    // The relaunch windows are set before quitting, so the restore's launches find them.
    for (const auto pid : { chrome, terminal, textEdit })
        desk.quitApplication(pid);

    titled(finder, "Projects")->frame = Rect(20, 40, 300, 200);
    // Closing Downloads forces Finder to open that folder again, which the report shows as "Finder
    // | - | opened(1)".
    desk.closeWindow(titled(finder, "Downloads")->number);
    auto* draft = titled(notes, "Draft");
    draft->minimized = false;
    draft->frame = Rect(0, 30, 900, 700);
    auto* slides = titled(keynote, "Slides");
    // Leaves full screen through the accessibility attribute, so the restore has to put Slides
    // back into full screen.
    desk.accessibility().setAttributeValue(slides->element, "AXFullScreen", platform::AXValue(false));
    clock.advance(1s);
    titled(keynote, "Slides")->frame = Rect(1500, 100, 800, 600);
    // Removing the laptop's second desktop makes the restore create one again, shown as
    // "createdDesktops(1)".
    desk.removeDesktop(desk.desktop(0, 1));
    // Swaps the monitor to the laptop's left. Its windows move with it, so their frames relative
    // to the display are unchanged, while their absolute frames differ from the capture.
    moveDisplay(monitor, Point { -1920, 0 });
    // The laptop is left with a single desktop, confirming the removal took effect.
    ASSERT_EQ(desk.display(laptop)->spaces.size(), 1u);

    Restore::Options options;
    options.enabledAdapters = { "finder", "chromium", "safari" };
    // collect() gathers the report's items as they arrive into the scene's items, which itemLines
    // prints. elapsed() reads the simulated clock.
    const RestoreReport report = run(Restore::run(saved, options, collect()));
    const auto restoredIn = elapsed();

    // Every window back on its display, desktop and frame, minimized and full screen again.
    const WorkspaceSnapshot after = capture();
    const auto actual = placed(after);
    // Each expected window is looked up by its own key first, then by the keys of its tabs,
    // because a restored window may show a different tab's title.
    for (const auto& [key, want] : expected) {
        SCOPED_TRACE(key);
        auto found = actual.find(key);
        // The loop only searches while nothing has been found, so the first tab key that matches
        // wins.
        for (const auto& other : want.otherKeys) {
            if (found == actual.end())
                found = actual.find(other);
        }
        ASSERT_NE(found, actual.end());
        const Placed& got = found->second;
        EXPECT_EQ(got.display, want.display) << describe(got) << " / " << describe(want);
        EXPECT_EQ(got.desktop, want.desktop) << describe(got) << " / " << describe(want);
        EXPECT_EQ(got.minimized, want.minimized);
        EXPECT_EQ(got.fullscreen, want.fullscreen);
        EXPECT_TRUE(near(got.relativeFrame, want.relativeFrame)) << describe(got) << " / " << describe(want);
    }

    // Folders and tabs reopened once each.
    std::map<std::string, int> folders;
    std::map<std::string, int> addresses;
    // Counts each open folder and each browser tab over every window, so a folder or tab opened a
    // second time would show a count of 2.
    for (const auto* window : desk.windowsInOrder()) {
        if (const auto* state = host.finderWindow(window->number); state && state->folder)
            ++folders[*state->folder];
        if (const auto* state = host.browserWindow(window->number))
            for (const auto& address : state->tabs)
                ++addresses[address];
    }
    // Projects stayed open in Finder and Downloads was reopened once, so each folder appears
    // exactly once.
    EXPECT_EQ(folders, (std::map<std::string, int> { { projects, 1 }, { downloads, 1 } }));
    EXPECT_EQ(addresses,
        (std::map<std::string, int> {
            { "https://news.test/", 1 }, { "https://mail.test/inbox", 1 }, { "https://docs.test/a", 1 } }));

    // A report that says what happened.
    EXPECT_FALSE(report.cancelled);
    // Every item of the report also reached the collector passed to the run.
    EXPECT_EQ(report.items.size(), items.size());
    // Launches first as each returns; then each application's group as it becomes ready: Keynote
    // and Notes at once, then the file manager after its folders, the others after their windows
    // settled. Windows of the monitor, which moved, are adjusted; the full-screen window is
    // restored on its display.
    EXPECT_EQ(itemLines(),
        (std::vector<std::string> {
            "Mission Control | - | createdDesktops(1)",
            "Google Chrome | - | launched",
            "Terminal | - | launched",
            "TextEdit | - | launched",
            "Keynote | Slides | restored",
            "Notes | Draft | restored",
            "Notes | Ideas | restored",
            "Finder | - | opened(1)",
            "Finder | Downloads | adjusted",
            "Finder | Projects | restored",
            "Google Chrome | - | opened(3)",
            "Google Chrome | https://docs.test/a | adjusted",
            "Terminal | - | note(\"3 of 3 tab locations available; terminal sessions cannot be restored\")",
            "Terminal | logs | restored",
            "TextEdit | - | opened(1)",
            "TextEdit | Plan.txt | restored",
        }));
    // These counts tie to the lines above. restored() is 8, that is, the six rows marked restored
    // plus the two marked adjusted. opened() is 5, that is, 1 Finder folder + 3 Chrome tabs + 1
    // TextEdit document.
    EXPECT_EQ(report.failed(), 0);
    EXPECT_EQ(report.skipped(), 0);
    EXPECT_EQ(report.restored(), 8);
    EXPECT_EQ(report.adjusted(), 2);
    EXPECT_EQ(report.opened(), 5);
    EXPECT_EQ(report.launched(), 3);
    EXPECT_EQ(report.createdDesktops(), 1);
    // Measured on the simulated clock: all waits together stay under 5 s.
    EXPECT_LT(restoredIn, 5s);
}

// What users of such tools report most, each as capture, scramble, restore.

TEST_F(RoundTripTest, AnApplicationThatIgnoresTheRequestedDesktopIsMovedThere)
{
    // Mail's Inbox sits on the laptop's second desktop, while the first desktop stays the one
    // shown.
    desk.addDesktop(desk.displayAt(0)->number);
    const auto mail = start("com.apple.mail", "Mail");
    desk.addWindow({ .pid = mail, .frame = Rect(200, 100, 900, 600), .title = "Inbox", .space = desk.desktop(0, 1) });
    const auto before = capture();

    // Relaunched, it opens its window on the desktop shown now, wherever it was.
    desk.quitApplication(mail);
    desk.launchServices().installed("com.apple.mail")->windows
        = { SimAppWindow { .setup = { .frame = Rect(100, 100, 700, 500), .title = "Inbox" }, .after = 400ms } };
    // Default options, and a workspace built straight from the snapshot without the store, with an
    // empty icon and colour.
    const auto report = run(Restore::run(Workspace(Uuid::random(), "Mail", "", "", before), {}, collect()));

    EXPECT_EQ(itemLines(), (std::vector<std::string> { "Mail | - | launched", "Mail | Inbox | restored" }));
    // The pid is looked up again, because the relaunch created a new process and `mail` holds the
    // quit one.
    const auto* inbox
        = titled(desk.applications().runningApplications("com.apple.mail").at(0).processIdentifier, "Inbox");
    // Moved to the saved desktop and given the saved frame, although the relaunch opened it
    // elsewhere at 700 by 500.
    EXPECT_EQ(inbox->spaces, std::vector<sim::SpaceID> { desk.desktop(0, 1) });
    EXPECT_EQ(inbox->frame, Rect(200, 100, 900, 600));
    EXPECT_EQ(report.restored(), 1);
}

TEST_F(RoundTripTest, AWindowThatAppearsOnlyAfterTenSecondsIsWaitedFor)
{
    // Studio's only window shows up 10 s after launch, so the restore must keep waiting for it
    // rather than give up.
    const auto studio = start("com.example.studio", "Studio");
    desk.addWindow({ .pid = studio, .frame = Rect(100, 80, 1000, 700), .title = "Project" });
    const auto before = capture();

    desk.quitApplication(studio);
    desk.launchServices().installed("com.example.studio")->windows
        = { SimAppWindow { .setup = { .frame = Rect(300, 300, 600, 400), .title = "Project" }, .after = 10s } };
    run(Restore::run(Workspace(Uuid::random(), "Studio", "", "", before), {}, collect()));

    EXPECT_EQ(itemLines(), (std::vector<std::string> { "Studio | - | launched", "Studio | Project | restored" }));
    // The launch (0.5 s), the window at 10.5 s seen by the 0.15 s readings, 1 s of settling.
    EXPECT_GE(elapsed(), 11500ms);
    // The upper bound shows the restore stops waiting soon after the window settles.
    EXPECT_LT(elapsed(), 12s);
}

TEST_F(RoundTripTest, WindowsOfOneApplicationAreToldApartByDocumentAndTitle)
{
    // Two documents with the same file name in different folders, so their windows share the title
    // "Report.txt".
    const std::string a = folder.file("a/Report.txt");
    const std::string b = folder.file("b/Report.txt");
    const auto writer = start("com.example.writer", "Writer");
    desk.addWindow(
        { .pid = writer, .frame = Rect(50, 60, 500, 400), .title = "Report.txt", .document = fileURL(a).text() });
    desk.addWindow(
        { .pid = writer, .frame = Rect(600, 60, 500, 400), .title = "Report.txt", .document = fileURL(b).text() });
    desk.addWindow({ .pid = writer, .frame = Rect(300, 480, 700, 300), .title = "Notes" });
    const auto before = capture();

    // Relaunched, it brings its windows back by itself, in another order and elsewhere.
    desk.quitApplication(writer);
    // The relaunch shows Notes first, then b, then a, each at a new frame. Pairing by title or
    // order alone would swap the two reports.
    desk.launchServices().installed("com.example.writer")->windows = {
        SimAppWindow { .setup = { .frame = Rect(10, 30, 400, 300), .title = "Notes" } },
        SimAppWindow {
            .setup = { .frame = Rect(20, 40, 400, 300), .title = "Report.txt", .document = fileURL(b).text() } },
        SimAppWindow {
            .setup = { .frame = Rect(30, 50, 400, 300), .title = "Report.txt", .document = fileURL(a).text() } },
    };
    run(Restore::run(Workspace(Uuid::random(), "Writing", "", "", before), {}, collect()));

    EXPECT_EQ(itemLines(),
        (std::vector<std::string> { "Writer | - | launched", "Writer | Notes | restored",
            "Writer | Report.txt | restored", "Writer | Report.txt | restored" }));
    // Keyed by document URL, or by title for a window without one, so the two Report.txt windows
    // stay apart.
    std::map<std::string, Rect> frames;
    for (const auto* window : desk.windowsInOrder())
        frames[window->document.value_or(window->title.value_or(""))] = window->frame;
    // Each document gets back its own saved frame: a on the left, b on the right.
    EXPECT_EQ(frames[fileURL(a).text()], Rect(50, 60, 500, 400));
    EXPECT_EQ(frames[fileURL(b).text()], Rect(600, 60, 500, 400));
    EXPECT_EQ(frames["Notes"], Rect(300, 480, 700, 300));
}

TEST_F(RoundTripTest, ABrowserThatRestoresItsOwnWindowsGetsNoTabTwice)
{
    // Two Chrome windows: one with two tabs, the second of them active, and one with a single tab.
    const auto chrome = start("com.google.Chrome", "Google Chrome");
    BrowserWindowState work;
    work.tabs = { "https://mail.test/", "https://docs.test/plan" };
    work.activeTab = 1;
    BrowserWindowState reading;
    reading.tabs = { "https://news.test/" };
    host.addBrowserWindow({ .pid = chrome, .frame = Rect(40, 40, 1000, 700), .title = "https://docs.test/plan" }, work);
    host.addBrowserWindow({ .pid = chrome, .frame = Rect(500, 120, 900, 650), .title = "https://news.test/" }, reading);
    const auto before = capture();

    // Relaunched, the browser reopens both windows with their tabs, elsewhere.
    desk.quitApplication(chrome);
    // Returns a window factory that keeps its own copy of the state, so each relaunched window
    // gets its own tabs.
    const auto reopened = [this](BrowserWindowState state) {
        return [this, state](sim::SimDesktop&, const sim::SimDesktop::WindowSetup& setup) -> sim::SimWindow& {
            return host.addBrowserWindow(setup, state);
        };
    };
    desk.launchServices().installed("com.google.Chrome")->windows = {
        SimAppWindow {
            .setup = { .frame = Rect(100, 100, 800, 600), .title = "https://news.test/" }, .make = reopened(reading) },
        SimAppWindow {
            .setup = { .frame = Rect(120, 120, 800, 600), .title = "https://docs.test/plan" }, .make = reopened(work) },
    };
    Restore::Options options;
    options.enabledAdapters = { "chromium" };
    // Only the Chromium adapter is enabled, so the browser's tabs are part of the restore.
    run(Restore::run(Workspace(Uuid::random(), "Browsing", "", "", before), options, collect()));

    // No "opened" row appears: the windows the browser brought back already hold the saved tabs,
    // so nothing is added to them.
    EXPECT_EQ(itemLines(),
        (std::vector<std::string> { "Google Chrome | - | launched", "Google Chrome | https://news.test/ | restored",
            "Google Chrome | https://docs.test/plan | restored" }));
    std::map<std::string, int> addresses;
    for (const auto* window : desk.windowsInOrder()) {
        if (const auto* state = host.browserWindow(window->number))
            for (const auto& address : state->tabs)
                ++addresses[address];
    }
    // Each address appears exactly once across all windows, so no tab was opened twice.
    EXPECT_EQ(addresses,
        (std::map<std::string, int> {
            { "https://mail.test/", 1 }, { "https://docs.test/plan", 1 }, { "https://news.test/", 1 } }));
    // The news window, reopened at (100, 100, 800, 600), is moved back to its saved frame.
    EXPECT_EQ(titled(desk.applications().runningApplications("com.google.Chrome").at(0).processIdentifier,
                  "https://news.test/")
                  ->frame,
        Rect(500, 120, 900, 650));
}

TEST_F(RoundTripTest, WindowsOfADisplayThatIsGoneComeBackInsideTheVisibleFrame)
{
    // A 2560 by 1440 monitor at x 1440. Wide and Corner are placed on it, and Laptop on the laptop
    // display.
    desk.addDisplay({ .frame = Rect(1440, 0, 2560, 1440), .scale = 1 });
    const auto monitor = desk.displayAt(1)->number;
    const auto editor = start("com.example.editor", "Editor");
    desk.addWindow({ .pid = editor, .frame = Rect(1500, 40, 2000, 1300), .title = "Wide" });
    // Corner sits at (1960, 1000) relative to the monitor, near its lower right corner.
    desk.addWindow({ .pid = editor, .frame = Rect(3400, 1000, 500, 400), .title = "Corner" });
    desk.addWindow({ .pid = editor, .frame = Rect(100, 100, 600, 400), .title = "Laptop" });
    const auto before = capture();

    // With the monitor gone, its desktop and windows must find room on the laptop.
    desk.removeDisplay(monitor);
    const auto report = run(Restore::run(Workspace(Uuid::random(), "Desk", "", "", before), {}, collect()));

    // The monitor's desktop is planned after the laptop's and made; its windows go there.
    EXPECT_EQ(itemLines(),
        (std::vector<std::string> { "Mission Control | - | createdDesktops(1)", "Editor | Laptop | restored",
            "Editor | Corner | adjusted", "Editor | Wide | adjusted" }));
    // Wide goes to the laptop's second desktop, the one the restore created for the monitor's
    // desktop.
    EXPECT_EQ(titled(editor, "Wide")->spaces, std::vector<sim::SpaceID> { desk.desktop(0, 1) });
    const Rect visible = desk.displayAt(0)->visibleFrame;
    // Each window's origin lies inside the laptop's visible frame and its right and bottom edges
    // do not pass it, so the adjusted windows were moved and shrunk to fit.
    for (const auto* window : desk.windowsInOrder()) {
        SCOPED_TRACE(window->title.value_or(""));
        EXPECT_TRUE(visible.contains(window->frame.origin));
        EXPECT_LE(window->frame.maxX(), visible.maxX());
        EXPECT_LE(window->frame.maxY(), visible.maxY());
    }
    // A window that already fit on its own display keeps its exact frame.
    EXPECT_EQ(titled(editor, "Laptop")->frame, Rect(100, 100, 600, 400));
    EXPECT_EQ(report.adjusted(), 2);
}

TEST_F(RoundTripTest, MoreDesktopsThanExistAreCreated)
{
    // The laptop gets three desktops, and the windows go on the second and third.
    desk.addDesktop(desk.displayAt(0)->number);
    desk.addDesktop(desk.displayAt(0)->number);
    const auto notes = start("com.apple.Notes", "Notes");
    desk.addWindow({ .pid = notes, .frame = Rect(100, 100, 500, 400), .title = "Two", .space = desk.desktop(0, 1) });
    desk.addWindow({ .pid = notes, .frame = Rect(200, 150, 500, 400), .title = "Three", .space = desk.desktop(0, 2) });
    const auto before = capture();

    // The third desktop is removed first, because desk.desktop(0, i) finds a desktop by its
    // position; removing the second first would shift the third into its place.
    desk.removeDesktop(desk.desktop(0, 2));
    desk.removeDesktop(desk.desktop(0, 1));
    const auto report = run(Restore::run(Workspace(Uuid::random(), "Notes", "", "", before), {}, collect()));

    EXPECT_EQ(itemLines(),
        (std::vector<std::string> {
            "Mission Control | - | createdDesktops(2)", "Notes | Two | restored", "Notes | Three | restored" }));
    // Both windows land on the two desktops the restore created, found at the same positions they
    // had.
    EXPECT_EQ(titled(notes, "Two")->spaces, std::vector<sim::SpaceID> { desk.desktop(0, 1) });
    EXPECT_EQ(titled(notes, "Three")->spaces, std::vector<sim::SpaceID> { desk.desktop(0, 2) });
    EXPECT_EQ(report.createdDesktops(), 2);
}

namespace {

// The browser's windows by the address they show (their title), with their tabs, frame and desktop.
struct BrowserWindowSeen {
    // The defaulted comparison checks tabs, frame and desktops together, so the map comparison
    // below fails on any one of them.
    std::vector<std::string> tabs;
    Rect frame;
    std::vector<sim::SpaceID> spaces;

    friend bool operator==(const BrowserWindowSeen&, const BrowserWindowSeen&) = default;
};

} // namespace

// A browser session of three windows on two desktops, restored into a fresh launch that shows one
// new-tab window: three windows come back, each with its own tabs, frame and desktop.
TEST_F(RoundTripTest, ABrowserSessionOfThreeWindowsComesBackAsThreeWindows)
{
    desk.addDesktop(desk.displayAt(0)->number);
    const auto chrome = start("com.google.Chrome", "Google Chrome");
    // The last tab is made active and used as the title, so each window is keyed by its last
    // address.
    const auto add = [&](std::vector<std::string> tabs, Rect frame, sim::SpaceID space) {
        BrowserWindowState state;
        state.tabs = tabs;
        state.activeTab = tabs.size() - 1;
        host.addBrowserWindow({ .pid = chrome, .frame = frame, .title = tabs.back(), .space = space }, state);
    };
    // One window on the first desktop and two on the second, with one, two and three tabs.
    add({ "https://mail.test/", "https://docs.test/a" }, Rect(40, 40, 1000, 700), desk.desktop(0, 0));
    add({ "https://news.test/" }, Rect(300, 120, 900, 650), desk.desktop(0, 1));
    add({ "https://shop.test/", "https://bank.test/", "https://maps.test/" }, Rect(200, 200, 800, 500),
        desk.desktop(0, 1));
    const auto before = capture();
    ASSERT_EQ(before.windowCount(), 3u);

    desk.quitApplication(chrome);
    // The relaunch shows a single "New Tab" window with no tabs. The restore must open the three
    // saved windows' tabs, using that window for one of them.
    desk.launchServices().installed("com.google.Chrome")->windows
        = { SimAppWindow { .setup = { .frame = Rect(100, 100, 900, 600), .title = "New Tab" },
            .make = [this](sim::SimDesktop&, const sim::SimDesktop::WindowSetup& setup) -> sim::SimWindow& {
                return host.addBrowserWindow(setup, BrowserWindowState {});
            } } };
    Restore::Options options;
    options.enabledAdapters = { "chromium" };
    const auto report = run(Restore::run(Workspace(Uuid::random(), "Browsing", "", "", before), options, collect()));

    // Keyed by title, so a window left on "New Tab" or a duplicate title would show up as an extra
    // or missing entry.
    std::map<std::string, BrowserWindowSeen> seen;
    for (const auto* window : desk.windowsInOrder()) {
        if (const auto* state = host.browserWindow(window->number))
            seen[window->title.value_or("")] = { state->tabs, window->frame, window->spaces };
    }
    EXPECT_EQ(seen,
        (std::map<std::string, BrowserWindowSeen> {
            { "https://docs.test/a",
                { { "https://mail.test/", "https://docs.test/a" }, Rect(40, 40, 1000, 700), { desk.desktop(0, 0) } } },
            { "https://news.test/", { { "https://news.test/" }, Rect(300, 120, 900, 650), { desk.desktop(0, 1) } } },
            { "https://maps.test/",
                { { "https://shop.test/", "https://bank.test/", "https://maps.test/" }, Rect(200, 200, 800, 500),
                    { desk.desktop(0, 1) } } } }));
    // opened() counts tabs: 2 + 1 + 3 = 6, across the three windows restored.
    EXPECT_EQ(report.opened(), 6);
    EXPECT_EQ(report.restored(), 3);
    EXPECT_EQ(report.failed(), 0);
    EXPECT_EQ(report.skipped(), 0);
}

// Tabs that go into windows the browser brought back change their titles: the windows are matched
// by what they show after the restore, not by the titles they had before it.
TEST_F(RoundTripTest, WindowsThatReceivedTabsAreMatchedByTheirNewTitles)
{
    const auto chrome = start("com.google.Chrome", "Google Chrome");
    // A one-tab window titled by its address.
    const auto add = [&](std::string address, Rect frame) {
        BrowserWindowState state;
        state.tabs = { address };
        host.addBrowserWindow({ .pid = chrome, .frame = frame, .title = address }, state);
    };
    add("https://a.test/", Rect(40, 40, 1000, 700));
    add("https://b.test/", Rect(500, 200, 700, 450));
    const auto before = capture();

    // Relaunched, it shows a new-tab window, which takes the front saved window (b), with the size
    // of a, and a window of something else, which takes a, with the size of b: by size alone they
    // would be paired crosswise.
    desk.quitApplication(chrome);
    const auto reopened = [this](BrowserWindowState state) {
        return [this, state](sim::SimDesktop&, const sim::SimDesktop::WindowSetup& setup) -> sim::SimWindow& {
            return host.addBrowserWindow(setup, state);
        };
    };
    BrowserWindowState other;
    other.tabs = { "https://x.test/" };
    // The relaunch brings back x.test at 700 by 450, which is b's size, and a New Tab window at
    // 1000 by 700, which is a's size. Matching them by size would give each window the other's
    // frame.
    desk.launchServices().installed("com.google.Chrome")->windows = {
        SimAppWindow {
            .setup = { .frame = Rect(60, 60, 700, 450), .title = "https://x.test/" }, .make = reopened(other) },
        SimAppWindow { .setup = { .frame = Rect(80, 80, 1000, 700), .title = "New Tab" },
            .make = reopened(BrowserWindowState {}) },
    };
    Restore::Options options;
    options.enabledAdapters = { "chromium" };
    run(Restore::run(Workspace(Uuid::random(), "Browsing", "", "", before), options, collect()));

    const auto pid = desk.applications().runningApplications("com.google.Chrome").at(0).processIdentifier;
    // Both addresses are now window titles, showing the tabs went into the relaunched windows and
    // changed their titles.
    ASSERT_TRUE(titled(pid, "https://a.test/"));
    ASSERT_TRUE(titled(pid, "https://b.test/"));
    EXPECT_EQ(titled(pid, "https://a.test/")->frame, Rect(40, 40, 1000, 700));
    EXPECT_EQ(titled(pid, "https://b.test/")->frame, Rect(500, 200, 700, 450));
    // Two tabs are opened before the windows are matched, and b is matched before a.
    EXPECT_EQ(itemLines(),
        (std::vector<std::string> { "Google Chrome | - | launched", "Google Chrome | - | opened(2)",
            "Google Chrome | https://b.test/ | restored", "Google Chrome | https://a.test/ | restored" }));
}

// Documents that would run are refused with an item, and their windows take no other window's
// place; everything else an editor had open comes back, folders included.
TEST_F(RoundTripTest, RefusedDocumentsAreReportedAndTakeNoOtherWindow)
{
    // Only the terminal's command is refused below. deploy.sh, the marked notes.txt and the
    // Project folder all reopen in the editor.
    const std::string script = folder.file("deploy.sh");
    const std::string marked = folder.file("notes.txt", true); // from a volume that marks every file
    const std::string project = folder.folder("Project");
    const std::string command = folder.file("Deploy.command");

    const auto editor = start("com.example.editor", "Editor");
    // Each entry is a path, a frame and whether the path is a folder. The window's title is the
    // file name.
    for (const auto& [path, frame, directory] : { std::tuple { script, Rect(40, 60, 500, 300), false },
             { marked, Rect(600, 60, 500, 300), false }, { project, Rect(40, 400, 500, 300), true } })
        desk.addWindow({ .pid = editor,
            .frame = frame,
            .title = std::filesystem::path(path).filename().string(),
            .document = fileURL(path, directory).text() });
    // A terminal window whose document is a .command file, which the terminal would run if it were
    // opened.
    const auto terminal = start("com.apple.Terminal", "Terminal");
    desk.addWindow({ .pid = terminal,
        .frame = Rect(700, 500, 500, 300),
        .title = "Deploy.command",
        .document = fileURL(command).text() });
    const auto before = capture();

    // Relaunched, the editor shows nothing, and the terminal a shell of its own.
    desk.quitApplication(editor);
    desk.quitApplication(terminal);
    desk.launchServices().installed("com.apple.Terminal")->windows
        = { SimAppWindow { .setup = { .frame = Rect(100, 100, 500, 300), .title = "zsh" } } };
    const auto report = run(Restore::run(Workspace(Uuid::random(), "Work", "", "", before), {}, collect()));

    // Deploy.command is skipped with a reason, and the editor opens its three documents and folder
    // and restores each window.
    EXPECT_EQ(itemLines(),
        (std::vector<std::string> { "Editor | - | launched", "Terminal | - | launched",
            "Terminal | Deploy.command | skipped(\"not reopened: a terminal or script host would run it\")",
            "Editor | - | opened(3)", "Editor | Project | restored", "Editor | notes.txt | restored",
            "Editor | deploy.sh | restored" }));
    // The terminal's own shell stays where it opened.
    const auto terminalPid = desk.applications().runningApplications("com.apple.Terminal").at(0).processIdentifier;
    // The skipped window does not claim the terminal's own shell, which keeps the frame it opened
    // with.
    EXPECT_EQ(titled(terminalPid, "zsh")->frame, Rect(100, 100, 500, 300));
    EXPECT_EQ(report.skipped(), 1);
    EXPECT_EQ(report.failed(), 0);
}

// A document deleted since the capture is left out of the open request without a row of its own;
// the window that showed it is reported as any saved window that found none.
TEST_F(RoundTripTest, ADocumentDeletedSinceTheCaptureIsLeftOutOfTheOpenRequest)
{
    // Both documents exist at capture time, and Old.txt is deleted only after the editor quits.
    const std::string kept = folder.file("Plan.txt");
    const std::string gone = folder.file("Old.txt");
    const auto editor = start("com.example.editor", "Editor");
    desk.addWindow(
        { .pid = editor, .frame = Rect(40, 60, 500, 300), .title = "Plan.txt", .document = fileURL(kept).text() });
    desk.addWindow(
        { .pid = editor, .frame = Rect(600, 60, 500, 300), .title = "Old.txt", .document = fileURL(gone).text() });
    const auto before = capture();

    desk.quitApplication(editor);
    std::filesystem::remove(gone);
    const auto report = run(Restore::run(Workspace(Uuid::random(), "Work", "", "", before), {}, collect()));

    // Only Plan.txt is opened. The Old.txt window finds no window to match and is skipped for that
    // reason, with no separate row about the missing file.
    EXPECT_EQ(itemLines(),
        (std::vector<std::string> { "Editor | - | launched", "Editor | - | opened(1)", "Editor | Plan.txt | restored",
            "Editor | Old.txt | skipped(\"no matching accessible window\")" }));
    EXPECT_EQ(report.skipped(), 1);
    EXPECT_EQ(report.failed(), 0);
}
