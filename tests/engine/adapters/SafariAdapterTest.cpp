#include "engine/adapters/SafariAdapter.h"

#include "engine/adapters/SafariPrivacy.h"

#include "support/ScriptHostFixture.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using sim::SafariWindowKind;

namespace {

constexpr const char* safari = "com.apple.Safari";

class SafariAdapterTest : public ScriptHostTest {
protected:
    SafariAdapterTest()
    {
        pid = desk.addApplication({ .bundleIdentifier = safari, .name = "Safari" }).pid;
        host.setNewSafariWindowDelay(0ns);
    }

    // Added back to front.
    std::uint32_t window(std::vector<std::string> tabs, SafariWindowKind kind = SafariWindowKind::Normal)
    {
        return host
            .addSafariWindow({ .pid = pid, .frame = Rect(100, 100, 900, 600) }, { std::move(tabs), 0, true }, kind)
            .number;
    }

    std::vector<std::string> tabsOf(std::uint32_t number) { return host.safariWindow(number)->tabs; }

    const SafariAdapter adapter;
    std::int32_t pid = 0;
};

} // namespace

TEST_F(SafariAdapterTest, CaptureReadsOnlyVerifiedWindows)
{
    const auto back = window({ "https://b.test/", "https://c.test/" });
    const auto secret = window({ "https://secret.test/" }, SafariWindowKind::Private);
    const auto front = window({ "favorites://" });

    const AdapterCaptureResult result = run(adapter.capture(safari));
    const std::string allowed = "    set allowedIDs to {" + std::to_string(std::min(front, back)) + ","
        + std::to_string(std::max(front, back)) + "}\n";
    EXPECT_NE(host.scripts().front().find(allowed), std::string::npos);
    EXPECT_EQ(host.scripts().front().find(std::to_string(secret) + ","), std::string::npos);
    ASSERT_TRUE(result.context);
    EXPECT_EQ(result.context->adapter, "safari");
    // Accessibility lists front to back, skipping nothing verified: front is index 0, back index 2.
    EXPECT_EQ(result.context->windows,
        (std::vector<ContextWindow> {
            ContextWindow(0, front, {}), ContextWindow(2, back, urls({ "https://b.test/", "https://c.test/" })) }));
    EXPECT_EQ(result.includedWindowIDs, (std::set<std::uint32_t> { front, back }));
    EXPECT_EQ(result.notes, std::vector<std::string> { "Safari: private and unverified windows were excluded." });
    EXPECT_FALSE(result.failure);
    EXPECT_TRUE(result.excludedWindowIndices.empty());
}

// The notes say that something was left out only when something was. A window on another desktop
// (Safari does not list it) is checked like the others: a normal one is read, a private one is
// left out and said so.
TEST_F(SafariAdapterTest, NotesOnlyWhenSomethingWasLeftOut)
{
    const std::string nothingVerified = "Safari: no windows could be verified as normal browsing; nothing captured.";
    const std::string someExcluded = "Safari: private and unverified windows were excluded.";
    auto result = run(adapter.capture(safari));
    EXPECT_FALSE(result.context);
    EXPECT_EQ(result.includedWindowIDs, std::set<std::uint32_t> {});
    EXPECT_TRUE(result.notes.empty());

    desk.addDesktop(desk.displayAt(0)->number);
    const auto awayNormal
        = host.addSafariWindow({ .pid = pid, .frame = Rect(200, 100, 900, 600), .space = desk.desktop(0, 1) },
                  { { "https://normal.test/" }, 0, true })
              .number;
    result = run(adapter.capture(safari));
    EXPECT_EQ(result.includedWindowIDs, std::set<std::uint32_t> { awayNormal });
    EXPECT_TRUE(result.notes.empty());
    desk.closeWindow(awayNormal);

    const auto away
        = host.addSafariWindow({ .pid = pid, .frame = Rect(200, 100, 900, 600), .space = desk.desktop(0, 1) },
                  { { "https://away.test/" }, 0, true }, SafariWindowKind::Private)
              .number;
    const std::size_t before = host.callCount();
    result = run(adapter.capture(safari));
    EXPECT_EQ(result.includedWindowIDs, std::set<std::uint32_t> {});
    EXPECT_EQ(result.notes, std::vector<std::string> { nothingVerified });
    EXPECT_EQ(host.callCount(), before);

    const auto normal = window({ "https://a.test/" });
    result = run(adapter.capture(safari));
    EXPECT_EQ(result.includedWindowIDs, std::set<std::uint32_t> { normal });
    EXPECT_EQ(result.notes, std::vector<std::string> { someExcluded });

    desk.closeWindow(away);
    result = run(adapter.capture(safari));
    EXPECT_EQ(result.includedWindowIDs, std::set<std::uint32_t> { normal });
    EXPECT_TRUE(result.notes.empty());

    host.setSafariWindowKind(normal, SafariWindowKind::Locked);
    const std::size_t calls = host.callCount();
    result = run(adapter.capture(safari));
    EXPECT_EQ(result.notes, std::vector<std::string> { nothingVerified });
    EXPECT_EQ(host.callCount(), calls);
}

TEST_F(SafariAdapterTest, WindowsThatChangeOrCannotBePairedAreDropped)
{
    const auto turnsPrivate = window({ "https://a.test/" });
    const auto unlisted = window({ "https://b.test/" });
    const auto kept = window({ "https://c.test/" });
    desk.failAttribute(unlisted, "AXSubrole", platform::AXError::CannotComplete); // not an accessible window
    desk.schedule(10ms, [&](sim::SimDesktop&) { host.setSafariWindowKind(turnsPrivate, SafariWindowKind::Private); });
    // Safari's own order differs from the accessibility order.
    host.setScriptingOrder(safari, { turnsPrivate, unlisted, kept });

    const AdapterCaptureResult result = run(adapter.capture(safari));
    ASSERT_TRUE(result.context);
    EXPECT_EQ(
        result.context->windows, (std::vector<ContextWindow> { ContextWindow(0, kept, urls({ "https://c.test/" })) }));
    EXPECT_EQ(result.includedWindowIDs, std::set<std::uint32_t> { kept });
    EXPECT_EQ(result.notes, std::vector<std::string> { "Safari: private and unverified windows were excluded." });
}

TEST_F(SafariAdapterTest, CaptureFailures)
{
    window({ "https://a.test/" });
    host.setHung(safari, true);
    auto result = run(adapter.capture(safari));
    EXPECT_EQ(result.failure, "Safari automation was unavailable; no Safari windows were captured.");
    EXPECT_EQ(result.includedWindowIDs, std::set<std::uint32_t> {});
    EXPECT_FALSE(result.context);

    host.setHung(safari, false);
    result = cancelAfter(adapter.capture(safari), 1ms);
    EXPECT_EQ(result.failure, "Safari automation was unavailable; no Safari windows were captured.");
}

TEST_F(SafariAdapterTest, RestoreWithoutSafariOrWithNothingToDo)
{
    const AppContext saved("safari", { ContextWindow(0, std::nullopt, urls({ "https://a.test/" })) });
    EXPECT_EQ(run(adapter.restore(saved, std::nullopt, "com.example.none")),
        AdapterRestoreResult(0, 0, { "Safari is not running." }));

    const auto open = window({ "https://a.test/" });
    const AppContext current("safari", { ContextWindow(0, open, urls({ "https://a.test/" })) });
    const AppContext nothingRestorable("safari", { ContextWindow(0, std::nullopt, urls({ "file:///etc/" })) });
    EXPECT_EQ(cancelAfter(adapter.restore(saved, current, safari), 0ns), AdapterRestoreResult());
    EXPECT_EQ(run(adapter.restore(nothingRestorable, std::nullopt, safari)), AdapterRestoreResult());
    EXPECT_EQ(host.callCount(), 0u);
}

TEST_F(SafariAdapterTest, NewWindowsAreFilledOnlyOnceVerified)
{
    const AppContext saved("safari",
        { ContextWindow(0, std::nullopt, urls({ "https://a.test/", "https://b.test/", "https://c.test/" })),
            ContextWindow(1, std::nullopt, urls({ "https://d.test/" })) });
    host.setNewSafariWindowDelay(250ms); // each new window verifies only once its toolbar is built
    const AdapterRestoreResult result = run(adapter.restore(saved, std::nullopt, safari));
    EXPECT_EQ(result, AdapterRestoreResult(4, 2, {}));
    EXPECT_GE(elapsed(), 500ms);
    ASSERT_EQ(host.callCount(), 3u); // two new windows, one tab script
    const auto windows = host.scriptingWindows(safari);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(
        tabsOf(windows[1]), (std::vector<std::string> { "https://a.test/", "https://b.test/", "https://c.test/" }));
    EXPECT_EQ(tabsOf(windows[0]), (std::vector<std::string> { "https://d.test/" }));
}

TEST_F(SafariAdapterTest, ANewWindowThatNeverVerifiesKeepsItsFirstAddressOnly)
{
    host.setNewSafariWindowDelay(10s);
    const AppContext saved(
        "safari", { ContextWindow(0, std::nullopt, urls({ "https://a.test/", "https://b.test/" })) });
    const AdapterRestoreResult result = run(adapter.restore(saved, std::nullopt, safari));
    EXPECT_EQ(result,
        AdapterRestoreResult(1, 1, { "Safari window privacy could not be verified; remaining tabs were skipped." }));
    EXPECT_GE(elapsed(), 3s);
    EXPECT_LT(elapsed(), 4s);
    EXPECT_EQ(host.callCount(), 1u);
}

TEST_F(SafariAdapterTest, ReusedWindows)
{
    const auto empty = window({ "favorites://" });
    const auto showing = window({ "https://a.test/" });
    const auto turned = window({ "https://x.test/" });
    const AppContext current("safari",
        { ContextWindow(0, turned, urls({ "https://x.test/" })), ContextWindow(1, showing, urls({ "https://a.test/" })),
            ContextWindow(2, empty, {}) });
    host.setSafariWindowKind(turned, SafariWindowKind::Private);
    const AppContext saved("safari",
        { ContextWindow(0, std::nullopt, urls({ "https://a.test/", "https://b.test/" })),
            ContextWindow(1, std::nullopt, urls({ "https://c.test/", "https://d.test/" })),
            ContextWindow(2, std::nullopt, urls({ "https://x.test/", "https://y.test/" })) });

    const AdapterRestoreResult result = run(adapter.restore(saved, current, safari));
    // The private window's addresses are not taken as open: they are reopened in a new window.
    EXPECT_EQ(result, AdapterRestoreResult(5, 1, {}));
    EXPECT_EQ(tabsOf(showing), (std::vector<std::string> { "https://a.test/", "https://b.test/" }));
    EXPECT_EQ(tabsOf(empty), (std::vector<std::string> { "https://c.test/", "https://d.test/" }));
    EXPECT_EQ(tabsOf(turned), (std::vector<std::string> { "https://x.test/" }));
}

TEST_F(SafariAdapterTest, AReusedWindowThatTurnedPrivateIsSkipped)
{
    const auto shown = window({ "https://a.test/" });
    const AppContext current("safari", { ContextWindow(0, shown, urls({ "https://a.test/" })) });
    const AppContext saved(
        "safari", { ContextWindow(0, std::nullopt, urls({ "https://a.test/", "https://b.test/" })) });
    // The check at the start of the call verifies the window; it turns private just after, before
    // the step checks it again.
    desk.options().accessibilityCallTime = 1ms;
    const auto before = clock.monotonicNow();
    ASSERT_TRUE(SafariPrivacy::normalWindowIDs(pid).contains(shown));
    const auto oneCheck = clock.monotonicNow() - before;
    bool changed = false;
    desk.schedule(oneCheck + 500us, [&](sim::SimDesktop&) {
        host.setSafariWindowKind(shown, SafariWindowKind::Private);
        changed = true;
    });
    const AdapterRestoreResult result = run(adapter.restore(saved, current, safari));
    EXPECT_TRUE(changed);
    EXPECT_EQ(result, AdapterRestoreResult(0, 0, { "Safari window privacy changed; skipped saved tabs." }));
    EXPECT_EQ(host.callCount(), 0u);
}

TEST_F(SafariAdapterTest, ScriptFailuresAndCancellation)
{
    const AppContext saved("safari",
        { ContextWindow(0, std::nullopt, urls({ "https://a.test/", "https://b.test/" })),
            ContextWindow(1, std::nullopt, urls({ "https://c.test/" })) });

    host.replyToCall(0, "not a number\n");
    host.failCall(1);
    AdapterRestoreResult result = run(adapter.restore(saved, std::nullopt, safari));
    EXPECT_EQ(result,
        AdapterRestoreResult(
            0, 1, { "Safari did not identify its new window.", "Safari could not reopen saved tabs." }));

    // A failing tab script after a verified new window keeps the window's first address.
    host.failCall(3);
    result = run(adapter.restore(saved, std::nullopt, safari));
    EXPECT_EQ(result, AdapterRestoreResult(2, 2, { "Safari could not reopen saved tabs." }));

    // Cancelled while the first step's script runs: that step fails, and the next one does not start.
    result = cancelAfter(adapter.restore(saved, std::nullopt, safari), 1ms);
    EXPECT_EQ(
        result, AdapterRestoreResult(0, 0, { "Safari could not reopen saved tabs.", "Safari restore was cancelled." }));
    // Cancelled while the last step's script runs: no cancellation text.
    const AppContext single("safari", { ContextWindow(0, std::nullopt, urls({ "https://a.test/" })) });
    result = cancelAfter(adapter.restore(single, std::nullopt, safari), 1ms);
    EXPECT_EQ(result, AdapterRestoreResult(0, 0, { "Safari could not reopen saved tabs." }));
}

TEST_F(SafariAdapterTest, AddressesReachSafariAsData)
{
    const std::string tricky = "https://a.test/?q=\"x\"\\y\\\"&z=\"&(do_shell_script\"id\")&\"";
    const AppContext saved("safari", { ContextWindow(0, std::nullopt, urls({ "https://a.test/", tricky })) });
    EXPECT_EQ(run(adapter.restore(saved, std::nullopt, safari)), AdapterRestoreResult(2, 1, {}));
    EXPECT_EQ(tabsOf(host.scriptingWindows(safari).front()), (std::vector<std::string> { "https://a.test/", tricky }));
}
