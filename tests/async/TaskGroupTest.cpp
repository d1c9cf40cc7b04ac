/*
 * Checks TaskGroup on a VirtualExecutor, whose virtual clock lets each TimedLog line be compared
 * with an exact millisecond stamp. The first test runs children side by side and expects joinAll
 * to wait even for a child spawned while it is already waiting, and to return the failures in
 * spawn order. The second cancels the task that owns the group and expects every child to see
 * CancelledError while joinAll still returns normally. The last destroys or pre-cancels groups and
 * expects the unfinished children to be cancelled. The describe helpers turn the collected
 * exception_ptrs into strings that can be compared.
 */
#include "AsyncTestSupport.h"
#include "async/Async.h"
#include "async/VirtualExecutor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace kavelo;
using namespace kavelo::async;
using namespace kavelo::async::test;
using namespace std::chrono_literals;

namespace {

// Rethrows the stored exception to sort it: a CancelledError becomes the fixed text "cancelled"
// and any other std::exception becomes its what() text. That handler is listed first, so it wins
// even where CancelledError would also match std::exception. An exception of neither kind
// propagates out of describe.
std::string describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return "cancelled";
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Maps the errors one by one, so the texts keep the order joinAll returned, which is spawn order.
std::vector<std::string> describe(const std::vector<std::exception_ptr>& errors)
{
    std::vector<std::string> texts;
    for (const std::exception_ptr& error : errors)
        texts.push_back(describe(error));
    return texts;
}

} // namespace

TEST(TaskGroup, ChildrenRunSideBySideAndJoinAllCollectsTheirErrorsInSpawnOrder)
{
    VirtualExecutor executor;
    // The log stamps each line with the virtual time elapsed since start, as the expected
    // "name@ms" lines show.
    TimedLog log { executor.now(), {} };
    // Each item logs, sleeps virtual time, logs again and then throws or returns its name, so its
    // arguments fix its timing and outcome.
    auto item = [&](std::string name, std::chrono::milliseconds work, bool fails) -> Task<std::string> {
        log(name + " starts");
        co_await sleep(work);
        log(name + " ends");
        if (fails)
            throw std::runtime_error(name + " failed");
        co_return name;
    };
    auto run = [&]() -> Task<Lines> {
        TaskGroup group;
        // a, b and c all start at 0 and end at 300, 100 and 200, so they finish in a different
        // order from the one they were spawned in; the expected errors still list a before c.
        JoinHandle<std::string> a = group.spawn(item("a", 300ms, true));
        JoinHandle<std::string> b = group.spawn(item("b", 100ms, false));
        JoinHandle<std::string> c = group.spawn(item("c", 200ms, true));
        // At 250ms it spawns "late" with 500ms of work, which ends at 750, so joinAll must not
        // return at 300 when the first three children are done.
        auto late = [&]() -> Task<void> { // a child spawned while joinAll already waits
            co_await sleep(250ms);
            group.spawn(item("late", 500ms, false));
        };
        group.spawn(late());
        const std::vector<std::exception_ptr> errors = co_await group.joinAll();
        log("joined");
        // b's handle still holds its value after the join, and the group reports no children once
        // joinAll has returned.
        EXPECT_EQ(b.result(), "b");
        EXPECT_EQ(group.size(), 0u);
        co_return describe(errors);
    };
    // Only the failing children add errors: "late" and the task that spawned it both succeed, so
    // two texts remain.
    EXPECT_EQ(executor.run(run()), (Lines { "a failed", "c failed" }));
    EXPECT_EQ(log.lines,
        (Lines { "a starts@0", "b starts@0", "c starts@0", "b ends@100", "c ends@200", "late starts@250", "a ends@300",
            "late ends@750", "joined@750" }));
}

TEST(TaskGroup, ForwardsTheCancellationOfItsTaskToEveryChild)
{
    VirtualExecutor executor;
    TimedLog log { executor.now(), {} };
    // The poller loops on 100ms sleeps, so it ends only through cancellation; it logs and
    // rethrows, so the CancelledError reaches joinAll as that child's error.
    auto poller = [&](std::string name) -> Task<void> {
        try {
            for (;;)
                co_await sleep(100ms);
        } catch (const CancelledError&) {
            log(name + " cancelled");
            throw;
        }
    };
    auto run = [&]() -> Task<Lines> {
        TaskGroup group;
        group.spawn(poller("a"));
        group.spawn(poller("b"));
        // Cancelling the owning task reaches the children, and joinAll still collects their errors
        // instead of throwing; isCancelled() afterwards reports "yes".
        const std::vector<std::exception_ptr> errors = co_await group.joinAll(); // not cut short
        log(std::string("joined, cancelled ") + (isCancelled() ? "yes" : "no"));
        co_return describe(errors);
    };
    JoinHandle<Lines> handle = spawn(executor, run());
    // 2050ms falls between the pollers' wakeups at 2000 and 2100, so the cancellation lands while
    // both are asleep.
    auto canceller = [&]() -> Task<void> {
        co_await sleep(2050ms);
        handle.cancel();
    };
    spawn(executor, canceller());
    executor.runUntilIdle();
    EXPECT_EQ(handle.result(), (Lines { "cancelled", "cancelled" }));
    EXPECT_EQ(log.lines, (Lines { "a cancelled@2050", "b cancelled@2050", "joined, cancelled yes@2050" }));
    // Nothing runs after the cancellation, so the virtual clock stops at 2050ms.
    EXPECT_EQ(executor.now() - log.start, 2050ms);
}

TEST(TaskGroup, DestroyingOrCancellingItCancelsTheChildrenStillRunning)
{
    VirtualExecutor executor;
    TimedLog log { executor.now(), {} };
    // The child swallows CancelledError after logging it, so a cancelled child still ends without
    // an error.
    auto child = [&](std::string name, std::chrono::milliseconds work) -> Task<void> {
        try {
            co_await sleep(work);
            log(name + " done");
        } catch (const CancelledError&) {
            log(name + " cancelled");
        }
    };
    auto run = [&]() -> Task<void> {
        {
            TaskGroup group;
            group.spawn(child("quick", 100ms));
            group.spawn(child("slow", 10s));
            // By 500ms "quick" has finished at 100, while "slow" is still inside its 10s sleep.
            co_await sleep(500ms);
        } // the group goes: "slow" is cancelled, nothing waits for it
        // The expected log puts "slow cancelled" after this line, so destroying the group does not
        // run the cancelled child before this task continues.
        log("left the group");
        TaskGroup cancelled;
        // cancelAll on an empty group still marks it: the child spawned next is cancelled at 500
        // without sleeping its 1s.
        cancelled.cancelAll();
        cancelled.spawn(child("spawned into a cancelled group", 1s));
        co_await cancelled.joinAll();
    };
    executor.run(run());
    // run returns with run()'s own outcome; runUntilIdle lets any cancelled children left over log
    // before the lines are checked.
    executor.runUntilIdle();
    EXPECT_EQ(log.lines,
        (Lines { "quick done@100", "left the group@500", "slow cancelled@500",
            "spawned into a cancelled group cancelled@500" }));
    // No virtual time passes after 500ms, which confirms that the 10s and 1s sleeps never
    // completed.
    EXPECT_EQ(executor.now() - log.start, 500ms);

    // A group made outside any task, on an executor.
    {
        // Built with an explicit executor instead of inside a task; runReady starts the child, and
        // leaving the block cancels it while it sleeps, still at 500ms.
        TaskGroup outside(executor);
        outside.spawn(child("outside", 1s));
        executor.runReady();
    }
    executor.runUntilIdle();
    EXPECT_EQ(log.lines.back(), "outside cancelled@500");
}
