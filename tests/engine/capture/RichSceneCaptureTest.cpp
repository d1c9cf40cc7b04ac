/*
 * Builds one simulated desktop that uses every kind of capture input, takes one capture, and
 * checks the snapshot field by field. The fixture's desk and executor are shared with the script
 * host, so windows added through the host or the desk all land in the scene the capture reads.
 * Options enable the Finder, Chromium and Safari adapters and exclude one domain. The assertions
 * cover several rules at once: dropped private windows keep the indices of the others, excluded
 * and non-page addresses are left out of context, and same-frame Terminal windows fold into tabs.
 */
#include "engine/capture/Capture.h"

#include "support/ScriptHostFixture.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using sim::BrowserMode;
using sim::BrowserWindowState;
using sim::SafariWindowKind;

namespace {

class RichSceneCaptureTest : public SimTest {
protected:
    // The host is built on the fixture's desk, so its Finder, browser and Safari windows join the
    // same simulated desktop the capture runs against.
    sim::SimScriptHost host { desk };
};

// Keeps the tab addresses in the given order and defaults to a normal, non-private window.
BrowserWindowState tabs(std::vector<std::string> addresses, BrowserMode mode = BrowserMode::Normal)
{
    BrowserWindowState state;
    state.tabs = std::move(addresses);
    state.mode = mode;
    return state;
}

} // namespace

// Two displays, three desktops, the file manager with folders, two browsers with tabs and a private
// window, Safari, and a terminal with tabs, captured with every integration on.
TEST_F(RichSceneCaptureTest, EveryField)
{
    // The monitor's origin at (1440, -180) places it right of the laptop and 180 points higher;
    // with no desktop count given, it gets the single desktop expected later.
    const auto& laptop = desk.addDisplay({ .frame = Rect(0, 0, 1440, 900), .desktops = 2 });
    const auto& monitor = desk.addDisplay({ .frame = Rect(1440, -180, 1920, 1080) });
    const std::string laptopID = laptop.uuid->toString();
    const std::string monitorID = monitor.uuid->toString();
    // Expected desktop of the laptop at a given index, taking its uuid from display 0's space at
    // that position.
    const auto laptopDesktop = [&](int index) {
        return DesktopSnapshot(laptopID, index, desk.space(desk.desktop(0, std::size_t(index)))->uuid);
    };
    const DesktopSnapshot monitorDesktop(monitorID, 0, desk.space(desk.desktop(1, 0))->uuid);

    const auto finder = desk.addApplication({ .bundleIdentifier = "com.apple.finder", .name = "Finder" }).pid;
    host.addFinderWindow(
        { .pid = finder, .frame = Rect(50, 60, 800, 500), .title = "Projects" }, { "/Users/me/Projects" });
    // Placed on the laptop's second desktop, so the capture must reach a window on a desktop that
    // is not shown.
    host.addFinderWindow(
        { .pid = finder, .frame = Rect(200, 150, 700, 450), .title = "Downloads", .space = desk.desktop(0, 1) },
        { "/Users/me/Downloads" });

    const auto chrome = desk.addApplication({ .bundleIdentifier = "com.google.Chrome",
                                                .name = "Google Chrome",
                                                .bundleURL = Url::parse("file:///Applications/Google%20Chrome.app/") })
                            .pid;
    host.addBrowserWindow({ .pid = chrome, .frame = Rect(0, 25, 1440, 805), .title = "News" },
        tabs({ "https://news.test/", "https://mail.test/inbox" }));
    host.addBrowserWindow({ .pid = chrome, .frame = Rect(1600, -100, 1200, 800), .title = "Private" },
        tabs({ "https://secret.test/" }, BrowserMode::Incognito));

    const auto brave = desk.addApplication({ .bundleIdentifier = "com.brave.Browser", .name = "Brave Browser" }).pid;
    host.addBrowserWindow({ .pid = brave, .frame = Rect(1500, -150, 960, 1000), .title = "Docs" },
        tabs({ "https://docs.test/a", "chrome://newtab/" }));

    const auto safari = desk.addApplication({ .bundleIdentifier = "com.apple.Safari", .name = "Safari" }).pid;
    // The Safari window number is kept so the context can be checked to point at this window by
    // number.
    const auto safariNormal
        = host.addSafariWindow({ .pid = safari, .frame = Rect(100, 100, 1000, 700), .title = "Apple" },
                  { { "https://apple.test/" }, 0, true })
              .number;
    host.addSafariWindow({ .pid = safari, .frame = Rect(150, 150, 1000, 700), .title = "Private" },
        { { "https://hidden.test/" }, 0, true }, SafariWindowKind::Private);

    const auto terminal = desk.addApplication({ .bundleIdentifier = "com.apple.Terminal", .name = "Terminal" }).pid;
    desk.addWindow({ .pid = terminal, .frame = Rect(2000, 300, 700, 500), .title = "logs" });
    // zsh and vim share one frame and are expected to fold into a single window with two tabs.
    desk.addWindow(
        { .pid = terminal, .frame = Rect(300, 200, 640, 400), .title = "zsh", .document = "file:///Users/me/" });
    desk.addWindow({ .pid = terminal, .frame = Rect(300, 200, 640, 400), .title = "vim" });

    Capture::Options options;
    // Terminal has no adapter here, so its application carries no context.
    options.enabledAdapters = { "finder", "chromium", "safari" };
    // Drops the mail.test inbox tab from Chrome's context.
    options.excludedDomains = { "mail.test" };
    const WorkspaceSnapshot snapshot = executor.run(Capture::snapshot(options));

    EXPECT_EQ(snapshot.capturedAt, clock.wallNow());
    ASSERT_EQ(snapshot.displays.size(), 2u);
    // The laptop is primary, with visible frame (0, 25, 1440, 805), and reports its two desktops.
    EXPECT_EQ(snapshot.displays[0], DisplaySnapshot(laptopID, Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 805), 2, true));
    EXPECT_EQ(snapshot.displays[1].id, monitorID);
    EXPECT_EQ(snapshot.displays[1].frame, Rect(1440, -180, 1920, 1080));
    EXPECT_FALSE(snapshot.displays[1].isPrimary);
    EXPECT_EQ(snapshot.desktops, (std::vector<DesktopSnapshot> { laptopDesktop(0), laptopDesktop(1), monitorDesktop }));
    // The single note comes from the private Safari window; the Chrome incognito window adds none.
    EXPECT_EQ(snapshot.notes, std::vector<std::string> { "Safari: private and unverified windows were excluded." });

    std::vector<std::string> names;
    for (const auto& application : snapshot.applications)
        names.push_back(application.name);
    // Applications come back sorted by name, whatever order they were added in.
    ASSERT_EQ(names, (std::vector<std::string> { "Brave Browser", "Finder", "Google Chrome", "Safari", "Terminal" }));
    const auto& [braveApp, finderApp, chromeApp, safariApp, terminalApp] = std::tie(snapshot.applications[0],
        snapshot.applications[1], snapshot.applications[2], snapshot.applications[3], snapshot.applications[4]);

    // Google Chrome: the private window is left out; the normal one keeps its index.
    EXPECT_EQ(chromeApp.bundleIdentifier, "com.google.Chrome");
    EXPECT_EQ(chromeApp.applicationURL, Url::parse("file:///Applications/Google%20Chrome.app/"));
    ASSERT_EQ(chromeApp.windows.size(), 1u);
    const WindowSnapshot& news = chromeApp.windows[0];
    // Browser tabs are reported through the application's context, not as window tabs.
    EXPECT_FALSE(news.tabs);
    EXPECT_EQ(news.title, "News");
    EXPECT_EQ(news.subrole, "AXStandardWindow");
    EXPECT_FALSE(news.documentURL);
    EXPECT_EQ(news.frame, Rect(0, 25, 1440, 805));
    EXPECT_EQ(news.displayID, laptopID);
    EXPECT_EQ(news.desktop, laptopDesktop(0));
    // Normalized against the laptop's 1440x900 frame: y 25 becomes 25/900 and height 805 becomes
    // 805/900.
    EXPECT_EQ(news.normalizedFrame, Rect(0, 25.0 / 900, 1, 805.0 / 900));
    EXPECT_FALSE(news.isMinimized);
    EXPECT_FALSE(news.isFullscreen);
    EXPECT_EQ(news.fullscreenConfirmed, true);
    // Index 1 shows that the dropped private window kept position 0 and the remaining window was
    // not renumbered.
    EXPECT_EQ(news.index, 1);
    EXPECT_EQ(
        chromeApp.context, AppContext("chromium", { ContextWindow(1, std::nullopt, urls({ "https://news.test/" })) }));

    // Brave: the new-tab page is no address.
    ASSERT_EQ(braveApp.windows.size(), 1u);
    EXPECT_EQ(braveApp.windows[0].displayID, monitorID);
    EXPECT_EQ(braveApp.windows[0].desktop, monitorDesktop);
    // Relative to the monitor's origin (1440, -180), Brave at (1500, -150) is at (60, 30); its
    // width 960 over 1920 gives 0.5.
    EXPECT_EQ(braveApp.windows[0].normalizedFrame, Rect(60.0 / 1920, 30.0 / 1080, 0.5, 1000.0 / 1080));
    EXPECT_EQ(
        braveApp.context, AppContext("chromium", { ContextWindow(0, std::nullopt, urls({ "https://docs.test/a" })) }));

    // Finder: the window on the other desktop is recovered; each folder names its own window.
    ASSERT_EQ(finderApp.windows.size(), 2u);
    EXPECT_EQ(finderApp.windows[0].title, "Projects");
    EXPECT_EQ(finderApp.windows[0].desktop, laptopDesktop(0));
    EXPECT_EQ(finderApp.windows[1].title, "Downloads");
    EXPECT_EQ(finderApp.windows[1].desktop, laptopDesktop(1));
    EXPECT_EQ(finderApp.windows[1].index, 1);
    // Context windows are listed with Downloads (index 1) before Projects (index 0), and each
    // folder URL gains a trailing slash.
    EXPECT_EQ(finderApp.context,
        AppContext("finder",
            { ContextWindow(1, std::nullopt, urls({ "file:///Users/me/Downloads/" })),
                ContextWindow(0, std::nullopt, urls({ "file:///Users/me/Projects/" })) }));

    // Safari: only the verified window, its context pointing at it by index and number.
    ASSERT_EQ(safariApp.windows.size(), 1u);
    EXPECT_EQ(safariApp.windows[0].title, "Apple");
    EXPECT_EQ(safariApp.windows[0].index, 1);
    // The context window carries both the captured index and the Safari window number kept above.
    EXPECT_EQ(
        safariApp.context, AppContext("safari", { ContextWindow(1, safariNormal, urls({ "https://apple.test/" })) }));

    // Terminal: the two tabs fold into one window.
    ASSERT_EQ(terminalApp.windows.size(), 2u);
    const WindowSnapshot& folded = terminalApp.windows[0];
    // The folded window takes index 0 and vim's title, and lists vim's tab before zsh's. Only zsh
    // carries a document URL.
    EXPECT_EQ(folded.index, 0);
    EXPECT_EQ(folded.title, "vim");
    ASSERT_TRUE(folded.tabs);
    EXPECT_EQ(*folded.tabs,
        (std::vector<TabSnapshot> { TabSnapshot("vim", std::nullopt), TabSnapshot("zsh", url("file:///Users/me/")) }));
    EXPECT_EQ(terminalApp.windows[1].title, "logs");
    EXPECT_EQ(terminalApp.windows[1].displayID, monitorID);
    EXPECT_FALSE(terminalApp.context);

    // One window each for Chrome, Brave and Safari, plus two each for Finder and Terminal, gives
    // 7.
    EXPECT_EQ(snapshot.windowCount(), 7u);
    EXPECT_EQ(snapshot.tabCount(), 5u); // news, docs, apple, and the terminal's two tabs
    EXPECT_EQ(snapshot.folderCount(), 2u);
}
