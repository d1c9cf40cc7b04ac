#include "AsyncTestSupport.h"
#include "async/Async.h"
#include "async/VirtualExecutor.h"
#include "base/Timestamp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kavelo;
using namespace kavelo::async;
using namespace kavelo::async::test;
using namespace std::chrono_literals;

namespace {

// Ticks of a poll loop, read through plain functions as engine code would.
bool deadlinePassed(MonotonicTime deadline)
{
    return async::now() >= deadline;
}

Task<int> pollFor(std::chrono::nanoseconds timeout, Event ready)
{
    const MonotonicTime deadline = async::now() + timeout;
    int polls = 0;
    while (!deadlinePassed(deadline)) {
        ++polls;
        if (ready.isResolved())
            co_return polls;
        co_await sleep(100ms);
    }
    co_return polls;
}

} // namespace

TEST(Scheduling, TasksInterleaveAtTheirWaitsInAFixedOrder)
{
    VirtualExecutor executor;
    TimedLog log { executor.now(), {} };
    auto a = [&]() -> Task<void> {
        log("a0");
        co_await sleep(100ms);
        log("a1");
        co_await yield();
        log("a2");
        co_await sleep(200ms);
        log("a3");
    };
    auto b = [&]() -> Task<void> {
        log("b0");
        co_await yield();
        log("b1");
        co_await sleep(100ms);
        log("b2");
        co_await sleep(200ms);
        log("b3");
    };
    auto c = [&]() -> Task<void> {
        log("c0");
        co_await sleep(300ms);
        log("c1");
    };
    spawn(executor, a());
    spawn(executor, b());
    spawn(executor, c());
    executor.runUntilIdle();
    // Timers due at one instant fire in the order they were set: at 300 ms c's (set at 0) comes
    // before b's and a's (set at 100 ms, b first).
    EXPECT_EQ(log.lines,
        (Lines { "a0@0", "b0@0", "c0@0", "b1@0", "a1@100", "b2@100", "a2@100", "c1@300", "b3@300", "a3@300" }));
}

TEST(Scheduling, APollLoopEndsAtExactlyItsDeadlineInVirtualTime)
{
    VirtualExecutor executor;
    const MonotonicTime start = executor.now();
    const Timestamp wallStart = Timestamp::now();

    EXPECT_EQ(executor.run(pollFor(15s, Event {})), 150);
    EXPECT_EQ(executor.now() - start, 15s);
    EXPECT_EQ(Timestamp::now() - wallStart, 15s); // the virtual clock is the process clock

    // A condition met at 2.35 s is seen by the poll at 2.4 s.
    Event ready;
    auto makeReady = [&]() -> Task<void> {
        co_await sleep(2350ms);
        ready.set();
    };
    spawn(executor, makeReady());
    const MonotonicTime second = executor.now();
    EXPECT_EQ(executor.run(pollFor(15s, ready)), 25);
    EXPECT_EQ(executor.now() - second, 2400ms);
}

TEST(Scheduling, RunForStopsAtItsEndAndLeavesLaterTimers)
{
    VirtualExecutor executor;
    TimedLog log { executor.now(), {} };
    auto ticker = [&]() -> Task<void> {
        for (int i = 0; i < 3; ++i) {
            co_await sleep(1s);
            log("tick");
        }
    };
    spawn(executor, ticker());
    executor.runFor(1500ms);
    EXPECT_EQ(log.lines, (Lines { "tick@1000" }));
    EXPECT_EQ(executor.now() - log.start, 1500ms);
    EXPECT_EQ(executor.pendingTimers(), 1u);
    executor.runFor(500ms); // a timer due exactly at the end runs
    EXPECT_EQ(log.lines, (Lines { "tick@1000", "tick@2000" }));
    executor.runUntilIdle();
    EXPECT_EQ(executor.now() - log.start, 3s);
}

TEST(Scheduling, RunReportsADeadlockInsteadOfHanging)
{
    VirtualExecutor executor;
    auto waitForever = [](Event never) -> Task<int> {
        co_await never;
        co_return 1;
    };
    EXPECT_THROW(executor.run(waitForever(Event {})), std::logic_error);
}

TEST(Scheduling, AmbientAccessOutsideATask)
{
    VirtualExecutor executor;
    EXPECT_FALSE(inTask());
    EXPECT_FALSE(isCancelled());
    EXPECT_NO_THROW(checkCancellation());
    EXPECT_THROW(currentExecutor(), std::logic_error);
    EXPECT_THROW(onCancel([] {}), std::logic_error);
    EXPECT_EQ(async::now(), executor.now()); // the process clock, which the executor installed

    auto inside = [&]() -> Task<bool> { co_return inTask() && &currentExecutor() == &executor; };
    EXPECT_TRUE(executor.run(inside()));
}
