/*
 * Checks how Accessibility lists an application's windows against a simulated desktop, using the
 * desk, clock and executor that SimTest provides. SetUp gives every test one 1440x900 display with
 * two desktops and one application. The helpers add windows for that application, collect the
 * listed titles, and push a window onto the second desktop. The tests cover trust, which windows
 * are listed and how their attributes are read, the number of calls a listing costs, and the cache
 * across desktop moves, relaunches and quits. They also cover recovering windows from other
 * desktops within a time budget, unresponsive applications and cancellation.
 */
#include "engine/windows/Accessibility.h"

#include "async/Async.h"
#include "platform/PrivateFunctions.h"
#include "platform/SimFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kavelo;
using namespace std::chrono_literals;
using platform::AXError;
using platform::AXUIElement;

namespace {

class AccessibilityTest : public kavelo::testing::SimTest {
protected:
    void SetUp() override
    {
        // desktop(0, 1), the second desktop of this display, is where hide() and the off-screen
        // windows are placed.
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
        pid = desk.addApplication({ .bundleIdentifier = "com.example.Notes", .name = "Notes" }).pid;
    }

    std::uint32_t add(sim::SimDesktop::WindowSetup setup)
    {
        // A pid of 0 means "not given", so windows belong to the application added in SetUp unless
        // a test names another.
        setup.pid = setup.pid ? setup.pid : pid;
        // A default Rect counts as unset; the 800x600 default keeps the window well above the size
        // limit that ReadsStandardWindowsAndDialogsOnly probes.
        if (setup.frame == Rect())
            setup.frame = Rect(100, 100, 800, 600);
        return desk.addWindow(setup).number;
    }

    std::vector<std::optional<std::string>> titles(const std::vector<LiveWindow>& windows)
    {
        std::vector<std::optional<std::string>> out;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            // Every call through this helper also asserts that each window's info.index equals its
            // position in the list, so ordering checks cover indices too.
            EXPECT_EQ(windows[i].info.index, std::int64_t(i));
            out.push_back(windows[i].info.title);
        }
        return out;
    }

    // Replaces the window's spaces outright with the second desktop, so it no longer sits on the
    // current one.
    void hide(std::uint32_t window) { desk.window(window)->spaces = { desk.desktop(0, 1) }; }

    std::int32_t pid = 0;
};

using Titles = std::vector<std::optional<std::string>>;

} // namespace

// Once trust is revoked, even the recovering listing (second argument true) returns nothing, and
// requestTrust must raise the system prompt.
TEST_F(AccessibilityTest, TrustAndTheTrustRequest)
{
    EXPECT_TRUE(Accessibility::isTrusted());
    desk.setTrusted(false);
    EXPECT_FALSE(Accessibility::isTrusted());
    add({ .title = "A" });
    EXPECT_TRUE(Accessibility::windows(pid, true).empty());
    Accessibility::requestTrust();
    EXPECT_TRUE(desk.trustPromptShown());
}

TEST_F(AccessibilityTest, ReadsStandardWindowsAndDialogsOnly)
{
    struct Case {
        const char* title;
        std::optional<std::string> subrole;
        Rect frame;
        bool listed;
    };
    // Only AXStandardWindow and AXDialog subroles are listed. A width or height of exactly 1 is
    // excluded while 1.5 by 1.5 is kept, so the size bound is strictly above 1; an infinite width
    // or a NaN origin also drops the window.
    const Case cases[] = {
        { "standard", "AXStandardWindow", Rect(10, 20, 800, 600), true },
        { "dialog", "AXDialog", Rect(10, 20, 400, 200), true },
        { "floating", "AXFloatingWindow", Rect(10, 20, 300, 300), false },
        { "sheet", "AXSheet", Rect(10, 20, 300, 300), false },
        { "none", std::nullopt, Rect(10, 20, 300, 300), false },
        { "one point wide", "AXStandardWindow", Rect(10, 20, 1.0, 300), false },
        { "one point high", "AXStandardWindow", Rect(10, 20, 300, 1.0), false },
        { "just over", "AXStandardWindow", Rect(10, 20, 1.5, 1.5), true },
        { "infinitely wide", "AXStandardWindow", Rect(10, 20, INFINITY, 300), false },
        { "nowhere", "AXStandardWindow", Rect(NAN, 20, 300, 300), false },
    };
    for (const auto& c : cases)
        desk.addWindow({ .pid = pid, .frame = c.frame, .title = c.title, .subrole = c.subrole });
    Titles expected;
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it) { // the newest window is in front
        if (it->listed)
            expected.push_back(it->title);
    }
    EXPECT_EQ(titles(Accessibility::windows(pid, false)), expected);
}

// One window carries every attribute: the title, the standard subrole, a percent-encoded document
// URL parsed with Url::parse, the frame, and both minimized and fullscreen set. It is expected at
// index 0.
TEST_F(AccessibilityTest, ReadsTheWindowsState)
{
    const auto number = add({ .frame = { 15, 30, 640, 480 },
        .title = "Report",
        .document = "file:///Users/me/Report%20A.txt",
        .minimized = true });
    desk.window(number)->fullscreen = true;
    const auto windows = Accessibility::windows(pid, false);
    ASSERT_EQ(windows.size(), 1u);
    const LiveWindow expected { desk.window(number)->element, pid, number,
        LiveWindowInfo("Report", "AXStandardWindow", Url::parse("file:///Users/me/Report%20A.txt"),
            Rect(15, 30, 640, 480), true, true, 0) };
    EXPECT_EQ(windows[0], expected);
    // readWindow takes the index from its third argument, 7 here, not from a position in a list.
    EXPECT_EQ(Accessibility::readWindow(expected.element, pid, 7)->info.index, 7);
}

// Title, document, minimized and fullscreen are optional. An empty title, an unparsable document,
// or a reply of the wrong type gives nullopt or false, and the window stays listed.
TEST_F(AccessibilityTest, OptionalAttributesFallBackWithoutDroppingTheWindow)
{
    const auto emptyTitle = add({ .title = "", .document = "not an address" });
    const auto failing = add({ .title = "T", .document = "file:///a", .minimized = true });
    for (const char* attribute : { "AXTitle", "AXDocument", "AXMinimized", "AXFullScreen" })
        desk.answerWrongType(failing, attribute);
    const auto windows = Accessibility::windows(pid, false);
    ASSERT_EQ(windows.size(), 2u);
    for (const auto& window : windows) {
        EXPECT_EQ(window.info.title, std::nullopt);
        EXPECT_EQ(window.info.documentURL, std::nullopt);
        EXPECT_FALSE(window.info.isMinimized);
        EXPECT_FALSE(window.info.isFullscreen);
    }
    (void)emptyTitle;

    // Subrole, position and size are required: a failing or wrong-typed reply for any of them
    // drops the window, so the count stays at the two windows above. Each broken window is closed
    // before the next attribute is tried.
    for (const char* attribute : { "AXSubrole", "AXPosition", "AXSize" }) {
        const auto broken = add({ .title = attribute });
        desk.failAttribute(broken, attribute, AXError::CannotComplete);
        EXPECT_EQ(Accessibility::windows(pid, false).size(), 2u) << attribute;
        desk.answerWrongType(broken, attribute);
        EXPECT_EQ(Accessibility::windows(pid, false).size(), 2u) << attribute;
        desk.closeWindow(broken);
    }
}

// Four windows cost 1 + 7 * 4 = 29 attribute reads (the window list, then seven per window) and
// one private window-number call each. Without recovery, neither the window list nor any remote
// token is queried.
TEST_F(AccessibilityTest, ListingCostsCallsInProportionToTheWindows)
{
    for (int i = 0; i < 4; ++i)
        add({ .title = "W" + std::to_string(i) });
    desk.resetCounters();
    ASSERT_EQ(Accessibility::windows(pid, false).size(), 4u);
    EXPECT_EQ(desk.counters().attributeReads, 1 + 7 * 4);
    EXPECT_EQ(desk.counters().privateCallsOf("_AXUIElementGetWindow"), 4);
    EXPECT_EQ(desk.counters().windowListQueries, 0);
    EXPECT_EQ(desk.counters().remoteTokenProbes, 0);

    // The second listing reads each window once although the cache holds it too.
    desk.resetCounters();
    ASSERT_EQ(Accessibility::windows(pid, false).size(), 4u);
    EXPECT_EQ(desk.counters().attributeReads, 1 + 7 * 4);
}

// A window pushed to the other desktop is still returned from the cache in its earlier place,
// Second before First, without querying the window server's list.
TEST_F(AccessibilityTest, CacheKeepsWindowsThatMovedToAnotherDesktop)
{
    const auto first = add({ .title = "First" });
    add({ .title = "Second" });
    EXPECT_EQ(titles(Accessibility::windows(pid, false)), (Titles { "Second", "First" }));

    hide(first);
    desk.resetCounters();
    EXPECT_EQ(titles(Accessibility::windows(pid, false)), (Titles { "Second", "First" }));
    EXPECT_EQ(desk.counters().windowListQueries, 0);

    // A window raised in the application's own list keeps its position there, listed once.
    add({ .title = "Third" });
    EXPECT_EQ(titles(Accessibility::windows(pid, false)), (Titles { "Third", "Second", "First" }));

    // A closed window drops out of the cache.
    desk.closeWindow(first);
    EXPECT_EQ(titles(Accessibility::windows(pid, false)), (Titles { "Third", "Second" }));
}

// The cache key includes the launch date as well as the pid, so moving the launch date 5 s ahead
// makes the cached window a stranger.
TEST_F(AccessibilityTest, RelaunchedApplicationDoesNotReuseOldElements)
{
    const auto number = add({ .title = "Old" });
    Accessibility::windows(pid, false);
    hide(number);
    // Same process identifier, new launch date: the old window (still present in the model here)
    // must not come back through the cache.
    desk.application(pid)->launchDate = Timestamp::now() + 5s;
    EXPECT_TRUE(Accessibility::windows(pid, false).empty());
}

TEST_F(AccessibilityTest, QuitApplicationsLeaveTheCacheAtTheNextListing)
{
    // Without a launch date, the relaunch under the same pid cannot be told apart by date, so only
    // the pruning done by the listing of another application keeps the stale element out.
    const auto other = desk.addApplication({ .name = "Other", .withoutLaunchDate = true }).pid;
    const auto stale = desk.addWindow({ .pid = other, .frame = { 0, 0, 500, 500 }, .title = "Stale" }).element;
    Accessibility::windows(other, false);
    desk.quitApplication(other);
    Accessibility::windows(pid, false); // prunes
    desk.addApplication({ .pid = other, .name = "Other again", .withoutLaunchDate = true });
    desk.resetCounters();
    EXPECT_TRUE(Accessibility::windows(other, false).empty());
    EXPECT_EQ(desk.counters().attributeReads, 1); // "AXWindows" only: the stale element is not read
    (void)stale;

    // A terminated application still listed is pruned too.
    const auto ending = desk.addApplication({ .name = "Ending" }).pid;
    desk.addWindow({ .pid = ending, .frame = { 0, 0, 500, 500 } });
    Accessibility::windows(ending, false);
    desk.markTerminated(ending);
    Accessibility::windows(pid, false);
    desk.application(ending)->isTerminated = false;
    desk.resetCounters();
    Accessibility::windows(ending, false);
    EXPECT_EQ(desk.counters().attributeReads, 1 + 7); // the listed window only
}

// Forcing every window number to 42 makes the two windows collide; only the frontmost, B,
// survives.
TEST_F(AccessibilityTest, WindowsWithTheSameWindowNumberAreListedOnce)
{
    add({ .title = "A" });
    add({ .title = "B" });
    // Registering under the HIServices path replaces the simulated private function for the rest
    // of this test.
    desk.registerSymbol(sim::hiServicesPath, "_AXUIElementGetWindow",
        std::function<AXError(AXUIElement, std::uint32_t*)>([](AXUIElement, std::uint32_t* out) {
            *out = 42;
            return AXError::Success;
        }));
    EXPECT_EQ(titles(Accessibility::windows(pid, false)), (Titles { "B" }));
}

// Without recovery, only the window on the current desktop is listed. The window on the other
// desktop and the fullscreen one are added only by the recovering listing, which makes one
// window-list query; the layer-3 panel is never recovered.
TEST_F(AccessibilityTest, RecoversWindowsOnOtherDesktops)
{
    add({ .title = "Here" });
    add({ .title = "There", .space = desk.desktop(0, 1) });
    add({ .title = "Full", .fullscreen = true });
    add({ .title = "Panel", .space = desk.desktop(0, 1), .layer = 3 });

    desk.resetCounters();
    EXPECT_EQ(titles(Accessibility::windows(pid, false)), (Titles { "Here" }));
    EXPECT_EQ(desk.counters().windowListQueries, 0);
    EXPECT_EQ(desk.counters().remoteTokenProbes, 0);

    desk.resetCounters();
    const auto windows = Accessibility::windows(pid, true);
    EXPECT_EQ(titles(windows), (Titles { "Here", "There", "Full" })); // in the order found
    EXPECT_EQ(desk.counters().windowListQueries, 1);
    // Element identifiers 1 to 3 hold the three windows: probing stops once both are found.
    EXPECT_EQ(desk.counters().remoteTokenProbes, 4);
    EXPECT_TRUE(windows[2].info.isFullscreen);
    // The recovered fullscreen window's element is expected to carry a 1 s messaging timeout.
    EXPECT_FLOAT_EQ(desk.messagingTimeout(windows[2].element), 1.0f);

    // Without trust, nothing is recovered.
    desk.setTrusted(false);
    EXPECT_TRUE(Accessibility::windows(pid, true).empty());
}

// At 1 ms per simulated call, the search toward element 5000 gives up after between 250 and 300 ms
// with fewer than 300 probes, so Far is never found.
TEST_F(AccessibilityTest, RecoveryStaysWithinItsBudget)
{
    desk.options().accessibilityCallTime = 1ms;
    add({ .title = "Here" });
    add({ .title = "Far", .space = desk.desktop(0, 1), .elementID = 5000 });
    const auto before = clock.monotonicNow();
    desk.resetCounters();
    EXPECT_EQ(titles(Accessibility::windows(pid, true)), (Titles { "Here" }));
    const auto spent = clock.monotonicNow() - before;
    EXPECT_LT(spent, 300ms);
    EXPECT_GE(spent, 250ms);
    EXPECT_LT(desk.counters().remoteTokenProbes, 300);
}

// The simulated application never answers, so the listing comes back empty after exactly 1 s of
// simulated time.
TEST_F(AccessibilityTest, UnresponsiveApplicationGivesAnEmptyListWithinItsTimeOut)
{
    add({ .title = "A" });
    desk.setResponsive(pid, false);
    EXPECT_TRUE(Accessibility::windows(pid, false).empty());
    EXPECT_EQ(elapsed(), 1s);
}

TEST_F(AccessibilityTest, RecoveredWindowAlreadyListedIsNotAddedTwice)
{
    add({ .title = "Here" });
    const auto flaky = add({ .title = "Flaky" });
    // The window number of "Flaky" cannot be read during the first pass, so the window server's
    // list reports it as hidden and the search finds its element again.
    int failures = 1;
    auto& d = desk;
    desk.registerSymbol(sim::hiServicesPath, "_AXUIElementGetWindow",
        std::function<AXError(AXUIElement, std::uint32_t*)>(
            [&d, &failures, flaky](AXUIElement element, std::uint32_t* out) {
                for (const auto* w : d.windowsInOrder()) {
                    if (w->element != element)
                        continue;
                    // The post-decrement makes only the first lookup of Flaky fail; later lookups
                    // of it succeed.
                    if (w->number == flaky && failures-- > 0)
                        return AXError::CannotComplete;
                    *out = w->number;
                    return AXError::Success;
                }
                // An element the model no longer holds gets a plain Failure.
                return AXError::Failure;
            }));
    const auto windows = Accessibility::windows(pid, true);
    // Flaky is listed once even though both the first pass and the recovery search find it; three
    // probes reach it.
    EXPECT_EQ(titles(windows), (Titles { "Flaky", "Here" }));
    EXPECT_EQ(desk.counters().remoteTokenProbes, 3);
}

// Cancelling before the task runs still returns the window on the current desktop but skips
// recovery entirely: no remote token is probed.
TEST_F(AccessibilityTest, CancelledTaskRecoversNothing)
{
    add({ .title = "Here" });
    add({ .title = "There", .space = desk.desktop(0, 1) });
    auto listing = [this]() -> async::Task<std::vector<LiveWindow>> { co_return Accessibility::windows(pid, true); };
    auto handle = async::spawn(executor, listing());
    handle.cancel();
    executor.runUntilIdle();
    EXPECT_EQ(titles(handle.result()), (Titles { "Here" }));
    EXPECT_EQ(desk.counters().remoteTokenProbes, 0);
}

TEST_F(AccessibilityTest, CancellationDuringTheSearchReturnsWhatWasFound)
{
    desk.options().accessibilityCallTime = 1ms;
    add({ .title = "Here" });
    add({ .title = "Near", .space = desk.desktop(0, 1), .elementID = 3 });
    add({ .title = "Far", .space = desk.desktop(0, 1), .elementID = 200 });
    auto listing = [this]() -> async::Task<std::vector<LiveWindow>> { co_return Accessibility::windows(pid, true); };
    auto handle = async::spawn(executor, listing());
    // The search runs synchronously; the simulation applies the cancellation when the clock has
    // passed 20 ms of probing.
    desk.schedule(20ms, [handle](sim::SimDesktop&) mutable { handle.cancel(); });
    executor.runUntilIdle();
    // At 1 ms a probe, 20 ms of probing reaches element 3 but not 200, so Near is returned with
    // Here and fewer than 40 probes are spent.
    EXPECT_EQ(titles(handle.result()), (Titles { "Here", "Near" }));
    EXPECT_LT(desk.counters().remoteTokenProbes, 40);
}
