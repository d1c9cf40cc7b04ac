/*
 * Drives Accessibility::setAndWait, set, setMinimized and unminimizeAndWait against a simulated
 * desktop holding one 800 by 600 window of a "Notes" application. Each test checks the three flags
 * returned, the attribute writes the desktop counted and the virtual time spent. The table tests
 * recreate the window before each case, let the case change its behaviour (late, refused, ignored
 * or clamped writes, scheduled closes), then run the task on the fixture's executor. The
 * refused-write cases show the flags read as origin, size and minimized state.
 * WindowMutationResult's derived succeeded() and exact() are checked on their own, and
 * cancellation is checked both mid-wait and before the first step.
 */
#include "engine/windows/Accessibility.h"

#include "async/Async.h"
#include "platform/SimFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace kavelo;
using namespace std::chrono_literals;
using platform::AXError;

namespace {

class WindowMutationTest : public kavelo::testing::SimTest {
protected:
    // One 1440 by 900 display, one application and one window; pid and number are kept so each
    // case can find or replace that window.
    void SetUp() override
    {
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 } });
        pid = desk.addApplication({ .name = "Notes" }).pid;
        number = desk.addWindow({ .pid = pid, .frame = { 100, 100, 800, 600 }, .title = "Draft" }).number;
    }

    // Dereferences the desktop's lookup unchecked; after a close the lookup gives null (the check
    // in the first test relies on that), so call this only while the window exists.
    sim::SimWindow& window() { return *desk.window(number); }
    // Reads the window through its accessibility element, so each call sees what the window shows
    // at that moment; the reading is dereferenced unchecked.
    LiveWindow live() { return *Accessibility::readWindow(window().element, pid, 0); }

    template <class T> T run(async::Task<T> task)
    {
        // Stores the virtual time at which this task starts in start, then runs the task to its
        // end on the fixture's executor.
        start = clock.monotonicNow();
        return executor.run(std::move(task));
    }

    std::int32_t pid = 0;
    std::uint32_t number = 0;
};

// Rect is origin then size: the target moves the window to (300, 200) and resizes it from 800 by
// 600 to 700 by 500.
const Rect target { 300, 200, 700, 500 };

} // namespace

TEST_F(WindowMutationTest, SetAndWaitReportsWhatTheWindowShows)
{
    struct Case {
        const char* name;
        std::function<void(sim::SimDesktop&, sim::SimWindow&)> arrange;
        bool minimized;
        WindowMutationResult expected;
        std::chrono::milliseconds elapsed;
    };
    const auto none = [](sim::SimDesktop&, sim::SimWindow&) {};
    // Times are virtual. The expected times fit readings 100 ms apart with a 3000 ms deadline: a
    // write applied after 250 ms is first seen at the 300 ms reading, and a write never applied
    // runs to 3000 ms. Refused writes end the call with no wait.
    const Case cases[] = {
        { "accepted at once", none, false, { true, true, true }, 0ms },
        { "applied late: the first matching reading ends it", [](auto&, auto& w) { w.behaviour.applyAfter = 250ms; },
            false, { true, true, true }, 300ms },
        { "size clamped by the application",
            [](auto&, auto& w) {
                // 600 by 400 is below the 700 by 500 asked for, so the size flag is false; the
                // origin matches at once, so nothing is waited for.
                w.behaviour.maximumSize = Size { 600, 400 };
            },
            false, { true, false, true }, 0ms },
        { "first position write refused, second accepted",
            [](auto&, auto& w) { w.behaviour.refusedPositionWrites = 1; }, false, { true, true, true }, 0ms },
        { "every position write refused: no wait",
            [](auto&, auto& w) { w.behaviour.refusedWrites["AXPosition"] = AXError::CannotComplete; }, false,
            { false, true, true }, 0ms },
        { "minimized state refused: no wait",
            [](auto&, auto& w) { w.behaviour.refusedWrites["AXMinimized"] = AXError::Failure; }, true,
            { true, true, false }, 0ms },
        { "moves never applied: what the last reading showed, at the deadline",
            [](auto&, auto& w) { w.behaviour.ignoredWrites.insert("AXPosition"); }, false, { false, true, true },
            3000ms },
        { "already within 2.0 pt of the origin",
            [](auto&, auto& w) {
                w.behaviour.ignoredWrites.insert("AXPosition");
                // Each axis is 2 pt off the target (302 against 300, 198 against 200), a distance
                // of about 2.83 pt, so this passing shows the 2.0 pt tolerance is applied per
                // axis.
                w.frame.origin = { 302, 198 };
            },
            false, { true, true, true }, 0ms },
        { "2.5 pt away is not there",
            [](auto&, auto& w) {
                w.behaviour.ignoredWrites.insert("AXPosition");
                // Off by 2.5 pt on x alone, which is beyond the tolerance; moves are ignored, so
                // the origin never changes and the call runs to the deadline with the first flag
                // false.
                w.frame.origin = { 302.5, 200 };
            },
            false, { false, true, true }, 3000ms },
        { "minimized as asked, compared at the origin it reports while minimized", none, true, { true, true, true },
            0ms },
        { "minimized window reporting another origin",
            [](auto&, auto& w) {
                // While minimized the window reports this origin rather than its frame's; it is
                // not the target, so the origin is never seen in place.
                w.behaviour.originWhileMinimized = Point { 700, 880 };
            },
            true, { false, true, true }, 3000ms },
        { "closed while waiting: all false",
            [](auto& desk, auto& w) {
                w.behaviour.ignoredWrites.insert("AXPosition");
                // Closes the window 150 ms into the wait; every flag comes back false, and the
                // expected time is still the full 3000 ms.
                desk.schedule(150ms, [n = w.number](sim::SimDesktop& d) { d.closeWindow(n); });
            },
            false, { false, false, false }, 3000ms },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case: the arrangements change its behaviour and frame, and the
        // previous case may have closed it.
        desk.closeWindow(number);
        number = desk.addWindow({ .pid = pid, .frame = { 100, 100, 800, 600 }, .title = "Draft" }).number;
        c.arrange(desk, window());
        const auto result = run(Accessibility::setAndWait(live(), target, c.minimized));
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(elapsed(), c.elapsed);
        // Skipped when the case closed the window. Otherwise the window ends minimized only if
        // minimizing was asked for and the third flag reports it set.
        if (desk.window(number)) {
            EXPECT_EQ(window().minimized, c.minimized && c.expected.minimizedSet);
        }
    }
}

TEST_F(WindowMutationTest, DerivedFlags)
{
    // A size mismatch still counts as succeeded() but not exact(); a wrong origin fails
    // succeeded().
    EXPECT_TRUE((WindowMutationResult { true, false, true }).succeeded());
    EXPECT_FALSE((WindowMutationResult { true, false, true }).exact());
    EXPECT_FALSE((WindowMutationResult { false, true, true }).succeeded());
    EXPECT_TRUE((WindowMutationResult { true, true, true }).exact());
}

TEST_F(WindowMutationTest, SetWritesInOrderAndNeverWaits)
{
    // An application that does not move a minimized window: it is unminimized first, framed, and
    // minimized again last.
    window().minimized = true;
    window().behaviour.refusesFrameWhileMinimized = true;
    desk.resetCounters();
    const auto result = Accessibility::set(live(), target, true);
    EXPECT_EQ(result, (WindowMutationResult { true, true, true }));
    EXPECT_EQ(window().frame, target);
    EXPECT_TRUE(window().minimized);
    // Unminimize, position, size, position, minimize: five writes, no time spent.
    EXPECT_EQ(desk.counters().attributeWrites, 5);
    EXPECT_EQ(elapsed(), 0ms);
    // Cleared so the refused frame writes below are tested on their own.
    window().behaviour.refusesFrameWhileMinimized = false;

    window().behaviour.refusedWrites["AXPosition"] = AXError::CannotComplete;
    window().behaviour.refusedWrites["AXSize"] = AXError::CannotComplete;
    // Both frame writes refused: origin and size flags false, the minimized flag still true, and
    // set() returns without pausing.
    EXPECT_EQ(Accessibility::set(live(), target, false), (WindowMutationResult { false, false, true }));
    EXPECT_EQ(elapsed(), 0ms);

    // A frame that is not made of numbers is not written; the window is unminimized all the same.
    desk.resetCounters();
    EXPECT_EQ(Accessibility::set(live(), Rect(NAN, 0, 10, 10), false), WindowMutationResult {});
    EXPECT_EQ(desk.counters().attributeWrites, 0);
}

TEST_F(WindowMutationTest, SetMinimizedWritesOnlyWhenNeeded)
{
    desk.resetCounters();
    // The window is not minimized, so asking for that reports true without writing.
    EXPECT_TRUE(Accessibility::setMinimized(live(), false));
    EXPECT_EQ(desk.counters().attributeWrites, 0);
    EXPECT_TRUE(Accessibility::setMinimized(live(), true));
    EXPECT_TRUE(window().minimized);
    window().behaviour.refusedWrites["AXMinimized"] = AXError::CannotComplete;
    // A refused write makes setMinimized return false.
    EXPECT_FALSE(Accessibility::setMinimized(live(), false));
}

TEST_F(WindowMutationTest, UnminimizeAndWaitNeedsThreeReadingsInARow)
{
    struct Case {
        const char* name;
        bool minimized;
        std::function<void(sim::SimDesktop&, sim::SimWindow&)> arrange;
        bool expected;
        std::chrono::milliseconds elapsed;
        int writes;
    };
    const auto none = [](sim::SimDesktop&, sim::SimWindow&) {};
    // Readings are 100 ms apart and three unminimized readings in a row end the wait: an immediate
    // unminimize ends at 200 ms (readings at 0, 100, 200), one applied after 250 ms ends at 500 ms
    // (300, 400, 500). At most one write is made.
    const Case cases[] = {
        { "not minimized: nothing written", false, none, true, 0ms, 0 },
        { "unminimized at once", true, none, true, 200ms, 1 },
        { "unminimized late", true, [](auto&, auto& w) { w.behaviour.applyAfter = 250ms; }, true, 500ms, 1 },
        { "refused", true, [](auto&, auto& w) { w.behaviour.refusedWrites["AXMinimized"] = AXError::Failure; }, false,
            0ms, 1 },
        { "never applied", true, [](auto&, auto& w) { w.behaviour.ignoredWrites.insert("AXMinimized"); }, false, 3000ms,
            1 },
        { "flips back: the count starts again", true,
            [](auto& desk, auto& w) {
                // Unminimized at once but minimized again at 150 ms, so the 200 ms reading breaks
                // the run; after the 450 ms unminimize, readings at 500, 600 and 700 ms make three
                // in a row, ending at 700 ms.
                w.behaviour.reminimizeAfter = 150ms;
                desk.schedule(450ms, [n = w.number](sim::SimDesktop& d) { d.window(n)->minimized = false; });
            },
            true, 700ms, 1 },
        { "closed while waiting", true,
            [](auto& desk, auto& w) { desk.schedule(150ms, [n = w.number](sim::SimDesktop& d) { d.closeWindow(n); }); },
            false, 3000ms, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desk.closeWindow(number);
        number = desk.addWindow({ .pid = pid, .frame = { 100, 100, 800, 600 }, .minimized = c.minimized }).number;
        c.arrange(desk, window());
        const auto before = live();
        // Counters are reset after the setup reading so only the writes made by unminimizeAndWait
        // are counted.
        desk.resetCounters();
        EXPECT_EQ(run(Accessibility::unminimizeAndWait(before)), c.expected);
        EXPECT_EQ(elapsed(), c.elapsed);
        EXPECT_EQ(desk.counters().attributeWrites, c.writes);
    }
}

TEST_F(WindowMutationTest, CancellationDuringAPauseEndsWithACancellationError)
{
    // Both writes are ignored, so either task would wait to the 3000 ms deadline; cancelling at 1
    // s ends both with CancelledError and no further virtual time passes.
    window().behaviour.ignoredWrites = { "AXPosition", "AXMinimized" };
    window().minimized = true;
    const auto before = live();
    auto placing = async::spawn(executor, Accessibility::setAndWait(before, target, true));
    auto unminimizing = async::spawn(executor, Accessibility::unminimizeAndWait(before));
    executor.runFor(1s);
    placing.cancel();
    unminimizing.cancel();
    executor.runUntilIdle();
    EXPECT_EQ(elapsed(), 1s);
    EXPECT_THROW(placing.result(), async::CancelledError);
    EXPECT_THROW(unminimizing.result(), async::CancelledError);

    // Already cancelled: nothing is written.
    auto late = async::spawn(executor, Accessibility::setAndWait(before, target, false));
    // Cancelled before the executor first runs it, so the task throws without writing anything.
    late.cancel();
    desk.resetCounters();
    executor.runUntilIdle();
    EXPECT_THROW(late.result(), async::CancelledError);
    EXPECT_EQ(desk.counters().attributeWrites, 0);
}
