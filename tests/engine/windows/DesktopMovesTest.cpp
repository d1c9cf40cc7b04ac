/*
 * Checks DesktopSpaces::move, which puts a window on a given desktop, and the order in which it
 * falls back between methods on a simulated desktop. The methods are an object bridge class run
 * through performWithWMBridgeDelegate, a tag method that sets a compat ID on the target space and
 * assigns the window list to that workspace, and a managed-space move. SetUp builds one display
 * with two desktops and one window, and targets the second desktop; move() runs the coroutine to
 * completion and arrived() checks the result in the model. A table test rebuilds the desktop for
 * each configuration and compares the result, the simulated time spent and the calls made to each
 * method. It also checks that no tag, object instance or pool is left behind.
 */
#include "engine/windows/DesktopSpaces.h"

#include "async/Async.h"
#include "engine/bridge/PrivateSpaceBridge.h"
#include "platform/SimFixture.h"
#include "platform/sim/SimObjectRuntime.h"
#include "platform/sim/SimSpaceMoves.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kavelo;
using namespace std::chrono_literals;
using sim::SimSpaceMoves;

namespace {

class DesktopMovesTest : public kavelo::testing::SimTest {
protected:
    void SetUp() override
    {
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
        pid = desk.addApplication({ .name = "Notes" }).pid;
        window = desk.addWindow({ .pid = pid, .frame = { 100, 100, 800, 600 } }).number;
        target = desk.desktop(0, 1);
    }

    // start marks the beginning of the move, so the elapsed-time checks measure only the move.
    bool move(std::chrono::milliseconds timeout = 2s)
    {
        start = clock.monotonicNow();
        return executor.run(DesktopSpaces::move(window, target, timeout));
    }
    // True only when the target is the window's sole space, not merely one of several.
    bool arrived() { return desk.window(window)->spaces == std::vector<std::uint64_t> { target }; }

    std::int32_t pid = 0;
    std::uint32_t window = 0;
    std::uint64_t target = 0;
};

using Arrange = std::function<void(sim::SimDesktop&)>;

// Removing the bridge class from the object runtime forces move onto the older methods.
void withoutBridge(sim::SimDesktop& desk)
{
    desk.objects().removeClass(SimSpaceMoves::bridgeClassName);
}

} // namespace

TEST_F(DesktopMovesTest, MethodsByConfiguration)
{
    struct Case {
        const char* name;
        Arrange arrange;
        platform::OperatingSystemVersion os;
        std::chrono::milliseconds timeout;
        bool expected;
        std::chrono::milliseconds elapsed;
        // compatCalls is 2 whenever the tag method runs, because the tag is written on the target
        // and then cleared. bridgeRuns counts messages sent to the bridge instance.
        int bridgeRuns, compatCalls, workspaceCalls, managedCalls;
    };
    // The cases show the tag method in use on 14.5 and later, and the managed-space move on 14.4.
    const platform::OperatingSystemVersion v15 { 15, 0, 0 }, v14_5 { 14, 5, 0 }, v14_4 { 14, 4, 0 };
    // Arrivals show up only at 100 ms checks: a 250 ms bridge delay reads as 300 ms and a 450 ms
    // managed delay as 500 ms. A method that never moves the window costs the full 2 s time-out
    // before the next is tried, so two such methods give 4000 ms and false.
    const Case cases[] = {
        { "the bridge moves it", [](auto&) {}, v15, 2s, true, 0ms, 1, 0, 0, 0 },
        { "the bridge moves it late", [](auto& d) { d.spaceMoves().options().bridge.delay = 250ms; }, v15, 2s, true,
            300ms, 1, 0, 0, 0 },
        { "no bridge class: the tag method at once", withoutBridge, v15, 2s, true, 0ms, 0, 2, 1, 0 },
        { "bridge instances lack a method",
            [](auto& d) {
                d.objects()
                    .classDefinition(SimSpaceMoves::bridgeClassName)
                    ->selectors.erase("performWithWMBridgeDelegate");
            },
            v15, 2s, true, 0ms, 0, 2, 1, 0 },
        { "bridge initialiser fails", [](auto& d) { d.spaceMoves().options().bridgeInitFails = true; }, v15, 2s, true,
            0ms, 0, 2, 1, 0 },
        { "the bridge runs but nothing moves: a full wait, then the tag method",
            [](auto& d) { d.spaceMoves().options().bridge.arrives = false; }, v15, 2s, true, 2000ms, 1, 2, 1, 0 },
        { "two methods that do nothing: two full waits",
            [](auto& d) {
                d.spaceMoves().options().bridge.arrives = false;
                d.spaceMoves().options().workspace.arrives = false;
            },
            v15, 2s, false, 4000ms, 1, 2, 1, 0 },
        { "macOS 14.5 has the tag method", withoutBridge, v14_5, 2s, true, 0ms, 0, 2, 1, 0 },
        { "macOS 14.4 uses the managed-space move", withoutBridge, v14_4, 2s, true, 0ms, 0, 0, 0, 1 },
        { "managed-space move arrives late",
            [](auto& d) {
                withoutBridge(d);
                d.spaceMoves().options().managed.delay = 450ms;
            },
            v14_4, 2s, true, 500ms, 0, 0, 0, 1 },
        { "workspace assignment fails: false, no older method",
            [](auto& d) {
                withoutBridge(d);
                // A nonzero workspace result, like a refused compat ID, ends the move with false
                // at once, and the managed-space move is not tried after it.
                d.spaceMoves().options().workspace.result = 1000;
            },
            v15, 2s, false, 0ms, 0, 2, 1, 0 },
        { "compat id refused: false",
            [](auto& d) {
                withoutBridge(d);
                d.spaceMoves().options().compatIDResult = 1000;
            },
            v15, 2s, false, 0ms, 0, 2, 1, 0 },
        { "a tag function missing: the managed-space move",
            [](auto& d) {
                withoutBridge(d);
                d.removeSymbol("SLSSetWindowListWorkspace");
            },
            v15, 2s, true, 0ms, 0, 0, 0, 1 },
        { "nothing left to try",
            [](auto& d) {
                withoutBridge(d);
                d.removeSymbol("SLSSpaceSetCompatID");
                d.removeSymbol("SLSMoveWindowsToManagedSpace");
            },
            v15, 2s, false, 0ms, 0, 0, 0, 0 },
        { "no window server", [](auto& d) { d.removeSymbol("SLSMainConnectionID"); }, v15, 2s, false, 0ms, 0, 0, 0, 0 },
        { "time-out 0: one check, one pause",
            [](auto& d) {
                withoutBridge(d);
                d.spaceMoves().options().workspace.delay = 50ms;
            },
            v15, 0s, false, 100ms, 0, 2, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own simulated desktop on the shared clock, with the case's OS
        // version. The ScopedPlatform installs it for this iteration, and the fixture's window and
        // target are overwritten to point into it.
        sim::SimDesktop fresh { sim::SimDesktop::Options { .clock = &clock, .osVersion = c.os } };
        platform::ScopedPlatform installed(fresh);
        fresh.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
        const auto app = fresh.addApplication({ .name = "Notes" }).pid;
        window = fresh.addWindow({ .pid = app, .frame = { 100, 100, 800, 600 } }).number;
        target = fresh.desktop(0, 1);
        c.arrange(fresh);

        start = clock.monotonicNow();
        EXPECT_EQ(executor.run(DesktopSpaces::move(window, target, c.timeout)), c.expected);
        EXPECT_EQ(elapsed(), c.elapsed);
        EXPECT_EQ(fresh.objects().counters().messagesOf("performWithWMBridgeDelegate"), c.bridgeRuns);
        EXPECT_EQ(fresh.counters().privateCallsOf("SLSSpaceSetCompatID"), c.compatCalls);
        EXPECT_EQ(fresh.counters().privateCallsOf("SLSSetWindowListWorkspace"), c.workspaceCalls);
        EXPECT_EQ(fresh.counters().privateCallsOf("SLSMoveWindowsToManagedSpace"), c.managedCalls);
        // The tag never stays on the space, and nothing the bridge made is left.
        EXPECT_EQ(fresh.spaceMoves().compatID(target), 0);
        EXPECT_EQ(fresh.objects().liveInstances(), 0u);
        EXPECT_EQ(fresh.objects().openPools(), 0u);
    }
}

// Even when the workspace assignment fails, the tag is written first and then reset to 0; these
// are the only two writes.
TEST_F(DesktopMovesTest, TagIsSetAndClearedAroundTheAssignment)
{
    withoutBridge(desk);
    desk.spaceMoves().options().workspace.result = 1000;
    EXPECT_FALSE(move());
    const std::vector<std::pair<std::uint64_t, std::int32_t>> writes { { target, DesktopSpaces::moveTag },
        { target, 0 } };
    EXPECT_EQ(desk.spaceMoves().compatIDWrites(), writes);
}

// A window already on the target returns true at once. It costs two private calls and no class
// lookup, so no method is started.
TEST_F(DesktopMovesTest, WindowAlreadyThereCostsNoMove)
{
    desk.window(window)->spaces = { target };
    desk.resetCounters();
    EXPECT_TRUE(move());
    EXPECT_EQ(elapsed(), 0ms);
    EXPECT_EQ(desk.objects().counters().classLookups, 0);
    EXPECT_EQ(desk.counters().privateCalls, 2); // the connection and the window's spaces
}

// The bridge never moves the window, so cancelling at 500 ms ends the wait with false and the tag
// method is not tried. A task cancelled before it starts makes no private call and leaves the
// window where it was.
TEST_F(DesktopMovesTest, CancellationAnswersFalseAndTriesNoFurtherMethod)
{
    desk.spaceMoves().options().bridge.arrives = false;
    auto handle = async::spawn(executor, DesktopSpaces::move(window, target, 2s));
    executor.runFor(500ms);
    handle.cancel();
    executor.runUntilIdle();
    EXPECT_FALSE(handle.result());
    EXPECT_EQ(elapsed(), 500ms);
    EXPECT_EQ(desk.counters().privateCallsOf("SLSSpaceSetCompatID"), 0);

    auto cancelledFirst = async::spawn(executor, DesktopSpaces::move(window, target, 2s));
    cancelledFirst.cancel();
    desk.resetCounters();
    executor.runUntilIdle();
    EXPECT_FALSE(cancelledFirst.result());
    EXPECT_EQ(desk.counters().privateCalls, 0);
    EXPECT_FALSE(arrived());
}

// The second display starts at x = 1440, so the window at x = 100 ends at 1540: it keeps its
// offset from the display's origin and its size.
TEST_F(DesktopMovesTest, MovingToADesktopOfAnotherDisplayKeepsThePlaceOnTheDisplay)
{
    const auto& second = desk.addDisplay({ .frame = { 1440, 0, 1920, 1080 } });
    target = second.spaces.front();
    EXPECT_TRUE(move());
    EXPECT_EQ(desk.window(window)->frame, Rect(1540, 100, 800, 600));
}

// KaveloBridgeMoveWindow returns true once the operation has run, even though the window stayed
// put. It creates and releases exactly one instance inside one autorelease pool.
TEST_F(DesktopMovesTest, BridgeBuildsRunsAndReleasesTheOperation)
{
    desk.spaceMoves().options().bridge.arrives = false;
    EXPECT_TRUE(KaveloBridgeMoveWindow(window, target)); // run, although nothing moved
    EXPECT_FALSE(arrived());
    const auto& counters = desk.objects().counters();
    EXPECT_EQ(counters.instancesCreated, 1);
    EXPECT_EQ(counters.releases, 1);
    EXPECT_EQ(counters.poolPushes, 1);
    EXPECT_EQ(counters.poolPops, 1);

    // What the operation was given: one unsigned 32-bit number object in an array, and the space.
    std::vector<platform::CFValue> given;
    // Replacing receive captures the arguments the instance was initialised with, so the two
    // values handed to the operation can be checked.
    desk.objects().classDefinition(SimSpaceMoves::bridgeClassName)->receive
        = [&](sim::SimObjectRuntime::Instance& self, std::string_view, const std::vector<platform::CFValue>&) {
              given = self.initArguments;
              return true;
          };
    EXPECT_TRUE(KaveloBridgeMoveWindow(window, target));
    ASSERT_EQ(given.size(), 2u);
    ASSERT_EQ(given[0].asArray()->size(), 1u);
    EXPECT_EQ(given[0].asArray()->front().numberKind(), platform::CFValue::NumberKind::Unsigned);
    EXPECT_EQ(given[0].asArray()->front().asUInt32(), window);
    EXPECT_EQ(given[1].asUInt64(), target);

    // Without the bridge class the call returns false, and still leaves no instance or pool open.
    withoutBridge(desk);
    EXPECT_FALSE(KaveloBridgeMoveWindow(window, target));
    EXPECT_EQ(desk.objects().liveInstances(), 0u);
    EXPECT_EQ(desk.objects().openPools(), 0u);
}
