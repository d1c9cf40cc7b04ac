/*
 * Drives FullscreenTransition::apply with scripted readings and a request callback that records
 * its timing, then drives Accessibility::transitionFullscreen against a simulated desktop holding
 * one window. The first fixture feeds readings in a fixed order and logs the elapsed time of each
 * request. Each case can then check the result, the total time and the request times together. The
 * second fixture builds one display with two desktops, one application and one window, and checks
 * the window's full-screen flag, spaces and frame after each transition. Both fixtures set start
 * just before running, and the elapsed() expectations measure from that point.
 */
#include "engine/windows/FullscreenTransition.h"

#include "async/Async.h"
#include "engine/windows/Accessibility.h"
#include "engine/windows/DesktopSpaces.h"
#include "platform/SimFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kavelo;
using namespace std::chrono_literals;
using platform::AXError;

namespace {

// T, F and U keep the case tables short: a full-screen reading, a not-full-screen reading and an
// undetermined one.
constexpr std::optional<bool> T = true;
constexpr std::optional<bool> F = false;
constexpr std::optional<bool> U = std::nullopt;

// Readings given in the order the loop takes them; the last one repeats.
struct Script {
    // Consumed from index next; past the end the last entry is returned again, so { F } reads as F
    // for as long as the loop asks.
    std::vector<std::optional<bool>> readings;
    // Value every request returns; false stands for a request the application refuses.
    bool accepts = true;
    std::size_t next = 0;
    // Elapsed time at each request, stored as nanoseconds so it compares directly with the
    // converted expectations.
    std::vector<std::chrono::nanoseconds> requestedAt;
    std::chrono::milliseconds readCost {}; // how long each reading takes
};

class FullscreenTransitionTest : public kavelo::testing::SimTest {
protected:
    // Runs one transition toward to with the 6 s budget and 1 s spacing between requests that the
    // case names describe, and returns its result.
    bool apply(Script& script, bool to = true)
    {
        FullscreenTransition::Read read = [this, &script] {
            // Advancing the clock inside the read makes slow readings eat into the budget: with
            // 2.5 s per reading, the first request in the last case is logged at 2500 ms, not at
            // 0.
            clock.advance(script.readCost);
            const auto& r = script.readings;
            // next grows on every call and min clamps the index, which is what makes the last
            // reading repeat.
            return r[std::min(script.next++, r.size() - 1)];
        };
        FullscreenTransition::Request request = [this, &script] {
            script.requestedAt.push_back(elapsed());
            return script.accepts;
        };
        start = clock.monotonicNow();
        return executor.run(FullscreenTransition::apply(to, 6s, 1s, read, request));
    }
};

// Runs of equal readings: { { F, 1 }, { T, 2 } } is F, T, T.
std::vector<std::optional<bool>> runs(std::initializer_list<std::pair<std::optional<bool>, int>> parts)
{
    // Expands each (value, count) pair into count copies, keeping the order of the pairs.
    std::vector<std::optional<bool>> out;
    for (const auto& [value, count] : parts)
        out.insert(out.end(), std::size_t(count), value);
    return out;
}

} // namespace

// Each row is a whole scenario: readings, whether requests are accepted, expected result, total
// elapsed time, request times and an optional cost per reading. In the ignored case F repeats
// until the 6 s deadline, yet only three requests are expected, at 0, 1000 and 2000 ms.
TEST_F(FullscreenTransitionTest, RetryLoopOverScriptedReadings)
{
    struct Case {
        const char* name;
        std::vector<std::optional<bool>> readings;
        bool accepts;
        bool expected;
        std::chrono::milliseconds elapsed;
        std::vector<std::chrono::milliseconds> requests;
        std::chrono::milliseconds readCost {};
    };
    // The refused case ends at 0 ms after its single request, with no waiting. In the slow cases
    // each reading costs 2.5 s, so elapsed time runs past the 6 s budget: 10200 ms while a
    // matching run is being finished, and 7700 ms when nothing matches.
    const Case cases[] = {
        { "already there: nothing requested", { T }, true, true, 200ms, {} },
        { "reached after the request", { F, T }, true, true, 200ms, { 0ms } },
        { "flips back: matching restarts, the next request waits for three differing readings and 1 s",
            runs({ { F, 1 }, { T, 2 }, { F, 1 } }), true, false, 6000ms, { 0ms, 1000ms, 2000ms } },
        { "flips back, then reached after the second request", runs({ { F, 1 }, { T, 2 }, { F, 9 }, { T, 1 } }), true,
            true, 1300ms, { 0ms, 1000ms } },
        { "ignored: three requests a second apart, false at the deadline", { F }, true, false, 6000ms,
            { 0ms, 1000ms, 2000ms } },
        { "all undetermined: nothing requested", { U }, true, false, 6000ms, {} },
        { "refused request", { F }, false, false, 0ms, { 0ms } },
        { "an undetermined reading resets the count", { F, T, T, U, T }, true, true, 500ms, { 0ms } },
        { "first known reading is the target: never a request, even when it changes", { U, T, F }, true, false, 6000ms,
            {} },
        { "slow readings: a matching run under way at the deadline is finished", { T }, true, true, 10200ms, {},
            2500ms },
        { "slow readings: one differing past the deadline ends it", { T, T, T, F }, true, false, 10200ms, {}, 2500ms },
        { "slow readings: none matching at the deadline ends it", { F, F, F, U }, true, false, 7700ms, { 2500ms },
            2500ms },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Script per case starts next at 0 with no recorded requests.
        Script script { c.readings, c.accepts, 0, {}, c.readCost };
        EXPECT_EQ(apply(script), c.expected);
        EXPECT_EQ(elapsed(), c.elapsed);
        // Converts the millisecond expectations to nanoseconds so the two vectors compare element
        // by element.
        std::vector<std::chrono::nanoseconds> requests(c.requests.begin(), c.requests.end());
        EXPECT_EQ(script.requestedAt, requests);
    }
}

// Readings stay F and cost nothing, so only the 1 s spacing moves time: requests at 0 and 1000 ms,
// then cancellation at 1500 ms. The result rethrows CancelledError, and no request follows the
// cancel.
TEST_F(FullscreenTransitionTest, CancellationEndsTheLoopWithoutFurtherRequests)
{
    Script script { { F }, true, 0, {} };
    FullscreenTransition::Read read = [&script] { return script.readings.front(); };
    FullscreenTransition::Request request = [this, &script] {
        script.requestedAt.push_back(elapsed());
        return true;
    };
    auto handle = async::spawn(executor, FullscreenTransition::apply(true, 6s, 1s, read, request));
    executor.runFor(1500ms);
    handle.cancel();
    // Draining after cancel must not add time; elapsed() is still expected to be 1500 ms.
    executor.runUntilIdle();
    EXPECT_THROW(handle.result(), async::CancelledError);
    EXPECT_EQ(script.requestedAt, (std::vector<std::chrono::nanoseconds> { 0ms, 1000ms }));
    EXPECT_EQ(elapsed(), 1500ms);
}

namespace {

class FullscreenWindowTest : public kavelo::testing::SimTest {
protected:
    void SetUp() override
    {
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
        pid = desk.addApplication({ .name = "Preview" }).pid;
        number = desk.addWindow({ .pid = pid, .frame = { 100, 100, 800, 600 } }).number;
    }

    sim::SimWindow& window() { return *desk.window(number); }
    // Reads a fresh LiveWindow on every call; the dereference assumes readWindow finds the window.
    LiveWindow live() { return *Accessibility::readWindow(window().element, pid, 0); }
    bool transition(bool to)
    {
        start = clock.monotonicNow();
        return executor.run(Accessibility::transitionFullscreen(live(), to));
    }
    // Type of the window's first space, used to identify the full-screen space.
    int fullscreenSpaceType() { return desk.space(window().spaces.front())->type; }

    std::int32_t pid = 0;
    std::uint32_t number = 0;
};

} // namespace

// One action is expected, the raise. The 1000 ms total is the 100 ms pause after the raise, the
// 700 ms simulated transition and 200 ms for three matching readings. In full screen the window
// holds exactly one space, of type 4, outside DesktopSpaces::current(), and fills the display
// frame. Leaving full screen restores the original desktop and frame.
TEST_F(FullscreenWindowTest, EntersAndLeavesFullScreen)
{
    // Taken before entering full screen so the exit can be checked against the window's original
    // desktop.
    const auto desktop = desk.desktop(0, 0);
    desk.resetCounters();
    EXPECT_TRUE(transition(true));
    // Raise and its pause, then the transition (700 ms) and three matching readings.
    EXPECT_EQ(desk.counters().actions, 1);
    EXPECT_EQ(elapsed(), 100ms + 700ms + 200ms);
    EXPECT_TRUE(window().fullscreen);
    ASSERT_EQ(window().spaces.size(), 1u);
    EXPECT_EQ(fullscreenSpaceType(), 4);
    EXPECT_EQ(window().frame, desk.displayAt(0)->frame);
    for (const auto& d : DesktopSpaces::current())
        EXPECT_NE(d.id, window().spaces.front());

    EXPECT_TRUE(transition(false));
    EXPECT_FALSE(window().fullscreen);
    EXPECT_EQ(window().spaces, std::vector<std::uint64_t> { desktop });
    EXPECT_EQ(window().frame, Rect(100, 100, 800, 600));
}

TEST_F(FullscreenWindowTest, ReadingsWhileTheTransitionRuns)
{
    ASSERT_TRUE(Accessibility::setFullscreen(live(), true));
    const auto reading = [&] { return Accessibility::fullscreenState(live()); };
    EXPECT_EQ(reading(), std::nullopt); // the display animates
    executor.runFor(600ms);
    EXPECT_EQ(reading(), std::nullopt); // the window server does not show it full screen yet
    // At 600 ms the simulated window already reports full screen while the reading is still
    // undetermined, so this flag alone does not settle the reading.
    EXPECT_TRUE(window().fullscreen);
    executor.runFor(200ms);
    EXPECT_EQ(reading(), true);

    // Not full screen by both sources, yet on none of the user desktops.
    window().fullscreen = false;
    window().spaces = {};
    EXPECT_EQ(reading(), std::nullopt);
    // Back on a user desktop, a window that is not full screen reads false.
    window().spaces = { desk.desktop(0, 1) };
    EXPECT_EQ(reading(), false);
}

// Only three matching readings: no action, no attribute write, 200 ms.
TEST_F(FullscreenWindowTest, AlreadyInTheTargetState)
{
    desk.resetCounters();
    EXPECT_TRUE(transition(false));
    EXPECT_EQ(desk.counters().actions, 0);
    EXPECT_EQ(desk.counters().attributeWrites, 0);
    EXPECT_EQ(elapsed(), 200ms);
}

// An application that ignores requests gets three writes and uses the whole 6 s budget after the
// 100 ms pause. A refused write ends the transition after one write, at 100 ms.
TEST_F(FullscreenWindowTest, ApplicationThatIgnoresOrRefusesTheRequest)
{
    window().behaviour.fullscreen.ignoresRequests = true;
    desk.resetCounters();
    EXPECT_FALSE(transition(true));
    EXPECT_EQ(desk.counters().attributeWrites, 3);
    EXPECT_EQ(elapsed(), 100ms + 6000ms);

    window().behaviour.fullscreen.ignoresRequests = false;
    window().behaviour.refusedWrites["AXFullScreen"] = AXError::CannotComplete;
    desk.resetCounters();
    EXPECT_FALSE(transition(true));
    EXPECT_EQ(desk.counters().attributeWrites, 1);
    EXPECT_EQ(elapsed(), 100ms);
}

TEST_F(FullscreenWindowTest, DisplayThatKeepsAnimatingIsNeverJudged)
{
    // Every reading is undetermined: nothing is requested, and the budget runs out.
    desk.setDisplayAnimating(desk.displayAt(0)->number, true);
    desk.resetCounters();
    EXPECT_FALSE(transition(true));
    EXPECT_EQ(desk.counters().attributeWrites, 0);
    EXPECT_FALSE(window().fullscreen);
    EXPECT_EQ(elapsed(), 100ms + 6000ms);

    // The animation ends after the first request: readings resume and the window gets there.
    desk.setDisplayAnimating(desk.displayAt(0)->number, false);
    // With the animation off and a 3 s transition, one write is enough: 100 + 3000 + 200 ms.
    window().behaviour.fullscreen.animation = 3s;
    desk.resetCounters();
    EXPECT_TRUE(transition(true));
    EXPECT_EQ(desk.counters().attributeWrites, 1);
    EXPECT_EQ(elapsed(), 100ms + 3000ms + 200ms);
}

// Each arrangement disables one source the reading otherwise uses: the framework at skyLightPath,
// one of three symbols, or the managed-spaces answer. In every arrangement both directions must
// still succeed in under 1.5 s, with the window's flag following.
TEST_F(FullscreenWindowTest, WithoutTheWindowServerAccessibilityAloneDecides)
{
    const std::function<void(sim::SimDesktop&)> arrangements[] = {
        [](sim::SimDesktop& d) { d.setFrameworkAvailable(sim::skyLightPath, false); },
        [](sim::SimDesktop& d) { d.removeSymbol("SLSCopySpacesForWindows"); },
        [](sim::SimDesktop& d) { d.removeSymbol("SLSSpaceGetType"); },
        [](sim::SimDesktop& d) { d.setManagedSpacesAnswer(sim::ManagedSpacesAnswer::Nothing); },
        [](sim::SimDesktop& d) { d.removeSymbol("_AXUIElementGetWindow"); },
    };
    for (std::size_t i = 0; i < std::size(arrangements); ++i) {
        SCOPED_TRACE(i);
        // A separate desktop that shares the fixture's clock, installed as the platform for this
        // iteration only, so each arrangement starts from a clean scene.
        sim::SimDesktop other { sim::SimDesktop::Options { .clock = &clock } };
        platform::ScopedPlatform installed(other);
        other.addDisplay({ .frame = { 0, 0, 1440, 900 } });
        const auto app = other.addApplication({ .name = "Preview" }).pid;
        auto& w = other.addWindow({ .pid = app, .frame = { 100, 100, 800, 600 } });
        arrangements[i](other);
        const auto window = *Accessibility::readWindow(w.element, app, 0);
        for (const bool to : { true, false }) {
            start = clock.monotonicNow();
            EXPECT_TRUE(executor.run(Accessibility::transitionFullscreen(window, to))) << to;
            EXPECT_LT(elapsed(), 1500ms) << to;
            EXPECT_EQ(w.fullscreen, to);
        }
    }
}

TEST_F(FullscreenWindowTest, CancelledOrClosedWindow)
{
    window().behaviour.fullscreen.ignoresRequests = true;
    auto handle = async::spawn(executor, Accessibility::transitionFullscreen(live(), true));
    // Counters are reset after 1050 ms, so the zero-write check covers only what happens after
    // cancel.
    executor.runFor(1050ms);
    desk.resetCounters();
    handle.cancel();
    executor.runUntilIdle();
    EXPECT_THROW(handle.result(), async::CancelledError);
    EXPECT_EQ(desk.counters().attributeWrites, 0);

    window().behaviour.fullscreen.ignoresRequests = false;
    // A snapshot taken before the window closes; the transition on it fails after the 100 ms pause
    // plus the full 6 s budget.
    const auto before = live();
    desk.closeWindow(number);
    start = clock.monotonicNow();
    EXPECT_FALSE(executor.run(Accessibility::transitionFullscreen(before, true)));
    EXPECT_EQ(elapsed(), 100ms + 6000ms);
}
