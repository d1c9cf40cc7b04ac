/*
 * Exercises Task and JoinHandle on a VirtualExecutor: values and exceptions passing up chains of
 * awaited tasks, deep recursion and long synchronous loops that must not grow the stack, the
 * laziness of a Task and the destruction of its frame, and how the handle of a spawned task gives
 * out its result, its error and its completion. The coroutines in the anonymous namespace are
 * small building blocks that the tests combine.
 */
#include "AsyncTestSupport.h"
#include "async/Async.h"
#include "async/VirtualExecutor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace kavelo::async;
using namespace kavelo::async::test;
using namespace std::chrono_literals;

namespace {

Task<int> answer()
{
    co_return 42;
}

// Takes the inner task by value and awaits it once it has been moved out, so ownership of the
// inner frame passes to this coroutine.
Task<int> twice(Task<int> inner)
{
    const int value = co_await std::move(inner);
    co_return value * 2;
}

// Suspends for the virtual delay and then throws, so the error leaves a task that has really
// suspended rather than one that finished at once.
Task<void> failAfter(std::chrono::milliseconds delay, std::string message)
{
    co_await sleep(delay);
    throw std::runtime_error(message);
}

// Does not catch anything, so the error from failAfter passes through this frame to whoever awaits
// it.
Task<int> passOn()
{
    co_await failAfter(10ms, "deep");
    co_return 0; // not reached
}

// Catches the error two frames above where it was thrown, which proves that awaiting a failed task
// rethrows in the awaiter.
Task<std::string> recover()
{
    try {
        co_await passOn();
    } catch (const std::runtime_error& error) {
        co_return std::string("caught ") + error.what();
    }
    co_return "nothing";
}

// Builds a chain of n nested awaited frames; depth(100'000) must return 100'000 without exhausting
// the native stack.
Task<long> depth(long n)
{
    if (n == 0)
        co_return 0;
    const long below = co_await depth(n - 1);
    co_return below + 1;
}

// answer() completes without suspending, so each loop iteration awaits an already finished task;
// 300'000 × 42 = 12'600'000.
Task<long> manySynchronousAwaits(long count)
{
    long sum = 0;
    for (long i = 0; i < count; ++i)
        sum += co_await answer();
    co_return sum;
}

// The Tracker parameter is stored in the coroutine frame, so Tracker::live shows whether that
// frame still exists.
Task<void> holdTracker(Tracker)
{
    co_return;
}

} // namespace

TEST(Task, ValuesAndErrorsReachTheAwaiterThroughAChain)
{
    VirtualExecutor executor;
    // answer() gives 42 and twice doubles it to 84.
    EXPECT_EQ(executor.run(twice(answer())), 84);

    try {
        executor.run(passOn());
        FAIL() << "expected the error of the innermost task";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "deep");
    }
    EXPECT_EQ(executor.run(recover()), "caught deep");
}

TEST(Task, DeepChainsAndLongLoopsDoNotGrowTheStack)
{
    VirtualExecutor executor;
    EXPECT_EQ(executor.run(depth(100'000)), 100'000);
    // 300'000 awaits of 42 each sum to 12'600'000.
    EXPECT_EQ(executor.run(manySynchronousAwaits(300'000)), 12'600'000);
}

TEST(Task, IsLazyAndDestroyingItDestroysItsFrame)
{
    VirtualExecutor executor;
    {
        Task<void> task = holdTracker(Tracker {});
        EXPECT_EQ(Tracker::live, 1); // the parameter sits in the frame; the body has not run
    }
    EXPECT_EQ(Tracker::live, 0);
    // A default-constructed Task holds no coroutine, and running it throws std::logic_error.
    EXPECT_THROW(executor.run(Task<int> {}), std::logic_error);
}

TEST(JoinHandle, GivesTheResultOrTheErrorToAwaitersAndSynchronousReaders)
{
    VirtualExecutor executor;
    JoinHandle<int> value = spawn(executor, twice(answer()));
    JoinHandle<void> failure = spawn(executor, failAfter(100ms, "late"));
    // Reading the result before the task has finished throws std::logic_error rather than
    // blocking.
    EXPECT_THROW(value.result(), std::logic_error); // not finished yet

    auto awaitBoth = [&]() -> Task<std::string> {
        // The value is ready at once, while awaiting failure resumes at 100ms and rethrows its
        // runtime_error.
        const int got = co_await value;
        try {
            co_await failure;
        } catch (const std::runtime_error& error) {
            co_return std::to_string(got) + " " + error.what();
        }
        co_return "no error";
    };
    EXPECT_EQ(executor.run(awaitBoth()), "84 late");
    EXPECT_EQ(value.result(), 84);
    EXPECT_EQ(value.error(), nullptr);
    EXPECT_THROW(failure.result(), std::runtime_error);
    EXPECT_NE(failure.error(), nullptr);
    // takeResult moves the value out, so a later result() throws std::logic_error just as it did
    // before completion.
    EXPECT_EQ(value.takeResult(), 84);
    EXPECT_THROW(value.result(), std::logic_error); // taken
}

TEST(JoinHandle, CompletionWaitsForTheEndWithoutTakingTheOutcome)
{
    VirtualExecutor executor;
    const auto start = executor.now();
    JoinHandle<void> failure = spawn(executor, failAfter(100ms, "late"));
    auto waiter = [&]() -> Task<bool> {
        co_await failure.completion(); // the task's error is not rethrown here
        co_return failure.isDone();
    };
    EXPECT_TRUE(executor.run(waiter()));
    // The waiter resumes exactly when the failing task ends, after 100ms of virtual time.
    EXPECT_EQ(executor.now() - start, 100ms);
    EXPECT_THROW(failure.result(), std::runtime_error);
}

TEST(JoinHandle, MoveOnlyResultsAreTakenOnce)
{
    VirtualExecutor executor;
    auto make = []() -> Task<std::unique_ptr<int>> { co_return std::make_unique<int>(5); };
    // Passes a move-only value through co_return co_await, so the result must be moved and never
    // copied along the chain.
    auto passOnPointer = [&]() -> Task<std::unique_ptr<int>> { co_return co_await make(); };
    JoinHandle<std::unique_ptr<int>> handle = spawn(executor, passOnPointer());
    executor.runUntilIdle();
    // result() reads without taking; takeResult moves the pointer out once, and a second take
    // throws.
    EXPECT_EQ(*handle.result(), 5);
    EXPECT_EQ(*handle.takeResult(), 5);
    EXPECT_THROW(handle.takeResult(), std::logic_error);
}

TEST(JoinHandle, DroppingEveryHandleLeavesTheTaskRunning)
{
    VirtualExecutor executor;
    const auto start = executor.now();
    bool finished = false;
    auto detached = [&]() -> Task<void> {
        co_await sleep(5s);
        finished = true;
    };
    // The returned handle is discarded at once, yet the task still sleeps its 5s and sets
    // finished.
    spawn(executor, detached());
    executor.runUntilIdle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(executor.now() - start, 5s);
}
