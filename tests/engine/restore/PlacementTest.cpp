/*
 * Checks Restore::placeWindows, which pairs an application's saved windows with its live
 * accessible windows, writes frame, minimized and full-screen state and desktop moves, and reports
 * one item per saved window through the collector. A PlacementScene sets up two displays, three
 * desktops on the first and an editor whose windows each test adds. place reads the live windows
 * through Accessibility and runs the placement with the current displays standing for the saved
 * ones. Tests then read the reported statuses and titles and the state of the simulated windows.
 */
#include "engine/restore/Placement.h"

#include "engine/windows/Accessibility.h"
#include "support/RestoreFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using Status = RestoreReport::Status;

namespace {

// The skip text for a saved window when the application shows no live accessible window to match
// it with.
constexpr const char* noneAppeared = "no accessible windows appeared; windows in other Spaces may be unavailable";

// Two displays, the first with three desktops, and an editor.
class PlacementScene : public RestoreScene {
public:
    // The first display gets two more desktops, three in all, so a saved window can name desktop
    // index 2.
    PlacementScene()
    {
        desk.addDisplay({ .frame = Rect(1440, 0, 1920, 1080) });
        desk.addDesktop(desk.displayAt(0)->number);
        desk.addDesktop(desk.displayAt(0)->number);
        pid = desk.addApplication({ .bundleIdentifier = "com.example.editor", .name = "Editor" }).pid;
    }

    // Adds a window of the editor; a title of std::nullopt makes an untitled window.
    sim::SimWindow& window(std::optional<std::string> title, Rect frame, bool fullscreen = false)
    {
        return desk.addWindow({ .pid = pid, .frame = frame, .title = std::move(title), .fullscreen = fullscreen });
    }
    // Reads the editor's live windows once, before placement runs; placement works on that list.
    std::vector<LiveWindow> live() { return Accessibility::windows(pid, true); }

    // Places the saved windows of the editor on the live ones.
    void place(std::vector<WindowSnapshot> windows, DesktopPreparation preparation = {},
        std::string bundleIdentifier = "com.example.editor")
    {
        // Saved and current displays are the same list, so a display counts as gone only when a
        // saved window names one that is not in it.
        const auto current = displays();
        run(Restore::placeWindows(application(std::move(bundleIdentifier), "Editor", std::move(windows)), live(),
            DisplayMap(current, current), std::move(preparation), collect()));
    }

    // A saved desktop at the given index on the first display; its id is the key that
    // preparation.targets is filled by.
    DesktopSnapshot savedDesktop(std::int64_t index) { return DesktopSnapshot(displayID(0), index, std::nullopt); }

    // The editor's process identifier, set in the constructor and used for every window added.
    std::int32_t pid = 0;
};

class PlacementTest : public ::testing::Test, public PlacementScene { };

} // namespace

TEST_F(PlacementTest, OneItemPerSavedWindow)
{
    // With no saved windows, no item is reported.
    place({});
    EXPECT_TRUE(items.empty());

    // No live window: every saved window is skipped; an untitled full-screen one is called so.
    auto fullscreen = saved(std::nullopt, Rect(0, 0, 1440, 900));
    fullscreen.isFullscreen = true;
    place({ saved("Draft", Rect(100, 100, 600, 400)), saved(std::nullopt, Rect(200, 100, 600, 400)), fullscreen });
    // Untitled windows stay untitled in the report, except a full-screen one, which is titled
    // "Full screen".
    EXPECT_EQ(statuses(), std::vector<Status>(3, Status::skipped(noneAppeared)));
    EXPECT_EQ(titles(), (std::vector<std::optional<std::string>> { "Draft", std::nullopt, "Full screen" }));

    // Three saved windows, two matched: the placed ones in saved order, then the skipped one.
    items.clear();
    window("Beta", Rect(300, 200, 600, 400));
    window("Alpha", Rect(100, 100, 600, 400));
    // Gamma has no live window with its title; Alpha and Beta are matched even though their live
    // windows were added in the opposite order.
    place({ saved("Alpha", Rect(100, 100, 600, 400)), saved("Gamma — Edited", Rect(50, 50, 300, 200)),
        saved("Beta", Rect(300, 200, 600, 400)) });
    EXPECT_EQ(titles(), (std::vector<std::optional<std::string>> { "Alpha", "Beta", "Gamma — Edited" }));
    EXPECT_EQ(statuses(),
        (std::vector<Status> {
            Status::restored(), Status::restored(), Status::skipped("no matching accessible window") }));
}

// Restored windows come to the front in their saved order, ahead of a window of another
// application that covered them; a window restored minimized, or one left unmatched, is not raised.
TEST_F(PlacementTest, RestoredWindowsComeToTheFrontInSavedOrder)
{
    const auto other = desk.addApplication({ .bundleIdentifier = "com.example.other", .name = "Other" }).pid;
    const auto beta = window("Beta", Rect(300, 200, 600, 400)).number;
    const auto alpha = window("Alpha", Rect(100, 100, 600, 400)).number;
    const auto draft = window("Draft", Rect(50, 50, 400, 300)).number;
    const auto stray = window("Stray", Rect(20, 20, 400, 300)).number; // not in the workspace
    const auto cover = desk.addWindow({ .pid = other, .frame = Rect(0, 0, 1440, 900), .title = "Cover" }).number;
    // Draft is saved minimized, so it is restored but not raised.
    auto minimized = saved("Draft", Rect(50, 50, 400, 300));
    minimized.isMinimized = true;
    place({ saved("Alpha", Rect(110, 100, 600, 400)), saved("Beta", Rect(300, 210, 600, 400)), minimized });
    ASSERT_EQ(statuses(), std::vector<Status>(3, Status::restored()));

    std::vector<std::uint32_t> order;
    for (const auto* w : desk.windowsInOrder())
        order.push_back(w->number);
    // Front to back: the restored Alpha and Beta in saved order, then the other application's
    // cover, the untouched stray window, and last the minimized Draft.
    EXPECT_EQ(order, (std::vector<std::uint32_t> { alpha, beta, cover, stray, draft }));
}

TEST_F(PlacementTest, SafariKeepsOnlyItsVerifiedNormalWindows)
{
    // Windows without Safari's toolbar are not verified as normal browsing: nothing is placed.
    const auto safari = desk.addApplication({ .bundleIdentifier = "com.apple.Safari", .name = "Safari" }).pid;
    desk.addWindow({ .pid = safari, .frame = Rect(100, 100, 600, 400), .title = "Apple" });
    // Safari goes through placeWindows directly, since place reads and names the editor's windows
    // only.
    const auto current = displays();
    run(Restore::placeWindows(application("com.apple.Safari", "Safari", { saved("Apple", Rect(100, 100, 600, 400)) }),
        Accessibility::windows(safari, true), DisplayMap(current, current), {}, collect()));
    // The unverified Safari window is dropped before matching, so the report reads as if no window
    // appeared at all.
    EXPECT_EQ(statuses(), std::vector<Status> { Status::skipped(noneAppeared) });

    // Another browser with the same window is not filtered.
    items.clear();
    window("Apple", Rect(100, 100, 600, 400));
    // The same window under another identifier is placed, so the filter is tied to Safari's
    // identifier.
    place({ saved("Apple", Rect(100, 100, 600, 400)) }, {}, "com.google.Chrome");
    EXPECT_EQ(statuses(), std::vector<Status> { Status::restored() });
}

TEST_F(PlacementTest, TheStatusOfTheNormalPath)
{
    struct Case {
        const char* name;
        std::function<void(PlacementScene&, sim::SimWindow&)> arrange;
        std::function<WindowSnapshot(PlacementScene&)> savedWindow;
        std::function<DesktopPreparation(PlacementScene&)> preparation;
        Status expected;
        bool liveFullscreen = false;
    };
    // none keeps the live window as created, and plain is a saved window with no desktop.
    const auto none = [](PlacementScene&, sim::SimWindow&) {};
    const auto plain = [](PlacementScene& s) { return s.saved("Draft", Rect(100, 100, 600, 400)); };
    // Puts the saved window on a desktop of the first display at the given index.
    const auto onDesktop = [](std::int64_t index) {
        return [index](PlacementScene& s) {
            auto w = s.saved("Draft", Rect(100, 100, 600, 400));
            w.desktop = s.savedDesktop(index);
            return w;
        };
    };
    const auto noTargets = [](PlacementScene&) { return DesktopPreparation {}; };
    // Maps saved index 2 to desk.desktop(0, 2), so a desktop move has a target.
    const auto thirdDesktop = [](PlacementScene& s) {
        DesktopPreparation preparation;
        preparation.targets[s.savedDesktop(2).id()] = s.desk.desktop(0, 2);
        return preparation;
    };
    // The live Draft starts at (400, 300), 500 by 300, and the saved one is at (100, 100), 600 by
    // 400. A maximum size of 500 by 300, which keeps the saved size from being taken, and a saved
    // display that is gone both give adjusted, not failed. When saved index 2 cannot be assigned,
    // because there is no target or no window number, the text names it Desktop 3. An untitled
    // saved full-screen window without fullscreenConfirmed is placed as an ordinary one and leaves
    // full screen.
    const Case cases[] = {
        { "every write taken", none, plain, noTargets, Status::restored() },
        { "the size not taken",
            [](auto&, auto& w) {
                w.behaviour.maximumSize = Size { 500, 300 };
            },
            plain, noTargets, Status::adjusted() },
        { "the saved display is gone", none,
            [](PlacementScene& s) {
                auto w = s.saved("Draft", Rect(100, 100, 600, 400));
                w.displayID = "0D15-PLAY-GONE";
                return w;
            },
            noTargets, Status::adjusted() },
        { "moved to its desktop", none, onDesktop(2), thirdDesktop, Status::restored() },
        { "its desktop has no live desktop", none, onDesktop(2), noTargets,
            Status::failed("position restored, but Desktop 3 assignment failed") },
        { "no window number: no move is tried",
            [](PlacementScene& s, auto&) { s.desk.removeSymbol("_AXUIElementGetWindow"); }, onDesktop(2), thirdDesktop,
            Status::failed("position restored, but Desktop 3 assignment failed") },
        { "the frame refused, the desktop not assigned",
            [](auto&, auto& w) { w.behaviour.refusedWrites["AXPosition"] = platform::AXError::CannotComplete; },
            onDesktop(2), noTargets, Status::failed("window refused position or minimized state") },
        { "a live full-screen window leaves full screen first", none, plain, noTargets, Status::restored(), true },
        { "leaving full screen fails", [](auto&, auto& w) { w.behaviour.fullscreen.ignoresRequests = true; }, plain,
            noTargets, Status::failed("couldn't leave full screen"), true },
        { "a saved full-screen window without title takes the normal path", none,
            [](PlacementScene& s) {
                auto w = s.saved(std::nullopt, Rect(100, 100, 600, 400));
                w.isFullscreen = true;
                return w;
            },
            noTargets, Status::restored(), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlacementScene s;
        // Every row starts from one live Draft window, in full screen only when the row sets
        // liveFullscreen.
        auto& live = s.window("Draft", Rect(400, 300, 500, 300), c.liveFullscreen);
        const auto number = live.number;
        c.arrange(s, live);
        const WindowSnapshot savedWindow = c.savedWindow(s);
        s.place({ savedWindow }, c.preparation(s));
        ASSERT_EQ(s.items.size(), 1u);
        EXPECT_EQ(s.items[0].status, c.expected);
        EXPECT_EQ(s.items[0].title, savedWindow.title);
        const auto* w = s.desk.window(number);
        // A restored row must end with exactly the saved frame and out of full screen.
        if (c.expected == Status::restored()) {
            EXPECT_EQ(w->frame, Rect(100, 100, 600, 400));
            EXPECT_FALSE(w->fullscreen);
        }
        if (c.name == std::string("moved to its desktop")) {
            EXPECT_EQ(w->spaces, std::vector<sim::SpaceID> { s.desk.desktop(0, 2) });
        }
        // With _AXUIElementGetWindow removed, the window stays on desk.desktop(0, 0), where it was
        // created, showing that no move was tried.
        if (c.name == std::string("no window number: no move is tried")) {
            EXPECT_EQ(w->spaces, std::vector<sim::SpaceID> { s.desk.desktop(0, 0) });
        }
    }
}

TEST_F(PlacementTest, TheFullScreenPath)
{
    struct Case {
        const char* name;
        std::size_t liveDisplay; // where the live window is in full screen
        bool liveFullscreen;
        std::optional<std::string> savedDisplay; // the saved display's identifier (none: the second's)
        Status expected;
        bool writes; // anything was written to the window
    };
    // The saved window fills the second display in full screen. A saved display identifier that is
    // not among the current ones puts the window on the first display and reports adjusted. Only
    // the row already in full screen on the second display writes nothing.
    const Case cases[] = {
        { "already in full screen on its display: only confirmed", 1, true, std::nullopt, Status::restored(), false },
        { "in full screen on another display: moved over", 0, true, std::nullopt, Status::restored(), true },
        { "not in full screen", 0, false, std::nullopt, Status::restored(), true },
        { "its display is gone: another stands for it", 0, false, "0D15-PLAY-GONE", Status::adjusted(), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlacementScene s;
        // The second display starts at x 1440, so a frame at x 1500 lies on it.
        const Rect liveFrame = c.liveDisplay == 0 ? Rect(100, 100, 600, 400) : Rect(1500, 100, 600, 400);
        const auto number = s.window(std::nullopt, liveFrame, c.liveFullscreen).number;
        auto savedWindow = s.saved("Slides", Rect(1440, 0, 1920, 1080), 1);
        savedWindow.isFullscreen = true;
        if (c.savedDisplay)
            savedWindow.displayID = c.savedDisplay;
        // Counters are reset after the scene is built, so attributeWrites counts only the
        // placement's writes.
        s.desk.resetCounters();
        s.place({ savedWindow });
        ASSERT_EQ(s.items.size(), 1u);
        EXPECT_EQ(s.items[0].status, c.expected);
        EXPECT_EQ(s.desk.counters().attributeWrites > 0, c.writes);
        const auto* w = s.desk.window(number);
        EXPECT_TRUE(w->fullscreen);
        // The window is expected on the first display when the saved display is gone, and on the
        // second otherwise.
        EXPECT_EQ(s.desk.displayOf(*w), c.savedDisplay ? s.desk.displayAt(0)->number : s.desk.displayAt(1)->number);
    }
}

TEST_F(PlacementTest, FullScreenTitlesAndFailures)
{
    // A full-screen window that cannot leave full screen to change display; untitled but
    // confirmed, it carries "Full screen".
    auto& live = window(std::nullopt, Rect(100, 100, 600, 400), true);
    live.behaviour.fullscreen.ignoresRequests = true;
    // Saved in full screen on the second display while the live window is in full screen on the
    // first, so moving it means leaving full screen, which this window ignores.
    // fullscreenConfirmed puts this untitled window on the full-screen path.
    auto savedWindow = saved(std::nullopt, Rect(1440, 0, 1920, 1080), 1);
    savedWindow.isFullscreen = true;
    savedWindow.fullscreenConfirmed = true;
    place({ savedWindow });
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].status, Status::failed("couldn't leave full screen to change display"));
    EXPECT_EQ(items[0].title, "Full screen");
}

TEST_F(PlacementTest, CancellingWhileAFrameIsSetEndsPlacement)
{
    // Setting this frame takes 10 s, so the cancel at 1 s lands during the first window's write.
    window("One", Rect(400, 300, 500, 300)).behaviour.applyAfter = 10s;
    window("Two", Rect(500, 300, 500, 300));
    const auto current = displays();
    auto handle = cancelAfter(
        Restore::placeWindows(application("com.example.editor", "Editor",
                                  { saved("One", Rect(100, 100, 600, 400)), saved("Two", Rect(200, 100, 600, 400)),
                                      saved("Three", Rect(300, 100, 600, 400)) }),
            live(), DisplayMap(current, current), {}, collect()),
        1s);
    // Cancelling surfaces as CancelledError from the result, and no item is reported, not for Two
    // or Three either.
    EXPECT_THROW(handle.result(), async::CancelledError);
    EXPECT_TRUE(items.empty());
}

TEST_F(PlacementTest, AbsurdNumbersFromAFileAreFailuresNotCrashes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    window("Draft", Rect(400, 300, 500, 300));
    window("Notes", Rect(500, 300, 500, 300));
    auto absurdFrame = saved("Draft", Rect(100, 100, 600, 400));
    // NaN in every coordinate, and a 1e308 width in the normalized frame, end as the
    // refused-position failure.
    absurdFrame.frame = Rect(nan, nan, nan, nan);
    absurdFrame.normalizedFrame = Rect(nan, 0, 1e308, nan);
    auto farDesktop = saved("Notes", Rect(200, 100, 600, 400));
    // The largest int64 index. As index 2 became Desktop 3, the report names it one higher,
    // 9223372036854775808, which is one more than an int64 holds.
    farDesktop.desktop = DesktopSnapshot(displayID(0), std::numeric_limits<std::int64_t>::max(), std::nullopt);
    place({ absurdFrame, farDesktop });
    EXPECT_EQ(statuses(),
        (std::vector<Status> { Status::failed("window refused position or minimized state"),
            Status::failed("position restored, but Desktop 9223372036854775808 assignment failed") }));
}

TEST_F(PlacementTest, EachFailingStepHasItsOwnText)
{
    struct Case {
        const char* name;
        bool savedFullscreen; // the saved window is a confirmed full-screen one on the second display
        bool liveFullscreen;
        bool liveMinimized;
        std::size_t liveDisplay;
        std::function<void(PlacementScene&, sim::SimWindow&)> arrange;
        const char* expected;
        bool noDisplays = false;
    };
    const auto none = [](PlacementScene&, sim::SimWindow&) {};
    // The window stops reading as a standard window this long after placement starts.
    const auto stopsReadingAfter = [](std::chrono::milliseconds after) {
        // The subrole change is scheduled on the simulated clock, so the window still reads as
        // standard until then.
        return [after](PlacementScene& s, sim::SimWindow& w) {
            s.desk.schedule(
                after, [number = w.number](sim::SimDesktop& d) { d.window(number)->subrole = "AXUnknown"; });
        };
    };
    // Makes the live window refuse writes of one accessibility attribute.
    const auto refuses = [](const char* attribute) {
        return [attribute](PlacementScene&, sim::SimWindow& w) {
            w.behaviour.refusedWrites[attribute] = platform::AXError::CannotComplete;
        };
    };
    // Each row is built to fail at one step: no current display; the window lost at 150 ms after
    // leaving full screen; a minimized window that refuses AXMinimized; a position refused before
    // entering full screen; full-screen requests ignored; a display kept animating, so the state
    // is never confirmed; the window lost at 500 ms after entering full screen. The same step has
    // different texts on the ordinary and the full-screen path.
    const Case cases[] = {
        { "ordinary window, no display", false, false, false, 0, none, "no display", true },
        { "ordinary window, gone after leaving full screen", false, true, false, 0, stopsReadingAfter(150ms),
            "window disappeared after leaving full screen" },
        { "ordinary window that stays minimized", false, false, true, 0, refuses("AXMinimized"),
            "couldn't unminimize the window before moving it" },
        { "full screen, no display", true, false, false, 0, none, "no display", true },
        { "full screen, stays minimized", true, false, true, 0, refuses("AXMinimized"),
            "couldn't unminimize the window before entering full screen" },
        { "full screen, refuses its frame", true, false, false, 0, refuses("AXPosition"),
            "couldn't place the window on its target display before entering full screen" },
        { "full screen, ignores the request", true, false, false, 0,
            [](PlacementScene&, sim::SimWindow& w) { w.behaviour.fullscreen.ignoresRequests = true; },
            "full-screen transition did not complete" },
        { "full screen on its display, never confirmed", true, true, false, 1,
            [](PlacementScene& s, sim::SimWindow&) { s.desk.setDisplayAnimating(s.desk.displayAt(1)->number, true); },
            "full-screen state could not be verified" },
        { "full screen entered, the window gone", true, false, false, 0, stopsReadingAfter(500ms),
            "entered full screen, but the target display could not be verified" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlacementScene s;
        const Rect frame = c.liveDisplay == 0 ? Rect(400, 300, 500, 300) : Rect(1500, 100, 600, 400);
        // The live window takes the saved window's title so the two are matched, and starts
        // minimized or in full screen as the row says.
        auto& live = s.desk.addWindow({ .pid = s.pid,
            .frame = frame,
            .title = c.savedFullscreen ? "Slides" : "Draft",
            .minimized = c.liveMinimized,
            .fullscreen = c.liveFullscreen });
        c.arrange(s, live);
        WindowSnapshot savedWindow = c.savedFullscreen ? s.saved("Slides", Rect(1440, 0, 1920, 1080), 1)
                                                       : s.saved("Draft", Rect(100, 100, 600, 400));
        savedWindow.isFullscreen = c.savedFullscreen;
        // Only the full-screen rows set fullscreenConfirmed; the ordinary ones leave it unset.
        savedWindow.fullscreenConfirmed = c.savedFullscreen ? std::optional(true) : std::nullopt;
        const auto saved = s.displays();
        // For the no-display rows the saved displays stay, but the current list is empty.
        const auto current = c.noDisplays ? std::vector<DisplaySnapshot> {} : saved;
        s.run(Restore::placeWindows(application("com.example.editor", "Editor", { savedWindow }), s.live(),
            DisplayMap(saved, current), {}, s.collect()));
        ASSERT_EQ(s.items.size(), 1u);
        EXPECT_EQ(s.items[0].status, Status::failed(c.expected));
        EXPECT_EQ(s.items[0].title, savedWindow.title);
    }
}
