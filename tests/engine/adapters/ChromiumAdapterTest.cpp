/*
 * Drives ChromiumAdapter against a simulated script host. capture reads each window's mode, bounds
 * and tabs in the browser's scripting order. restore plans from the saved and current contexts and
 * sends one script that opens or fills windows. The fixture registers one browser application,
 * adds windows back to front and reads the tabs back, so each test can check what a restore really
 * did.
 */
#include "engine/adapters/ChromiumAdapter.h"

#include "support/ScriptHostFixture.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using sim::BrowserMode;
using sim::BrowserWindowState;

namespace {

constexpr const char* chrome = "com.google.Chrome";

class ChromiumAdapterTest : public ScriptHostTest {
protected:
    // The pid from the simulated desk ties the browser windows added later to this application.
    ChromiumAdapterTest() { pid = desk.addApplication({ .bundleIdentifier = chrome, .name = "Google Chrome" }).pid; }

    // Windows are added back to front: the last one added is the browser's window 1.
    sim::SimWindow& window(
        std::vector<std::string> tabs, BrowserMode mode = BrowserMode::Normal, Rect frame = Rect(100, 100, 1000, 700))
    {
        BrowserWindowState state;
        state.mode = mode;
        state.tabs = std::move(tabs);
        return host.addBrowserWindow({ .pid = pid, .frame = frame }, state);
    }

    // The tabs of every window in the browser's scripting order.
    std::vector<std::vector<std::string>> tabs()
    {
        std::vector<std::vector<std::string>> all;
        // scriptingWindows yields window numbers in the order a script sees them, so the first
        // entry is the browser's window 1.
        for (const auto number : host.scriptingWindows(chrome))
            all.push_back(host.browserWindow(number)->tabs);
        return all;
    }

    const ChromiumAdapter adapter;
    std::int32_t pid = 0;
};

} // namespace

TEST_F(ChromiumAdapterTest, Identity)
{
    EXPECT_EQ(adapter.id(), "chromium");
    EXPECT_EQ(adapter.name(), "Chrome, Brave, Edge, Arc");
    EXPECT_EQ(adapter.bundleIdentifiers(),
        (std::set<std::string> {
            "com.google.Chrome", "com.brave.Browser", "com.microsoft.edgemac", "company.thebrowser.Browser" }));
    // apps maps each bundle identifier to the application name of that browser.
    EXPECT_EQ(adapter.apps().at("company.thebrowser.Browser"), "Arc");
    EXPECT_EQ(adapter.privateMarker(), "__KAVELO_PRIVATE_WINDOW__");
}

TEST_F(ChromiumAdapterTest, CaptureNumbersWindowsInScriptOrderAndMarksPrivateOnes)
{
    // Because windows are added back to front, script number 0 shows a.test, 1 is the private
    // window, and 2 shows b.test.
    window({ "https://b.test/", "chrome://newtab/https://c.test/x" }, BrowserMode::Normal, Rect(300, 200, 800, 600));
    window({ "https://secret.test/" }, BrowserMode::Incognito, Rect(200, 150, 800, 600));
    window({ "https://a.test/", "chrome://settings/" }, BrowserMode::Normal, Rect(100, 100, 800, 600));

    // The private window is left out of the context but stays in scriptWindows with mayBePrivate
    // set. Context windows keep script numbers 0 and 2, the new-tab prefix is split off the joined
    // address, and the settings page is dropped.
    const AdapterCaptureResult result = run(adapter.capture(chrome));
    ASSERT_TRUE(result.context);
    EXPECT_EQ(result.context->adapter, "chromium");
    ASSERT_EQ(result.context->windows.size(), 2u);
    EXPECT_EQ(result.context->windows[0], ContextWindow(0, std::nullopt, urls({ "https://a.test/" })));
    EXPECT_EQ(
        result.context->windows[1], ContextWindow(2, std::nullopt, urls({ "https://b.test/", "https://c.test/x" })));
    const std::vector<ScriptWindow> expected {
        { 0, Rect(100, 100, 800, 600), false },
        { 1, Rect(200, 150, 800, 600), true },
        { 2, Rect(300, 200, 800, 600), false },
    };
    EXPECT_EQ(result.scriptWindows, expected);
    // Script numbers are not window indices: the capture pairs them, the adapter excludes nothing.
    EXPECT_TRUE(result.excludedWindowIndices.empty());
    EXPECT_FALSE(result.includedWindowIDs);
    EXPECT_FALSE(result.failure);
}

TEST_F(ChromiumAdapterTest, WindowsWhoseModeOrTabsCannotBeRead)
{
    // Each window loses one readable property: its mode, its tabs or its bounds. The last one
    // added becomes script number 0.
    auto& unreadableMode = window({ "https://a.test/" });
    host.browserWindow(unreadableMode.number)->mode = BrowserMode::Unreadable;
    auto& unreadableTabs = window({ "https://b.test/" });
    host.browserWindow(unreadableTabs.number)->tabsReadable = false;
    auto& noBounds = window({ "chrome://newtab/" });
    host.browserWindow(noBounds.number)->boundsReadable = false;

    const AdapterCaptureResult result = run(adapter.capture(chrome));
    ASSERT_TRUE(result.context);
    // A new-tab page and unreadable tabs give context windows without addresses; a window whose
    // mode cannot be read counts as private.
    EXPECT_EQ(result.context->windows,
        (std::vector<ContextWindow> { ContextWindow(0, std::nullopt, {}), ContextWindow(1, std::nullopt, {}) }));
    // All three windows still appear as script windows: 0 has no frame, 1 with unreadable tabs is
    // not private, and 2 with an unreadable mode may be private.
    ASSERT_EQ(result.scriptWindows->size(), 3u);
    EXPECT_EQ(result.scriptWindows->at(0).frame, std::nullopt);
    EXPECT_FALSE(result.scriptWindows->at(1).mayBePrivate);
    EXPECT_TRUE(result.scriptWindows->at(2).mayBePrivate);
}

TEST_F(ChromiumAdapterTest, ABrowserWithoutWindowsHasNoContextWindow)
{
    // With no windows the capture still succeeds, giving an empty context and an empty
    // script-window list rather than none.
    const AdapterCaptureResult result = run(adapter.capture(chrome));
    ASSERT_TRUE(result.context);
    EXPECT_TRUE(result.context->windows.empty());
    EXPECT_EQ(result.scriptWindows, std::vector<ScriptWindow> {});
}

// A failed capture knows no window's mode: it says why, and restricts nothing by window number
// (the capture keeps the windows, without what they show).
TEST_F(ChromiumAdapterTest, CaptureFailuresSayWhyPrivacyIsUnverified)
{
    // An unknown bundle identifier fails before any script reaches the host.
    const auto unsupported = run(adapter.capture("com.apple.Safari"));
    EXPECT_EQ(unsupported.failure, "Unsupported Chromium browser.");
    EXPECT_EQ(host.callCount(), 0u);

    window({ "https://a.test/" });
    // Every automation failure gives the same message; only privacyUnverified tells refusal,
    // cancellation, a hang and an unreadable answer apart.
    host.setAutomationAllowed(chrome, false);
    const auto refused = run(adapter.capture(chrome));
    EXPECT_EQ(refused.failure, "Browser automation was unavailable.");
    EXPECT_FALSE(refused.context);
    EXPECT_FALSE(refused.includedWindowIDs);
    EXPECT_EQ(refused.privacyUnverified, "automation was refused");

    host.setAutomationAllowed(chrome, true);
    const auto cancelled = cancelAfter(adapter.capture(chrome), 1ms);
    EXPECT_EQ(cancelled.failure, "Browser capture was cancelled.");
    EXPECT_EQ(cancelled.privacyUnverified, "the capture was cancelled");

    host.setHung(chrome, true);
    const auto hung = run(adapter.capture(chrome));
    EXPECT_EQ(hung.failure, "Browser automation was unavailable.");
    EXPECT_EQ(hung.privacyUnverified, "the browser did not answer in time");
    host.setHung(chrome, false);

    // The call about to be made is answered with a single address line, which the capture cannot
    // read as window data.
    host.replyToCall(host.callCount(), "https://a.test/\n");
    const auto misshapen = run(adapter.capture(chrome));
    EXPECT_EQ(misshapen.failure, "Browser automation was unavailable.");
    EXPECT_EQ(misshapen.privacyUnverified, "the browser's answer could not be read");
}

TEST_F(ChromiumAdapterTest, RestoreIntoABrowserWithoutWindowsOpensNewWindows)
{
    // Capturing first hands restore the browser's current windows, here none.
    const AdapterCaptureResult current = run(adapter.capture(chrome));
    const AppContext saved("chromium",
        { ContextWindow(0, std::nullopt, urls({ "https://a.test/", "https://b.test/" })),
            ContextWindow(1, std::nullopt, urls({ "https://c.test/" })) });

    const AdapterRestoreResult result = run(adapter.restore(saved, current.context, chrome));
    // Three tabs go into two new windows. Each new window becomes window 1, so its first address
    // replaces the active tab and the rest are appended. The newest window lists first in tabs().
    EXPECT_EQ(result, AdapterRestoreResult(3, 2, {}));
    EXPECT_EQ(host.scripts().back(),
        "tell application \"Google Chrome\"\n"
        "make new window\n"
        "set URL of active tab of window 1 to \"https://a.test/\"\n"
        "make new tab at end of tabs of window 1 with properties {URL:\"https://b.test/\"}\n"
        "make new window\n"
        "set URL of active tab of window 1 to \"https://c.test/\"\n"
        "end tell");
    EXPECT_EQ(tabs(),
        (std::vector<std::vector<std::string>> { { "https://c.test/" }, { "https://a.test/", "https://b.test/" } }));
}

// Two saved windows restored into a browser that shows one new-tab window: the first fills it, the
// second gets a window of its own; the session does not fold into one window.
TEST_F(ChromiumAdapterTest, TwoSavedWindowsIntoOneNewTabWindowStayTwoWindows)
{
    window({ "chrome://newtab/" });
    const AdapterCaptureResult current = run(adapter.capture(chrome));
    const AppContext saved("chromium",
        { ContextWindow(0, std::nullopt, urls({ "https://a.test/", "https://b.test/" })),
            ContextWindow(1, std::nullopt, urls({ "https://c.test/" })) });

    // The new-tab window counts as empty, so a and b fill it and only c needs a window of its own:
    // one window is opened.
    const AdapterRestoreResult result = run(adapter.restore(saved, current.context, chrome));
    EXPECT_EQ(result, AdapterRestoreResult(3, 1, {}));
    EXPECT_EQ(tabs(),
        (std::vector<std::vector<std::string>> { { "https://c.test/" }, { "https://a.test/", "https://b.test/" } }));
}

TEST_F(ChromiumAdapterTest, RestoreAddsOnlyWhatIsMissingAndAddressesWindowsByScriptNumber)
{
    // Four unrelated windows come first and then the one showing a; setScriptingOrder puts a's
    // window last.
    std::vector<sim::CGWindowID> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(window({ "https://other" + std::to_string(i) + ".test/" }).number);
    order.push_back(window({ "https://a.test/" }).number);
    host.setScriptingOrder(chrome, order); // the window showing a is the fifth

    const AdapterCaptureResult current = run(adapter.capture(chrome));
    const AppContext saved(
        "chromium", { ContextWindow(0, std::nullopt, urls({ "https://a.test/", "https://d.test/" })) });
    // Only d is missing. The script addresses the window by its 1-based script number 5 and adds
    // one tab and no window.
    const AdapterRestoreResult result = run(adapter.restore(saved, current.context, chrome));
    EXPECT_EQ(result, AdapterRestoreResult(1, 0, {}));
    EXPECT_EQ(host.scripts().back(),
        "tell application \"Google Chrome\"\n"
        "make new tab at end of tabs of window 5 with properties {URL:\"https://d.test/\"}\n"
        "end tell");

    // Everything open already: no script.
    const std::size_t calls = host.callCount();
    // With d now open the plan is empty, so restore sends nothing; the only new call is the
    // capture's.
    const AdapterCaptureResult again = run(adapter.capture(chrome));
    EXPECT_EQ(run(adapter.restore(saved, again.context, chrome)), AdapterRestoreResult(0, 0, {}));
    EXPECT_EQ(host.callCount(), calls + 1);
}

TEST_F(ChromiumAdapterTest, AddressesReachTheBrowserAsData)
{
    // Quotes, backslashes and a script command inside the address must be escaped so that the tab
    // shows exactly this text.
    const std::string tricky = "https://a.test/?q=\"x\"\\y\\\"&z=\"&(do_shell_script\"id\")&\"";
    const AppContext saved("chromium", { ContextWindow(0, std::nullopt, urls({ tricky })) });
    // With no current context the plan opens a new window, giving one tab and one window.
    const AdapterRestoreResult result = run(adapter.restore(saved, std::nullopt, chrome));
    EXPECT_EQ(result, AdapterRestoreResult(1, 1, {}));
    EXPECT_EQ(tabs(), (std::vector<std::vector<std::string>> { { tricky } }));
}

TEST_F(ChromiumAdapterTest, RestoreFailures)
{
    const AppContext saved("chromium", { ContextWindow(0, std::nullopt, urls({ "https://a.test/" })) });
    // An unsupported browser fails before any planning and opens nothing.
    EXPECT_EQ(run(adapter.restore(saved, std::nullopt, "com.apple.Safari")),
        AdapterRestoreResult(0, 0, { "Unsupported Chromium browser." }));

    // The plan names a window that is gone by the time the script runs.
    const AppContext stale("chromium", { ContextWindow(3, std::nullopt, {}) });
    // The stale context's empty window 3 takes the saved window, so the script targets a window
    // the browser does not have. The restore then reports that it could not reopen the tabs.
    EXPECT_EQ(run(adapter.restore(saved, stale, chrome)),
        AdapterRestoreResult(0, 0, { "Browser could not reopen saved tabs." }));

    // Cancelling 1 ms in returns the cancelled result with nothing opened.
    EXPECT_EQ(cancelAfter(adapter.restore(saved, std::nullopt, chrome), 1ms),
        AdapterRestoreResult(0, 0, { "Browser restore was cancelled." }));
    EXPECT_TRUE(tabs().empty()); // the cancelled script had no effect
}
