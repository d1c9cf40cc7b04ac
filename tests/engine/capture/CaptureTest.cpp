/*
 * Drives Capture::snapshot end to end against the fixture's simulated desktop and script host. It
 * checks which applications and windows a snapshot keeps, how integration results pair with real
 * windows, and which notes and log lines explain what was left out. Each test builds displays,
 * desktops and windows through desk, and browser, Safari or Finder state through host, then
 * captures once and inspects the result. FixedAdapter stands in for an integration when a test
 * needs one exact adapter result. Helpers look applications up by bundle identifier, so only the
 * sorting test depends on their order.
 */
#include "engine/capture/Capture.h"

#include "engine/capture/CaptureFilter.h"
#include "engine/windows/Accessibility.h"
#include "support/ScriptHostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using sim::BrowserMode;
using sim::SafariWindowKind;

namespace {

constexpr const char* chrome = "com.google.Chrome";
constexpr const char* safari = "com.apple.Safari";

// An integration that answers a fixed result for any application it serves.
class FixedAdapter final : public ContextAdapter {
public:
    // Serves only the given bundle identifiers and returns a copy of the same stored result from
    // every capture. This lets a test fix exactly the context, excluded indices, included windows,
    // notes and error that Capture must apply.
    explicit FixedAdapter(std::set<std::string> bundles, AdapterCaptureResult result)
        : m_bundles(std::move(bundles))
        , m_result(std::move(result))
    {
    }
    std::string id() const override { return "fixed"; }
    std::string name() const override { return "Fixed"; }
    std::set<std::string> bundleIdentifiers() const override { return m_bundles; }
    std::string privacyNote() const override { return {}; }
    async::Task<AdapterCaptureResult> capture(std::string) const override { co_return m_result; }
    // These tests never restore, so this returns a default result.
    async::Task<AdapterRestoreResult> restore(AppContext, std::optional<AppContext>, std::string) const override
    {
        co_return AdapterRestoreResult();
    }

private:
    std::set<std::string> m_bundles;
    AdapterCaptureResult m_result;
};

// Adds helpers to the script-host fixture, whose desk simulates the desktop and whose host
// simulates scripted applications.
class CaptureTest : public ScriptHostTest {
protected:
    // Registers an application with the simulated desktop and returns its pid, which windows are
    // then attached to.
    std::int32_t app(const std::string& bundle, const std::string& name,
        platform::ActivationPolicy policy = platform::ActivationPolicy::Regular)
    {
        return desk.addApplication({ .bundleIdentifier = bundle, .name = name, .activationPolicy = policy }).pid;
    }

    // Runs the capture task through the fixture's run and returns the finished snapshot.
    WorkspaceSnapshot capture(Capture::Options options = {}) { return run(Capture::snapshot(std::move(options))); }

    // Builds options that enable only the named integrations and leave every other option at its
    // default.
    static Capture::Options with(std::set<std::string, std::less<>> adapters)
    {
        Capture::Options options;
        options.enabledAdapters = std::move(adapters);
        return options;
    }

    // A missing bundle records a test failure but returns a static empty snapshot. The caller
    // keeps running and never holds a dangling reference.
    static const ApplicationSnapshot& find(const WorkspaceSnapshot& snapshot, const std::string& bundle)
    {
        for (const auto& application : snapshot.applications) {
            if (application.bundleIdentifier == bundle)
                return application;
        }
        ADD_FAILURE() << bundle << " was not captured";
        static const ApplicationSnapshot none;
        return none;
    }

    static std::vector<std::string> bundles(const WorkspaceSnapshot& snapshot)
    {
        std::vector<std::string> out;
        for (const auto& application : snapshot.applications)
            out.push_back(application.bundleIdentifier);
        return out;
    }

    static std::vector<std::int64_t> indices(const ApplicationSnapshot& application)
    {
        std::vector<std::int64_t> out;
        for (const auto& window : application.windows)
            out.push_back(window.index);
        return out;
    }

    // Turns each log record the simulated desktop kept into its text line, in order, so tests can
    // compare exact messages.
    std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        for (const auto& record : desk.logRecords())
            lines.push_back(record.line());
        return lines;
    }
};

} // namespace

TEST_F(CaptureTest, ExclusionsAndApplicationsWithoutWindows)
{
    // These must all be absent: Kavelo's own bundle, the six always-excluded ones, a user-excluded
    // one, an accessory-policy app and an app without a bundle identifier. Empty stays even though
    // it has no windows.
    app("com.kavelo.Kavelo", "Kavelo");
    for (const auto& bundle : Capture::alwaysExcluded())
        app(bundle, "Secret keeper");
    app("com.example.Secret", "Secret");
    app("com.example.Menu", "Menu", platform::ActivationPolicy::Accessory);
    desk.addApplication({ .name = "No identifier" });
    const auto notes = app("com.example.Notes", "Notes");
    desk.addWindow({ .pid = notes, .frame = Rect(100, 100, 600, 400), .title = "Todo" });
    app("com.example.Empty", "Empty");

    Capture::Options options;
    options.excludedBundleIdentifiers = { "com.example.Secret", "com.apple.Safari" };
    // An unknown integration name enables nothing, so no script is called and host.callCount()
    // stays 0.
    options.enabledAdapters = { "no-such-adapter" };
    const WorkspaceSnapshot snapshot = capture(options);

    EXPECT_EQ(Capture::alwaysExcluded().size(), 6u);
    // Kept applications come back sorted by name, Empty before Notes. The log counts 2 apps and
    // the single Notes window.
    EXPECT_EQ(bundles(snapshot), (std::vector<std::string> { "com.example.Empty", "com.example.Notes" }));
    EXPECT_TRUE(find(snapshot, "com.example.Empty").windows.empty());
    EXPECT_FALSE(find(snapshot, "com.example.Empty").context);
    // Leaving applications out adds no note: notes stay unset rather than becoming an empty list.
    EXPECT_FALSE(snapshot.notes);
    ASSERT_TRUE(snapshot.desktops);
    EXPECT_EQ(snapshot.desktops->size(), 1u);
    EXPECT_EQ(host.callCount(), 0u);
    EXPECT_EQ(logLines().back(), "com.kavelo.Kavelo:capture info: captured 2 apps, 1 windows");
}

TEST_F(CaptureTest, WindowsOnEveryDesktopAndInFullScreen)
{
    // A second desktop on the primary display, plus a second display with its own desktop, makes
    // three desktops in all, as the last check counts.
    desk.addDesktop(desk.displayAt(0)->number);
    auto& second = desk.addDisplay({ .frame = Rect(1440, 0, 1920, 1080) });
    const auto pid = app("com.example.Editor", "Editor");
    // Shown is on the primary display. Minimized and Full sit on the second display. Away lives on
    // desktop index 1 of the primary display, so only recovery can reach it.
    desk.addWindow({ .pid = pid, .frame = Rect(144, 90, 720, 450), .title = "Shown", .document = "file:///a.txt" });
    desk.addWindow({ .pid = pid, .frame = Rect(1500, 100, 800, 600), .title = "Minimized", .minimized = true });
    desk.addWindow({ .pid = pid, .frame = Rect(1440, 0, 1920, 1080), .title = "Full", .fullscreen = true });
    desk.addWindow({ .pid = pid, .frame = Rect(100, 100, 500, 500), .title = "Away", .space = desk.desktop(0, 1) });

    const WorkspaceSnapshot snapshot = capture();
    ASSERT_EQ(snapshot.displays.size(), 2u);
    const std::string primary = snapshot.displays[0].id;
    const std::string other = snapshot.displays[1].id;
    const auto& windows = find(snapshot, "com.example.Editor").windows;
    ASSERT_EQ(windows.size(), 4u);

    // Accessibility lists the shown windows front to back (full screen is on its own space and
    // not shown), then the recovered ones.
    EXPECT_EQ(windows[0].title, "Minimized");
    // The minimized window is placed on the second display's first desktop, identified by display
    // id, index 0 and the space's uuid.
    EXPECT_EQ(windows[0].displayID, other);
    EXPECT_TRUE(windows[0].isMinimized);
    EXPECT_EQ(windows[0].desktop, DesktopSnapshot(other, 0, desk.space(second.spaces[0])->uuid));
    EXPECT_EQ(windows[1].title, "Shown");
    EXPECT_EQ(windows[1].documentURL, url("file:///a.txt"));
    // Normalized frames divide by the display size: 144/1440 = 0.1, 90/900 = 0.1, 720/1440 = 0.5
    // and 450/900 = 0.5.
    EXPECT_EQ(windows[1].normalizedFrame, Rect(0.1, 0.1, 0.5, 0.5));
    EXPECT_EQ(windows[1].desktop->displayID, primary);
    EXPECT_EQ(windows[1].desktop->index, 0);
    // fullscreenConfirmed is true for every window, full screen or not.
    for (const auto& window : windows)
        EXPECT_EQ(window.fullscreenConfirmed, true);
    // Full and Away follow the listed windows in an order the test does not pin down, so they are
    // looked up by title.
    std::map<std::string, const WindowSnapshot*> byTitle;
    for (const auto& window : windows)
        byTitle[window.title.value_or("")] = &window;
    ASSERT_TRUE(byTitle.contains("Full") && byTitle.contains("Away"));
    EXPECT_TRUE(byTitle["Full"]->isFullscreen);
    // The full-screen window has no desktop entry but does have a display. Its frame equals the
    // second display's 1920 by 1080 rectangle at x 1440, so it normalizes to the whole unit
    // square.
    EXPECT_FALSE(byTitle["Full"]->desktop);
    EXPECT_EQ(byTitle["Full"]->displayID, other);
    EXPECT_EQ(byTitle["Full"]->normalizedFrame, Rect(0, 0, 1, 1));
    EXPECT_EQ(byTitle["Away"]->desktop->index, 1);
    // Indices run 0 to 3 without gaps because every window was kept.
    EXPECT_EQ(indices(find(snapshot, "com.example.Editor")), (std::vector<std::int64_t> { 0, 1, 2, 3 }));
    ASSERT_TRUE(snapshot.desktops);
    EXPECT_EQ(snapshot.desktops->size(), 3u);
}

TEST_F(CaptureTest, WithoutRecoveryAWindowOnAnotherDesktopEntersThroughTheWindowServer)
{
    desk.addDesktop(desk.displayAt(0)->number);
    const auto pid = app("com.example.Editor", "Editor");
    desk.addWindow({ .pid = pid, .frame = Rect(100, 100, 500, 500), .title = "Away", .space = desk.desktop(0, 1) });
    desk.addWindow({ .pid = pid, .frame = Rect(200, 200, 500, 500), .title = "Here" });

    Capture::Options options;
    // With recovery off, Away comes in through the window server instead. It comes last, at index
    // 1, with no title, a standard-window subrole and desktop index 1.
    options.recoverHidden = false;
    const WorkspaceSnapshot snapshot = capture(options);
    const auto& windows = find(snapshot, "com.example.Editor").windows;
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].title, "Here");
    EXPECT_FALSE(windows[1].title);
    EXPECT_EQ(windows[1].subrole, "AXStandardWindow");
    EXPECT_EQ(windows[1].index, 1);
    EXPECT_EQ(windows[1].desktop->index, 1);
}

TEST_F(CaptureTest, TheAdapterResultIsAppliedInOrder)
{
    const auto pid = app("com.example.Browser", "Browser");
    // Window numbers are kept so the included set can name windows by their window-server number
    // rather than by index.
    std::vector<std::uint32_t> numbers;
    for (int i = 0; i < 4; ++i)
        numbers.push_back(desk.addWindow({ .pid = pid, .frame = Rect(100.0 + i * 10, 100, 500, 500) }).number);
    // Front to back: numbers[3] is index 0, ..., numbers[0] index 3.
    AdapterCaptureResult result(
        AppContext("fixed",
            { ContextWindow(0, std::nullopt, urls({ "https://keep.test/", "https://ads.test/x" })),
                ContextWindow(3, std::nullopt, urls({ "https://sub.ads.test/" })) }),
        { 1 }, std::set<std::uint32_t> { numbers[3], numbers[2], numbers[0] }, { "First note.", "Second note." },
        "It went wrong.");
    // The result holds the context, the excluded indices {1}, the numbers of the windows at
    // indices 0, 1 and 3, two notes and an error message.
    const FixedAdapter adapter({ "com.example.Browser" }, result);

    Capture::Options options = with({ "fixed" });
    options.excludedDomains = { " ADS.test. " };
    const WorkspaceSnapshot snapshot = run(Capture::snapshot(options, { &adapter }));
    const auto& browser = find(snapshot, "com.example.Browser");
    // Index 1 is excluded although the included set names it; index 2 is not in the included set.
    EXPECT_EQ(indices(browser), (std::vector<std::int64_t> { 0, 3 }));
    ASSERT_TRUE(browser.context);
    EXPECT_EQ(browser.context->windows,
        (std::vector<ContextWindow> { ContextWindow(0, std::nullopt, urls({ "https://keep.test/" })) }));
    // Notes keep a fixed order: the capture's own note about left-out windows, then the adapter's
    // notes as given, then its error prefixed with the application name.
    EXPECT_EQ(snapshot.notes,
        (std::vector<std::string> { "Browser: windows that could not be told apart from private windows were left out.",
            "First note.", "Second note.", "Browser: It went wrong." }));
    // The log counts only the one URL left after domain removal, and reports the adapter's error
    // at error level.
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "com.kavelo.Kavelo:capture info: adapter fixed captured 1 urls"),
        lines.end());
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "com.kavelo.Kavelo:capture error: adapter fixed failed: It went wrong."),
        lines.end());
}

TEST_F(CaptureTest, SafariKeepsOnlyVerifiedWindowsAndSaysSoOnlyWhenSomethingWasLeftOut)
{
    const auto pid = app(safari, "Safari");
    // Every window from this helper gets the same frame on the current desktop; the returned
    // number identifies it later.
    auto safariWindow = [&](SafariWindowKind kind) {
        return host.addSafariWindow({ .pid = pid, .frame = Rect(100, 100, 900, 600) }, {}, kind).number;
    };
    const std::string note = "Safari: skipped windows whose browsing privacy could not be verified.";

    // With no Safari window there is nothing to verify, so no note is written.
    EXPECT_FALSE(capture().notes); // no window at all: nothing was skipped

    // A window on another desktop (Safari does not list it) is checked like the others: a
    // normal one is kept when the capture recovers such windows, a private one is left out and
    // said so.
    desk.addDesktop(desk.displayAt(0)->number);
    // Each pass adds one away window, captures with and without recovery, then closes the window
    // so the next pass starts clean. A normal away window is kept only when recovered and never
    // causes the note. A private one is always dropped and always noted.
    for (const auto kind : { SafariWindowKind::Normal, SafariWindowKind::Private }) {
        const auto away
            = host.addSafariWindow(
                      { .pid = pid, .frame = Rect(200, 100, 900, 600), .space = desk.desktop(0, 1) }, {}, kind)
                  .number;
        const bool normalAway = kind == SafariWindowKind::Normal;
        for (const bool recoverHidden : { false, true }) {
            SCOPED_TRACE(std::string(normalAway ? "normal" : "private") + (recoverHidden ? ", recovered" : ""));
            Capture::Options options;
            options.recoverHidden = recoverHidden;
            const auto snapshot = capture(options);
            EXPECT_EQ(find(snapshot, safari).windows.size(), normalAway && recoverHidden ? 1u : 0u);
            if (normalAway)
                EXPECT_FALSE(snapshot.notes);
            else
                EXPECT_EQ(snapshot.notes, std::vector<std::string> { note });
        }
        desk.closeWindow(away);
    }

    // This private window stays open for the rest of the test.
    safariWindow(SafariWindowKind::Private);
    auto snapshot = capture();
    EXPECT_TRUE(find(snapshot, safari).windows.empty());
    EXPECT_EQ(snapshot.notes, std::vector<std::string> { note });

    // Once a normal window exists, it is captured at index 0 and the expected notes are unset.
    const auto normal = safariWindow(SafariWindowKind::Normal);
    snapshot = capture();
    ASSERT_EQ(find(snapshot, safari).windows.size(), 1u);
    EXPECT_EQ(find(snapshot, safari).windows[0].index, 0);
    EXPECT_FALSE(snapshot.notes);

    // With the integration: the context windows point at the captured windows.
    host.safariWindow(normal)->tabs = { "https://a.test/" };
    // With the integration, the context window carries both the captured index 0 and the normal
    // window's window-server number. The integration's own note is then the only note.
    snapshot = capture(with({ "safari" }));
    const auto& captured = find(snapshot, safari);
    ASSERT_TRUE(captured.context);
    EXPECT_EQ(captured.context->windows,
        (std::vector<ContextWindow> { ContextWindow(0, normal, urls({ "https://a.test/" })) }));
    EXPECT_EQ(snapshot.notes, std::vector<std::string> { "Safari: private and unverified windows were excluded." });
}

// Looking for Safari's windows on desktops not shown costs up to a quarter of a second when one of
// them cannot be found: a capture looks once, with or without its integration, whether it keeps
// such windows or reads them for the privacy check alone.
TEST_F(CaptureTest, SafarisWindowsOnOtherDesktopsAreLookedForOncePerCapture)
{
    // Each accessibility call costs a simulated millisecond, so the search for hidden windows runs
    // out of time before it reaches element 5000.
    desk.options().accessibilityCallTime = 1ms;
    const auto pid = app(safari, "Safari");
    host.addSafariWindow({ .pid = pid, .frame = Rect(100, 100, 900, 600) }, { { "https://a.test/" }, 0, true },
        SafariWindowKind::Normal);
    desk.addDesktop(desk.displayAt(0)->number);
    // Beyond what the search reaches within its time.
    host.addSafariWindow(
        { .pid = pid, .frame = Rect(200, 100, 900, 600), .space = desk.desktop(0, 1), .elementID = 5000 }, {},
        SafariWindowKind::Normal);

    // One direct hidden-window search sets the baseline count of remote-token probes. Requiring
    // more than 100 shows the search did real work.
    desk.resetCounters();
    (void)Accessibility::windows(pid, true);
    const int oneSearch = desk.counters().remoteTokenProbes;
    ASSERT_GT(oneSearch, 100);

    // Every mix of recovery and integration must probe exactly as often as one search, so a
    // capture looks once. The unreachable window is never kept, leaving one window, and context
    // exists only with the integration.
    for (const bool recoverHidden : { true, false }) {
        for (const bool integration : { true, false }) {
            SCOPED_TRACE(std::string(recoverHidden ? "recovering" : "not recovering")
                + (integration ? ", with the integration" : ""));
            Capture::Options options = integration ? with({ "safari" }) : Capture::Options();
            options.recoverHidden = recoverHidden;
            desk.resetCounters();
            const auto snapshot = capture(options);
            EXPECT_EQ(desk.counters().remoteTokenProbes, oneSearch);
            EXPECT_EQ(find(snapshot, safari).windows.size(), 1u);
            EXPECT_EQ(find(snapshot, safari).context.has_value(), integration);
        }
    }
}

// The browser numbers its windows in an order of its own: context is paired with the real windows,
// the private window that is left out is the real one, and unticking a window in the review drops
// only that window's tabs.
TEST_F(CaptureTest, BrowserWindowsArePairedWithRealWindows)
{
    const auto pid = app(chrome, "Google Chrome");
    auto browserWindow = [&](Rect frame, std::vector<std::string> tabs, BrowserMode mode = BrowserMode::Normal) {
        sim::BrowserWindowState state;
        state.tabs = std::move(tabs);
        state.mode = mode;
        return host.addBrowserWindow({ .pid = pid, .frame = frame, .title = "window" }, state).number;
    };
    // Each new window goes to the front, so accessibility lists c, secret, a, while scripting
    // lists a, c, secret. Pairing by frame maps a to index 2 and c to index 0.
    const auto a = browserWindow(Rect(0, 30, 800, 600), { "https://a.test/" });
    const auto secret = browserWindow(Rect(40, 60, 800, 600), { "https://secret.test/" }, BrowserMode::Incognito);
    const auto c = browserWindow(Rect(80, 90, 800, 600), { "https://c.test/", "https://d.test/" });
    host.setScriptingOrder(chrome, { a, c, secret }); // accessibility: c, secret, a
    (void)secret;

    const WorkspaceSnapshot snapshot = capture(with({ "chromium" }));
    const auto& browser = find(snapshot, chrome);
    ASSERT_EQ(browser.windows.size(), 2u);
    EXPECT_EQ(browser.windows[0].frame, Rect(80, 90, 800, 600));
    // The incognito window is dropped, but the indices keep their gap at 1. Context follows
    // scripting order, so a's window 2 comes before c's window 0.
    EXPECT_EQ(indices(browser), (std::vector<std::int64_t> { 0, 2 }));
    ASSERT_TRUE(browser.context);
    EXPECT_EQ(browser.context->windows,
        (std::vector<ContextWindow> { ContextWindow(2, std::nullopt, urls({ "https://a.test/" })),
            ContextWindow(0, std::nullopt, urls({ "https://c.test/", "https://d.test/" })) }));
    // The private window was told apart from the others, so nothing is reported.
    EXPECT_FALSE(snapshot.notes);

    // Unticking window 2 in review drops both that window and its paired context window, leaving
    // c's tabs.
    const WorkspaceSnapshot reviewed = CaptureFilter::apply(snapshot, {}, { CaptureFilter::windowKey(chrome, 2) }, {});
    EXPECT_EQ(find(reviewed, chrome).context->windows,
        (std::vector<ContextWindow> {
            ContextWindow(0, std::nullopt, urls({ "https://c.test/", "https://d.test/" })) }));
}

// Private browsing fails closed: when a window that may be private cannot be told apart from
// others, only the windows paired with normal windows are kept.
TEST_F(CaptureTest, WindowsThatCannotBeToldApartFromAPrivateWindowAreLeftOut)
{
    const auto pid = app(chrome, "Google Chrome");
    auto browserWindow = [&](Rect frame, std::vector<std::string> tabs, BrowserMode mode) {
        sim::BrowserWindowState state;
        state.tabs = std::move(tabs);
        state.mode = mode;
        return host.addBrowserWindow({ .pid = pid, .frame = frame }, state).number;
    };
    // The twin and the unreadable window share one frame, so neither can be matched to a real
    // window. Both are left out, and only the separate window at 200, 200 remains, at index 0.
    browserWindow(Rect(0, 30, 1440, 845), { "https://twin.test/" }, BrowserMode::Normal);
    browserWindow(Rect(0, 30, 1440, 845), { "https://secret.test/" }, BrowserMode::Unreadable);
    browserWindow(Rect(200, 200, 600, 400), { "https://own.test/" }, BrowserMode::Normal);

    WorkspaceSnapshot snapshot = capture(with({ "chromium" }));
    const auto& browser = find(snapshot, chrome);
    ASSERT_EQ(browser.windows.size(), 1u);
    EXPECT_EQ(browser.windows[0].frame, Rect(200, 200, 600, 400));
    // The twin's tabs are kept (its mode is normal) but name no window.
    EXPECT_EQ(browser.context->windows,
        (std::vector<ContextWindow> { ContextWindow(0, std::nullopt, urls({ "https://own.test/" })),
            ContextWindow(std::nullopt, std::nullopt, urls({ "https://twin.test/" })) }));
    // The twin's tabs survive without a window index because its mode read as normal. The
    // unreadable window's tabs never appear.
    EXPECT_EQ(snapshot.notes,
        std::vector<std::string> {
            "Google Chrome: windows that could not be told apart from private windows were left out." });
}

// A browser whose integration failed keeps its windows (frames, desktops, states), without titles
// or tabs since no window can be told apart from a private one; the note gives the real cause.
TEST_F(CaptureTest, BrowserWindowsStayWhenTheIntegrationFails)
{
    const auto pid = app(chrome, "Google Chrome");
    // Two windows hold secret tabs, one normal and one incognito. A third, minimized window has a
    // title and a document. All three must survive each failure without those details.
    for (const auto& [frame, mode] : { std::pair { Rect(0, 30, 800, 600), BrowserMode::Normal },
             { Rect(100, 100, 700, 500), BrowserMode::Incognito } }) {
        sim::BrowserWindowState state;
        state.tabs = { "https://secret.test/" };
        state.mode = mode;
        host.addBrowserWindow({ .pid = pid, .frame = frame, .title = "Secret - Google Chrome" }, state);
    }
    host.addBrowserWindow({ .pid = pid,
                              .frame = Rect(50, 50, 600, 400),
                              .title = "Report",
                              .document = "file:///Users/me/report.html",
                              .minimized = true },
        {});

    struct Case {
        const char* name;
        std::function<void()> fault;
        std::string cause;
    };
    const Case cases[] = {
        { "automation refused", [&] { host.setAutomationAllowed(chrome, false); }, "automation was refused" },
        { "the browser is hung", [&] { host.setHung(chrome, true); }, "the browser did not answer in time" },
        { "a script error", [&] { host.failCall(host.callCount(), "Oops."); }, "automation failed" },
    };
    // Both faults are cleared before each case, so only the fault under test is active.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.setAutomationAllowed(chrome, true);
        host.setHung(chrome, false);
        c.fault();
        const WorkspaceSnapshot snapshot = capture(with({ "chromium" }));
        const auto& browser = find(snapshot, chrome);
        ASSERT_EQ(browser.windows.size(), 3u);
        for (const auto& window : browser.windows) {
            EXPECT_FALSE(window.title);
            EXPECT_FALSE(window.documentURL);
            EXPECT_TRUE(window.desktop);
        }
        // Window states survive: exactly one window is still minimized.
        EXPECT_EQ(std::count_if(browser.windows.begin(), browser.windows.end(),
                      [](const WindowSnapshot& w) { return w.isMinimized; }),
            1);
        EXPECT_FALSE(browser.context);
        // Each case gives two notes: the general unavailability message, then one naming the
        // cause, which differs by fault.
        EXPECT_EQ(snapshot.notes,
            (std::vector<std::string> { "Google Chrome: Browser automation was unavailable.",
                "Google Chrome: windows were kept without titles or tabs because " + c.cause
                    + ", so browsing privacy could not be verified." }));
    }
}

TEST_F(CaptureTest, FinderFoldersFollowTheirWindowsIntoTabs)
{
    const auto pid = app("com.apple.finder", "Finder");
    auto finderWindow = [&](Rect frame, std::optional<std::string> folder) {
        return host.addFinderWindow({ .pid = pid, .frame = frame, .title = "folder" }, { std::move(folder) }).number;
    };
    // tabOne and tabTwo share a frame and become two tabs of one window. alone has its own frame
    // and a folder name with a line break, which comes back percent-encoded as %0A.
    const auto tabOne = finderWindow(Rect(100, 100, 800, 500), "/Users/me/One");
    const auto alone = finderWindow(Rect(300, 300, 700, 400), "/Users/me/line\nbreak");
    const auto tabTwo = finderWindow(Rect(100, 100, 800, 500), "/Users/me/Two");
    // Scripting lists tabOne, alone, tabTwo, so the context windows come back in that order.
    host.setScriptingOrder("com.apple.finder", { tabOne, alone, tabTwo });

    const WorkspaceSnapshot snapshot = capture(with({ "finder" }));
    const auto& finder = find(snapshot, "com.apple.finder");
    // Accessibility: tabTwo (0), alone (1), tabOne (2); the two tabs fold into window 0.
    ASSERT_EQ(finder.windows.size(), 2u);
    ASSERT_TRUE(finder.windows[0].tabs);
    EXPECT_EQ(finder.windows[0].tabs->size(), 2u);
    ASSERT_TRUE(finder.context);
    // The tabs share their frame, so their folders cannot be paired and name no window; the
    // folder whose name holds a line break comes back like the others.
    EXPECT_EQ(finder.context->windows,
        (std::vector<ContextWindow> { ContextWindow(std::nullopt, std::nullopt, urls({ "file:///Users/me/One/" })),
            ContextWindow(1, std::nullopt, urls({ "file:///Users/me/line%0Abreak/" })),
            ContextWindow(std::nullopt, std::nullopt, urls({ "file:///Users/me/Two/" })) }));
    // folderCount is 3, matching the three folder addresses in the context, although only two
    // windows were captured.
    EXPECT_EQ(snapshot.folderCount(), 3u);
}

// Every number in a snapshot is finite, so it can always be saved.
TEST_F(CaptureTest, NumbersThatAreNotFiniteAreLeftOutWithANote)
{
    // The added display's scale is NaN, so it is dropped with one note and the snapshot keeps a
    // single display.
    desk.addDisplay({ .frame = Rect(1440, 0, 1000, 800), .scale = std::numeric_limits<double>::quiet_NaN() });
    const auto pid = app("com.example.Far", "Far");
    desk.addWindow({ .pid = pid, .frame = Rect(0, 30, 500, 400), .title = "Near" });
    // The primary display is shrunk to 1e-10. Near's 500-point width then scales to 5e12, still
    // finite. Beyond's x of 1e308 goes past the double range of about 1.8e308 and becomes
    // infinite, so Beyond is left out with a note naming its app.
    desk.addWindow({ .pid = pid, .frame = Rect(1e308, 30, 500, 400), .title = "Beyond" });
    desk.displayAt(0)->frame = Rect(0, 0, 1e-10, 1e-10); // a display too small to measure by

    const WorkspaceSnapshot snapshot = capture();
    EXPECT_EQ(snapshot.displays.size(), 1u);
    const auto& far = find(snapshot, "com.example.Far");
    ASSERT_EQ(far.windows.size(), 1u);
    EXPECT_EQ(far.windows[0].title, "Near");
    EXPECT_EQ(snapshot.notes,
        (std::vector<std::string> { "A display whose frame or scale could not be read was left out.",
            "Far: a window whose frame could not be read was left out." }));
}

TEST_F(CaptureTest, ApplicationsAreSortedByNameStably)
{
    // Apple, apple and APPLE are added in that order, and the stable sort must keep it because the
    // comparison ignores case. Éclair sorts between banana and Zebra, as a plain E would.
    for (const char* name : { "banana", "Zebra", "Apple", "apple", "Éclair", "APPLE" })
        app(std::string("com.example.") + name, name);
    const WorkspaceSnapshot snapshot = capture();
    std::vector<std::string> names;
    for (const auto& application : snapshot.applications)
        names.push_back(application.name);
    EXPECT_EQ(names, (std::vector<std::string> { "Apple", "apple", "APPLE", "banana", "Éclair", "Zebra" }));
}
