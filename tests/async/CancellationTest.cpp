/*
 * Tests how cancelling a task through its JoinHandle ends its waits. They run on a
 * VirtualExecutor, where timers move only virtual time, so results are checked by value rather
 * than by real delays. Each test spawns a waiting task, cancels it from another task or thread,
 * and drives the executor with runReady, runFor or runUntilIdle. It then checks the handle's
 * result, the log of what ran, and that no timer or outside work is left. Helper coroutines each
 * suspend on one kind of wait, and a table lets one loop check them all.
 */
#include "AsyncTestSupport.h"
#include "async/Async.h"
#include "async/VirtualExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace kavelo;
using namespace kavelo::async;
using namespace kavelo::async::test;
using namespace std::chrono_literals;

namespace {

// Ten seconds is long enough that, in the table test, the wait can end before the clock moves only
// through cancellation.
Task<void> sleepLong()
{
    co_await sleep(10s);
}

// The sleep is inside a nested task, so the cancellation has to reach the awaited Task's own wait,
// not just this frame.
Task<void> awaitSubTask()
{
    co_await sleepLong();
}

// Nobody sets the default-constructed events passed in here, so only cancellation ends this wait.
Task<void> awaitEvent(Event event)
{
    co_await event;
}

// The spawned task waits forever, so the co_await on its handle can end only through this task's
// own cancellation.
Task<void> awaitJoinHandle()
{
    JoinHandle<void> other = spawn(awaitEvent(Event {}));
    co_await other;
}

// This waits through completion() rather than on the handle itself, so both ways of waiting on
// another task are covered.
Task<void> awaitCompletion()
{
    JoinHandle<void> other = spawn(awaitEvent(Event {}));
    co_await other.completion();
}

// The value is discarded; the task only needs to suspend on a one-shot that is never set.
Task<void> awaitOneShot(OneShot<int> shot)
{
    const int value = co_await shot;
    (void)value;
}

// Nobody completes this, so the await ends only by cancellation; the table test then checks that
// no outside work is still counted.
Task<void> awaitExternalCompletion()
{
    ExternalCompletion<int> completion;
    co_await completion;
}

Task<void> awaitBackgroundThread(std::shared_future<void> gate)
{
    // The work blocks until the gate is set, and the canceller sets it only after cancel(). The
    // task is therefore still waiting on the background thread when the cancellation arrives.
    auto work = [gate] { gate.wait(); };
    co_await runOnBackgroundThread(std::move(work));
}

Task<void> yieldAndCheck()
{
    // yield() does not throw on cancellation, so the checkCancellation after each yield is this
    // loop's only exit.
    for (;;) {
        co_await yield();
        checkCancellation();
    }
}

Task<void> joinChildren()
{
    TaskGroup group;
    group.spawn(sleepLong());
    group.spawn(awaitEvent(Event {}));
    // The children are expected to end cancelled together with this task. joinAll returns their
    // errors instead of throwing, so the checkCancellation below is what ends this task with
    // CancelledError.
    const std::vector<std::exception_ptr> errors = co_await group.joinAll();
    EXPECT_EQ(errors.size(), 2u);
    for (const std::exception_ptr& error : errors)
        EXPECT_THROW(std::rethrow_exception(error), CancelledError);
    checkCancellation();
}

// One table row: a label for SCOPED_TRACE and a factory for the waiting task; only the
// background-thread case uses the gate.
struct WaitCase {
    const char* name;
    std::function<Task<void>(std::shared_future<void> gate)> start;
};

} // namespace

// Each kind of wait, cancelled by another task while it waits, ends with CancelledError at that
// instant; afterwards nothing of it is left: no timer moves the clock, no outside work remains.
TEST(Cancellation, EndsEveryKindOfWaitAtOnce)
{
    const WaitCase cases[] = {
        { "sleep", [](auto) { return sleepLong(); } },
        { "awaiting a task", [](auto) { return awaitSubTask(); } },
        { "awaiting a join handle", [](auto) { return awaitJoinHandle(); } },
        { "awaiting a task's completion", [](auto) { return awaitCompletion(); } },
        { "event", [](auto) { return awaitEvent(Event {}); } },
        { "one-shot", [](auto) { return awaitOneShot(OneShot<int> {}); } },
        { "external completion", [](auto) { return awaitExternalCompletion(); } },
        { "background thread", [](auto gate) { return awaitBackgroundThread(gate); } },
        { "yield and check", [](auto) { return yieldAndCheck(); } },
        { "task group children", [](auto) { return joinChildren(); } },
    };
    for (const WaitCase& waitCase : cases) {
        SCOPED_TRACE(waitCase.name);
        VirtualExecutor executor;
        const MonotonicTime start = executor.now();
        std::promise<void> gate;
        // Each iteration has its own gate, so each case's background work is released by its own
        // canceller.
        JoinHandle<void> waiter = spawn(executor, waitCase.start(gate.get_future().share()));
        auto canceller = [&]() -> Task<void> {
            // The two yields let the waiter reach its wait before cancel() is called, so the
            // cancellation hits a suspended task rather than one not yet started.
            co_await yield();
            co_await yield();
            waiter.cancel();
            gate.set_value(); // lets the background work end, after the cancellation
        };
        spawn(executor, canceller());
        // If a cancelled sleep left its timer behind, runUntilIdle would advance virtual time to
        // it; the now() check below would catch that.
        executor.runUntilIdle();
        ASSERT_TRUE(waiter.isDone());
        EXPECT_THROW(waiter.result(), CancelledError);
        EXPECT_EQ(executor.now(), start);
        EXPECT_EQ(executor.pendingTimers(), 0u);
        EXPECT_EQ(executor.outstandingExternalWork(), 0u);
    }
}

TEST(Cancellation, SleepEndsEarlyAtTheMomentOfCancellation)
{
    VirtualExecutor executor;
    TimedLog log { executor.now(), {} };
    auto sleeper = [&]() -> Task<void> {
        try {
            co_await sleep(10s);
            log("slept");
        } catch (const CancelledError& error) {
            // The logged text is CancelledError's what(), stamped at 1500 ms, when the canceller
            // ran.
            log(error.what());
        }
    };
    JoinHandle<void> handle = spawn(executor, sleeper());
    auto canceller = [&]() -> Task<void> {
        co_await sleep(1500ms);
        handle.cancel();
    };
    spawn(executor, canceller());
    executor.runUntilIdle();
    EXPECT_EQ(log.lines, (Lines { "The operation was cancelled.@1500" }));
    EXPECT_EQ(executor.now() - log.start, 1500ms); // the 10 s timer is gone
}

TEST(Cancellation, AnAlreadyCancelledTaskSeesItAtEveryCancellableWaitWithoutWaiting)
{
    VirtualExecutor executor;
    TimedLog log { executor.now(), {} };
    auto body = [&]() -> Task<void> {
        log(isCancelled() ? "cancelled" : "running");
        co_await yield(); // does not throw
        // The task is already cancelled, so the handler runs at once inside onCancel and the
        // registration comes back inactive; the log order shows this.
        CancelRegistration registration = onCancel([&] { log("handler runs inside onCancel"); });
        EXPECT_FALSE(registration.isActive());
        log("after onCancel");
        try {
            co_await sleep(1s);
        } catch (const CancelledError&) {
            log("sleep");
        }
        Event event;
        event.set(); // even a resolved event: the rule is the same for every wait
        try {
            co_await event;
        } catch (const CancelledError&) {
            log("event");
        }
        // This throws, so the task ends here with CancelledError and "not reached" is never
        // logged.
        checkCancellation();
        log("not reached");
    };
    JoinHandle<void> handle = spawn(executor, body());
    handle.cancel(); // before its first step
    executor.runUntilIdle();
    // Every entry is at 0 ms: neither the sleep nor the resolved event suspended the task.
    EXPECT_EQ(log.lines,
        (Lines { "cancelled@0", "handler runs inside onCancel@0", "after onCancel@0", "sleep@0", "event@0" }));
    EXPECT_THROW(handle.result(), CancelledError);
}

TEST(Cancellation, HandlersRunOnceInOrderAndRemovedOnesNeverRun)
{
    VirtualExecutor executor;
    Lines ran;
    auto body = [&]() -> Task<void> {
        CancelRegistration first = onCancel([&] { ran.push_back("first"); });
        CancelRegistration removed = onCancel([&] { ran.push_back("removed"); });
        CancelRegistration second = onCancel([&] { ran.push_back("second"); });
        EXPECT_TRUE(removed.isActive());
        // reset() unregisters the handler, so "removed" never appears.
        removed.reset();
        {
            // This registration is destroyed at the end of the block, which removes it just as
            // reset() would.
            CancelRegistration scoped = onCancel([&] { ran.push_back("scoped"); });
        }
        try {
            co_await sleep(1s);
        } catch (const CancelledError&) {
            ran.push_back("sleep ended");
        }
    };
    JoinHandle<void> handle = spawn(executor, body());
    // runReady runs the body up to its sleep, so every registration exists before cancel() is
    // called.
    executor.runReady();
    handle.cancel();
    // A second cancel() must not run the handlers again; ran still holds each name once.
    handle.cancel();
    EXPECT_EQ(ran, (Lines { "first", "second" })); // synchronously, inside cancel()
    executor.runUntilIdle();
    EXPECT_EQ(ran, (Lines { "first", "second", "sleep ended" }));
}

TEST(Cancellation, SpawnedTasksDoNotInheritItButAHandlerCanForwardIt)
{
    VirtualExecutor executor;
    TimedLog log { executor.now(), {} };
    auto child = [&](std::string name) -> Task<void> {
        try {
            co_await sleep(2s);
            log(name + " finished");
        } catch (const CancelledError&) {
            log(name + " cancelled");
        }
    };
    auto parent = [&]() -> Task<void> {
        // Neither child is cancelled with the parent. "bound" ends at 1000 ms only because the
        // handler below forwards the cancellation, while "free" sleeps on to 2000 ms.
        JoinHandle<void> free = spawn(child("free"));
        JoinHandle<void> bound = spawn(child("bound"));
        // The handler captures the handle by value, so it does not depend on this frame's local.
        CancelRegistration forward = onCancel([bound] { bound.cancel(); });
        co_await sleep(10s);
    };
    JoinHandle<void> handle = spawn(executor, parent());
    auto canceller = [&]() -> Task<void> {
        co_await sleep(1s);
        handle.cancel();
    };
    spawn(executor, canceller());
    executor.runUntilIdle();
    EXPECT_EQ(log.lines, (Lines { "bound cancelled@1000", "free finished@2000" }));
}

TEST(Cancellation, AwaitingAJoinHandleIsCancellableForTheAwaiterOnly)
{
    VirtualExecutor executor;
    auto slow = []() -> Task<int> {
        co_await sleep(10s);
        co_return 7;
    };
    JoinHandle<int> awaited = spawn(executor, slow());
    auto awaiter = [&]() -> Task<int> { co_return co_await awaited; };
    JoinHandle<int> waiting = spawn(executor, awaiter());
    // After one virtual second both tasks are suspended; slow's timer is still due at 10 s.
    executor.runFor(1s);
    waiting.cancel();
    // runFor(0s) lets the awaiter handle its cancellation without moving the clock.
    executor.runFor(0s);
    EXPECT_THROW(waiting.result(), CancelledError);
    // Cancelling the awaiter leaves the awaited task running; it still returns 7 at 10 s.
    EXPECT_FALSE(awaited.isCancelled());
    executor.runUntilIdle();
    EXPECT_EQ(awaited.result(), 7);
}

TEST(Cancellation, CancelFromAnotherThreadRunsHandlersThereAndWakesTheTask)
{
    VirtualExecutor executor;
    const MonotonicTime start = executor.now();
    std::thread::id handlerThread;
    auto body = [&]() -> Task<void> {
        CancelRegistration registration = onCancel([&] { handlerThread = std::this_thread::get_id(); });
        co_await sleep(10s);
    };
    JoinHandle<void> handle = spawn(executor, body());
    // runReady registers the handler before the other thread cancels.
    executor.runReady();
    // cancel() is called on a thread other than the executor's. The handler runs there, inside
    // cancel(), which is why its thread id equals the canceller's.
    std::thread canceller([handle] { handle.cancel(); });
    const std::thread::id cancellerId = canceller.get_id();
    // Joining before runUntilIdle orders the handler's write to handlerThread before the read
    // below.
    canceller.join();
    executor.runUntilIdle();
    EXPECT_EQ(handlerThread, cancellerId);
    EXPECT_THROW(handle.result(), CancelledError);
    EXPECT_EQ(executor.now(), start);
}

namespace {

// This busy-waits on the real steady clock, without sleeping, to delay by a few microseconds; the
// virtual executor's time is not involved.
void spinFor(std::chrono::microseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) { }
}

} // namespace

// A cancellation from another thread races with the one-shot the task waits for: the wait ends
// one way or the other, never both, and the cancelling thread never touches a wait that has
// already ended. (The spins only vary which side wins; the checks hold either way.)
TEST(Cancellation, CancelFromAnotherThreadRacingWithTheWaitEndingIsSafe)
{
    for (int round = 0; round < 200; ++round) {
        VirtualExecutor executor;
        OneShot<int> shot;
        // The handler spins 0, 20, 40 or 60 µs, and set() waits 0 to 40 µs. For example, round 7
        // gives a 60 µs handler and a 20 µs delay before set(), so the 200 rounds mix which side
        // finishes first.
        const auto handlerSpin = std::chrono::microseconds(round % 4 * 20);
        auto body = [&]() -> Task<int> {
            CancelRegistration slowHandler = onCancel([handlerSpin] { spinFor(handlerSpin); });
            co_return co_await shot;
        };
        JoinHandle<int> handle = spawn(executor, body());
        executor.runReady();
        std::atomic<bool> started { false };
        std::thread canceller([handle, &started] {
            started = true;
            handle.cancel();
        });
        // Spinning until the thread has started makes cancel() and set() overlap in time as
        // closely as possible.
        while (!started) { }
        spinFor(std::chrono::microseconds(round % 5 * 10));
        shot.set(round);
        // runReady resumes the task with either the value or the cancellation, whichever reached
        // the wait first.
        executor.runReady();
        canceller.join();
        executor.runUntilIdle();
        ASSERT_TRUE(handle.isDone());
        // Both outcomes are valid; the check is that the result matches the handle's error state.
        if (handle.error())
            EXPECT_THROW(handle.result(), CancelledError);
        else
            EXPECT_EQ(handle.result(), round);
    }
}
