/*
 * Tests awaitable outcomes: OneShot and Event values shared by several awaiters, and
 * ExternalCompletion results handed back from other threads. The tests drive a VirtualExecutor and
 * check what reaches each awaiter: the value, a given error, CancelledError, or a broken promise.
 * They also check that cancellation leaves the other awaiters untouched. Background results must
 * arrive on the executor's thread, by moves only, and virtual time must not advance while such
 * work is outstanding.
 */
#include "AsyncTestSupport.h"
#include "async/Async.h"
#include "async/VirtualExecutor.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kavelo;
using namespace kavelo::async;
using namespace kavelo::async::test;
using namespace std::chrono_literals;

namespace {

} // namespace

TEST(OneShot, ResolvesOnceForEveryAwaiterBeforeOrAfterTheAwait)
{
    VirtualExecutor executor;
    TimedLog log { executor.now(), {} };
    OneShot<std::string> shot;
    auto awaiter = [&](std::string name) -> Task<void> {
        const std::string value = co_await shot;
        log(name + " " + value);
    };
    auto producer = [&]() -> Task<void> {
        co_await sleep(1s);
        // Only the first outcome counts: set returns true once, and later set or fail calls return
        // false and change nothing.
        EXPECT_TRUE(shot.set("ready"));
        EXPECT_FALSE(shot.set("again"));
        EXPECT_FALSE(shot.fail(std::make_exception_ptr(std::runtime_error("late"))));
        log("set");
    };
    // Both awaiters suspend before the producer's sleep ends. They resume in spawn order after the
    // producer logs "set", all at 1000 ms.
    spawn(executor, awaiter("first"));
    spawn(executor, awaiter("second"));
    spawn(executor, producer());
    executor.runUntilIdle();
    spawn(executor, awaiter("after")); // already resolved: no suspension
    executor.runUntilIdle();
    EXPECT_EQ(log.lines, (Lines { "set@1000", "first ready@1000", "second ready@1000", "after ready@1000" }));

    Event failed;
    // An Event failed before it is awaited makes the await rethrow that exception, and
    // executor.run passes it out.
    failed.fail(std::make_exception_ptr(std::runtime_error("refused")));
    auto awaitFailure = [&]() -> Task<void> { co_await failed; };
    EXPECT_THROW(executor.run(awaitFailure()), std::runtime_error);
}

TEST(OneShot, ACancelledAwaiterStopsWaitingAndTheOthersStillGetTheValue)
{
    VirtualExecutor executor;
    OneShot<int> shot;
    auto awaiter = [&]() -> Task<int> { co_return co_await shot; };
    JoinHandle<int> cancelled = spawn(executor, awaiter());
    JoinHandle<int> kept = spawn(executor, awaiter());
    executor.runReady();
    cancelled.cancel();
    // This lets the cancelled awaiter end with CancelledError before the shot is set.
    executor.runReady();
    EXPECT_THROW(cancelled.result(), CancelledError);
    shot.set(5); // must not touch the frame of the cancelled awaiter, which is gone
    executor.runUntilIdle();
    EXPECT_EQ(kept.result(), 5);
}

TEST(OneShot, AWaitIgnoringCancellationLastsUntilTheValueOrErrorArrives)
{
    VirtualExecutor executor;
    OneShot<int> shot;
    Lines seen;
    auto awaiter = [&]() -> Task<int> {
        const int value = co_await shot.ignoringCancellation();
        seen.push_back("got " + std::to_string(value));
        co_await sleep(1s); // the cancellation is still there for the next cancellable wait
        co_return value;
    };
    JoinHandle<int> handle = spawn(executor, awaiter());
    executor.runReady();
    handle.cancel();
    // Ten virtual seconds pass with the task still suspended, because ignoringCancellation keeps
    // it waiting for the outcome.
    executor.runFor(10s);
    EXPECT_FALSE(handle.isDone());
    shot.set(7);
    executor.runUntilIdle();
    EXPECT_EQ(seen, (Lines { "got 7" }));
    // The following sleep sees the pending cancellation, so the value 7 is never returned.
    EXPECT_THROW(handle.result(), CancelledError);

    // Already cancelled and already resolved: the error as it was given, not the cancellation.
    Event failed;
    failed.fail(std::make_exception_ptr(std::runtime_error("refused")));
    auto awaitFailure = [&]() -> Task<void> { co_await failed.ignoringCancellation(); };
    JoinHandle<void> failing = spawn(executor, awaitFailure());
    failing.cancel();
    executor.runUntilIdle();
    EXPECT_THROW(failing.result(), std::runtime_error);
}

// Outside work holds virtual time: the executor waits for the other thread instead of jumping to
// the timer that is pending meanwhile, whatever the real time the other thread takes.
TEST(ExternalCompletion, VirtualTimeWaitsForWorkOnAnotherThread)
{
    VirtualExecutor executor;
    TimedLog log { executor.now(), {} };
    const std::thread::id executorThread = std::this_thread::get_id();
    auto timer = [&]() -> Task<void> {
        co_await sleep(1s);
        log("timer");
    };
    auto background = [&]() -> Task<void> {
        auto work = [] {
            std::this_thread::sleep_for(20ms); // widens the window in which time must not jump
            return std::string("result");
        };
        const std::string value = co_await runOnBackgroundThread(std::move(work));
        log(value);
        // The awaiter resumes on the executor's thread, not on the background thread that produced
        // the value.
        EXPECT_EQ(std::this_thread::get_id(), executorThread);
    };
    spawn(executor, timer());
    spawn(executor, background());
    executor.runUntilIdle();
    // The result is stamped at 0 ms: virtual time stayed put during the 20 ms real sleep instead
    // of jumping to the 1 s timer.
    EXPECT_EQ(log.lines, (Lines { "result@0", "timer@1000" }));
}

// A background result reaches its awaiter by moves alone: a whole library's scan must not be held
// twice at once on its way to the main thread.
TEST(ExternalCompletion, ABackgroundResultIsMovedNeverCopied)
{
    // Counts copy constructions through a shared counter. Copy assignment is deleted, so any
    // copying assignment on the way would not compile.
    struct Counted {
        std::shared_ptr<int> copies;
        explicit Counted(std::shared_ptr<int> c)
            : copies(std::move(c))
        {
        }
        Counted(const Counted& other)
            : copies(other.copies)
        {
            ++*copies;
        }
        Counted(Counted&&) noexcept = default;
        Counted& operator=(const Counted&) = delete;
        Counted& operator=(Counted&&) noexcept = default;
    };
    VirtualExecutor executor;
    auto copies = std::make_shared<int>(0);
    auto task = [copies]() -> Task<Counted> {
        auto work = [copies] { return Counted(copies); };
        co_return co_await runOnBackgroundThread(std::move(work));
    };
    const Counted result = executor.run(task());
    EXPECT_EQ(*result.copies, 0);
}

TEST(ExternalCompletion, ErrorsAndAbandonedWorkReachTheAwaiter)
{
    VirtualExecutor executor;
    auto failing = []() -> Task<int> {
        // The exception thrown on the background thread is rethrown at the co_await.
        auto work = []() -> int { throw std::runtime_error("child could not start"); };
        co_return co_await runOnBackgroundThread(std::move(work));
    };
    EXPECT_THROW(executor.run(failing()), std::runtime_error);

    auto abandoned = []() -> Task<void> {
        ExternalCompletion<int> completion;
        // The detached thread destroys its copy without an outcome, and the local is moved into
        // the await. The test expects the await to end with broken_promise.
        std::thread([completion] { /* drops it without an outcome */ }).detach();
        co_await std::move(completion);
    };
    try {
        executor.run(abandoned());
        FAIL() << "expected a broken promise";
    } catch (const std::future_error& error) {
        EXPECT_EQ(error.code(), std::future_errc::broken_promise);
    }
    // The abandoned work no longer counts as outstanding.
    EXPECT_EQ(executor.outstandingExternalWork(), 0u);
}

TEST(ExternalCompletion, CompletingAfterTheExecutorIsGoneIsHarmless)
{
    std::unique_ptr<ExternalCompletion<int>> completion;
    {
        VirtualExecutor executor;
        completion = std::make_unique<ExternalCompletion<int>>(executor);
        ExternalCompletion<int> copy = *completion;
        auto awaiter = [copy]() -> Task<int> { co_return co_await copy; };
        spawn(executor, awaiter());
        // The awaiter is now suspended, and leaving the block destroys the executor while it still
        // waits.
        executor.runReady();
    }
    // The first complete() returns true even though no executor remains to resume the awaiter. The
    // second returns false because an outcome was already given.
    std::thread([completion = *completion] { EXPECT_TRUE(completion.complete(3)); }).join();
    EXPECT_FALSE(completion->complete(4));
}
