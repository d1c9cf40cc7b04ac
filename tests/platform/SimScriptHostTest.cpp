/*
 * Tests the simulated script host that answers scripts sent to Finder, Google Chrome and Safari in
 * a SimTest scene. A script either goes through begin, which yields a reply duration (absent when
 * the target does not answer) and a finish callback producing the outcome, or through the
 * platform's script runner, which waits that duration on the executor's clock. The tests check how
 * text literals and statements are parsed, the error messages and codes for unreachable
 * applications, per-call faults, and the accessibility elements of Safari windows. Effects are
 * read back as the host's scripting windows and the desktop's windows.
 */
#include "platform/sim/SimScriptHost.h"

#include "platform/ScriptRunner.h"
#include "platform/SimFixture.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace std::chrono_literals;
using sim::ScriptOutcome;

namespace {

class SimScriptHostTest : public kavelo::testing::SimTest {
protected:
    // The folder-exists predicate accepts any path that starts with "/", so a relative path fails
    // as a missing folder.
    SimScriptHostTest()
    {
        desk.addDisplay({ .frame = Rect(0, 0, 1440, 900) });
        finder = desk.addApplication({ .bundleIdentifier = "com.apple.finder", .name = "Finder" }).pid;
        chrome = desk.addApplication({ .bundleIdentifier = "com.google.Chrome", .name = "Google Chrome" }).pid;
        host.setFolderExists([](const std::string& path) { return path.starts_with("/"); });
    }

    // Starts a script and finishes it at once, without waiting out the reply time; a run without
    // finish yields an empty outcome.
    ScriptOutcome run(const std::string& script)
    {
        sim::ScriptRun started = host.begin(script);
        EXPECT_TRUE(started.duration);
        return started.finish ? started.finish() : ScriptOutcome {};
    }

    // The literal is pasted verbatim, quotes included, so tests can hand in malformed or trailing
    // text.
    static std::string openFolder(const std::string& literal)
    {
        return "tell application \"Finder\"\n    set target of (make new Finder window) to (POSIX file " + literal
            + " as alias)\nend tell";
    }

    // Lists the folder of each Finder scripting window in the host's order, with "-" for a window
    // without a folder.
    std::vector<std::string> folders()
    {
        std::vector<std::string> out;
        for (const auto number : host.scriptingWindows("com.apple.finder"))
            out.push_back(host.finderWindow(number)->folder.value_or("-"));
        return out;
    }

    // A syntax error has status 1, no standard output and an error message ending in code -2741
    // and a newline.
    static bool isSyntaxError(const ScriptOutcome& outcome)
    {
        return outcome.status == 1 && outcome.output.empty()
            && outcome.errorOutput.find("syntax error") != std::string::npos
            && outcome.errorOutput.ends_with("(-2741)\n");
    }

    sim::SimScriptHost host { desk };
    std::int32_t finder = 0;
    std::int32_t chrome = 0;
};

} // namespace

TEST_F(SimScriptHostTest, ALiteralEndsOnlyAtAnUnescapedQuote)
{
    // An escaped quote and an escaped backslash stay inside the literal, and a raw newline or tab
    // is kept as written; success prints a single newline.
    EXPECT_EQ(run(openFolder("\"/say \\\"hi\\\" \\\\ raw\nline\ttab\"")), (ScriptOutcome { 0, "\n", {} }));
    EXPECT_EQ(run(openFolder("\"/escaped\\nline\\ttab\\r\"")).status, 0);
    // The second folder is listed first, so scripting windows come newest first, and escapes such
    // as \n, \t and \r decode to their characters.
    EXPECT_EQ(folders(), (std::vector<std::string> { "/escaped\nline\ttab\r", "/say \"hi\" \\ raw\nline\ttab" }));
    const auto& window = *desk.window(host.scriptingWindows("com.apple.finder").front());
    // The window title is the folder's last component, without the leading slash.
    EXPECT_EQ(window.title, "escaped\nline\ttab\r");
}

TEST_F(SimScriptHostTest, AnythingUnrecognisedIsASyntaxErrorWithoutEffect)
{
    // Among them are a window index of -1, one too large for the parser, an unclosed tell block
    // and an empty script.
    const std::vector<std::string> scripts {
        openFolder("\"/a\" as alias)\nend tell\ndo shell script \"x\""), // a quote that is not escaped ends the text
        openFolder("\"/never closed"),
        openFolder("\"/bad \\q escape\""),
        openFolder("\"/a\"") + "\n", // anything after the end
        "tell application \"Safari\"\n    set target of (make new Finder window) to (POSIX file \"/a\" as alias)\nend "
        "tell",
        "tell application \"Google Chrome\"\nmake new window\nclose window 1\nend tell",
        "tell application \"Google Chrome\"\nset URL of active tab of window -1 to \"https://a.test/\"\nend tell",
        "tell application \"Google Chrome\"\nset URL of active tab of window 99999999999 to \"https://a.test/\"\nend "
        "tell",
        "tell application \"Google Chrome\"\nmake new window\n",
        "display dialog \"hello\"",
        "",
    };
    for (const auto& script : scripts) {
        const ScriptOutcome outcome = run(script);
        EXPECT_TRUE(isSyntaxError(outcome)) << script << "\n" << outcome.errorOutput;
    }
    // No window exists, even for scripts whose earlier statements were valid, so a script is
    // rejected before any statement runs.
    EXPECT_TRUE(desk.windowsInOrder().empty());
}

TEST_F(SimScriptHostTest, ApplicationsThatCannotBeReached)
{
    const std::string script = openFolder("\"/a\"");
    host.setAutomationAllowed("com.apple.finder", false);
    EXPECT_EQ(
        run(script).errorOutput, "0:0: execution error: Not authorized to send Apple events to Finder. (-1743)\n");
    host.setAutomationAllowed("com.apple.finder", true);

    // A hung application, or an unresponsive process, gives no reply duration at all.
    host.setHung("com.apple.finder", true);
    EXPECT_FALSE(host.begin(script).duration);
    host.setHung("com.apple.finder", false);
    desk.setResponsive(finder, false);
    EXPECT_FALSE(host.begin(script).duration);
    desk.setResponsive(finder, true);

    host.setReplyTime("com.apple.finder", 2s);
    EXPECT_EQ(host.begin(script).duration, std::chrono::nanoseconds(2s));
    // A relative path fails the folder check with code -1700.
    EXPECT_NE(run(openFolder("\"relative\"")).errorOutput.find("(-1700)"), std::string::npos);

    desk.quitApplication(finder);
    EXPECT_EQ(
        run(script).errorOutput, "0:0: execution error: Finder got an error: Application isn't running. (-600)\n");
    // Six begins have been made, counting the hung and unresponsive ones, so a call is counted
    // even when it never answers.
    EXPECT_EQ(host.callCount(), 6u);
}

TEST_F(SimScriptHostTest, FaultsByCallNumber)
{
    const std::string script = openFolder("\"/a\"");
    // Faults are keyed by the zero-based call number: call 0 fails, call 1 hangs, call 2 gets a
    // canned reply, and call 3 runs normally.
    host.failCall(0, "Boom.");
    host.hangCall(1);
    host.replyToCall(2, "anything\n");
    EXPECT_EQ(run(script).errorOutput, "0:0: execution error: Finder got an error: Boom. (-10000)\n");
    EXPECT_FALSE(host.begin(script).duration);
    EXPECT_EQ(run(script).output, "anything\n");
    // The canned reply printed its text but opened no Finder window.
    EXPECT_TRUE(folders().empty());
    EXPECT_EQ(run(script).status, 0);
    EXPECT_EQ(folders().size(), 1u);
}

TEST_F(SimScriptHostTest, BrowserStatementsRunInOrderUpToAnError)
{
    const ScriptOutcome outcome
        = run("tell application \"Google Chrome\"\n"
              "make new window\n"
              "set URL of active tab of window 1 to \"https://a.test/\"\n"
              "make new tab at end of tabs of window 1 with properties {URL:\"https://b.test/\"}\n"
              "make new tab at end of tabs of window 2 with properties {URL:\"https://c.test/\"}\n"
              "make new tab at end of tabs of window 1 with properties {URL:\"https://d.test/\"}\n"
              "end tell");
    // Statements run one by one until window 2 is missing, so the window and its first tab stay
    // while the tab for d.test is never made.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errorOutput,
        "0:0: execution error: Google Chrome got an error: Can't get window 2. Invalid index. (-1719)\n");
    const auto windows = host.scriptingWindows("com.google.Chrome");
    ASSERT_EQ(windows.size(), 1u);
    const auto& state = *host.browserWindow(windows.front());
    EXPECT_EQ(state.tabs, (std::vector<std::string> { "https://a.test/", "https://b.test/" }));
    // The tab added last becomes active, which puts the active index at 1, the b.test tab.
    EXPECT_EQ(state.activeTab, 1u);
    EXPECT_EQ(desk.window(windows.front())->pid, chrome);
}

TEST_F(SimScriptHostTest, SafariWindowsShowTheirKindInTheAccessibilityTree)
{
    const auto safari = desk.addApplication({ .bundleIdentifier = "com.apple.Safari", .name = "Safari" }).pid;
    const auto number
        = host.addSafariWindow({ .pid = safari, .frame = Rect(0, 30, 800, 600) }, {}, sim::SafariWindowKind::Normal)
              .number;
    auto& ax = desk.accessibility();
    const auto windowElement = desk.window(number)->element;

    const auto children = ax.copyAttributeValue(windowElement, "AXChildren");
    ASSERT_TRUE(children.as<std::vector<platform::AXUIElement>>());
    // The toolbar is the window element's first child.
    const auto toolbar = children.as<std::vector<platform::AXUIElement>>()->front();
    EXPECT_EQ(*ax.copyAttributeValue(toolbar, "AXRole").as<std::string>(), "AXToolbar");
    EXPECT_EQ(ax.copyAttributeValue(toolbar, "AXIdentifier").error, platform::AXError::NoValue);
    // The same element every time.
    EXPECT_EQ(
        ax.copyAttributeValue(windowElement, "AXChildren").as<std::vector<platform::AXUIElement>>()->front(), toolbar);
    const auto items = *ax.copyAttributeValue(toolbar, "AXChildren").as<std::vector<platform::AXUIElement>>();
    ASSERT_EQ(items.size(), 2u);
    // The address field is the first child of the toolbar's second item.
    const auto field = ax.copyAttributeValue(items[1], "AXChildren").as<std::vector<platform::AXUIElement>>()->front();
    EXPECT_EQ(*ax.copyAttributeValue(field, "AXIdentifier").as<std::string>(), "WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD");
    EXPECT_EQ(*ax.copyAttributeValue(field, "AXDescription").as<std::string>(), "smart search field");
    EXPECT_EQ(ax.setAttributeValue(field, "AXPosition", Point { 1, 1 }), platform::AXError::AttributeUnsupported);

    host.setSafariWindowKind(number, sim::SafariWindowKind::HiddenToolbar);
    // Changing the window kind invalidates the elements built for the old kind.
    EXPECT_EQ(ax.copyAttributeValue(field, "AXRole").error, platform::AXError::InvalidUIElement);
    desk.closeWindow(number);
    // Closing the window invalidates its toolbar and drops the host's Safari state for that
    // number.
    EXPECT_EQ(ax.copyAttributeValue(toolbar, "AXRole").error, platform::AXError::InvalidUIElement);
    EXPECT_EQ(host.safariWindow(number), nullptr);
}

TEST_F(SimScriptHostTest, TheRunnerTakesTheReplyTimeOnTheExecutorsClock)
{
    host.setReplyTime("com.apple.finder", 300ms);
    const std::string script = openFolder("\"/a\"");

    auto work = [&](platform::script::Seconds timeout) -> async::Task<platform::script::Reply> {
        // The host is the desktop's script runner while it exists.
        co_return co_await platform::current().scriptRunner()->run(script, timeout);
    };
    // With a 20 s time-out the 300 ms reply is waited for in full, and the reply holds no value.
    EXPECT_EQ(executor.run(work(platform::script::Seconds(20))), platform::script::Reply { {} });
    EXPECT_EQ(elapsed(), 300ms);

    // Slower than the time-out: "Automation timed out." at the time-out, and no effect.
    try {
        executor.run(work(platform::script::Seconds(0.1)));
        ADD_FAILURE() << "no time-out";
    } catch (const platform::script::Failure& failure) {
        EXPECT_EQ(failure.description(), "Automation timed out.");
    }
    // The time-out ends the wait at 100 ms, taking elapsed from 300 ms to 400 ms, and the Finder
    // window count stays at 1.
    EXPECT_EQ(elapsed(), 400ms);
    EXPECT_EQ(folders().size(), 1u);

    // Cancelled: at once, and no effect.
    auto handle = async::spawn(executor, work(platform::script::Seconds(20)));
    executor.runFor(100ms);
    handle.cancel();
    executor.runUntilIdle();
    EXPECT_THROW(handle.result(), async::CancelledError);
    // Cancelling after 100 ms stops the wait at once: elapsed is 500 ms, not 500 ms plus the
    // remaining reply time.
    EXPECT_EQ(elapsed(), 500ms);
    EXPECT_EQ(folders().size(), 1u);

    // Errors of the host come back as the system host's would.
    host.setAutomationAllowed("com.apple.finder", false);
    try {
        executor.run(work(platform::script::Seconds(20)));
        ADD_FAILURE() << "no failure";
    } catch (const platform::script::Failure& failure) {
        // The failure's description is the host's error text without its trailing newline.
        EXPECT_EQ(
            failure.description(), "0:0: execution error: Not authorized to send Apple events to Finder. (-1743)");
    }
}
