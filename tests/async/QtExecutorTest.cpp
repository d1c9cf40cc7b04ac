#include "async/QtExecutor.h"
#include "async/Async.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace kavelo;
using namespace kavelo::async;
using namespace std::chrono_literals;

namespace {

// The Qt executor runs on real time: these tests use waits of a few milliseconds and check only
// lower bounds and order, never upper bounds.
class QtExecutorTest : public ::testing::Test {
protected:
    int m_argc = 1;
    char m_name[16] = "async-tests";
    char* m_argv[2] = { m_name, nullptr };
    QCoreApplication m_application { m_argc, m_argv };
};

} // namespace

TEST_F(QtExecutorTest, RunsTasksTimersAndBackgroundWorkOnTheEventLoop)
{
    QtExecutor executor;
    std::vector<std::string> order;
    const std::thread::id mainThread = std::this_thread::get_id();
    auto second = [&]() -> Task<void> {
        order.push_back("second");
        co_await yield();
        order.push_back("second again");
    };
    auto first = [&]() -> Task<int> {
        const MonotonicTime start = async::now();
        spawn(second());
        order.push_back("first");
        co_await sleep(5ms);
        order.push_back("slept");
        EXPECT_GE(async::now() - start, 5ms);
        auto work = [mainThread] { return std::this_thread::get_id() != mainThread ? 7 : -1; };
        const int value = co_await runOnBackgroundThread(std::move(work));
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        co_return value;
    };
    EXPECT_EQ(executor.run(first()), 7);
    EXPECT_EQ(order, (std::vector<std::string> { "first", "second", "second again", "slept" }));
    EXPECT_EQ(executor.pendingTimers(), 0u);
    EXPECT_EQ(executor.outstandingExternalWork(), 0u);
}

TEST_F(QtExecutorTest, CancellationEndsALongSleepAndRemovesItsTimer)
{
    QtExecutor executor;
    auto sleeper = []() -> Task<void> { co_await sleep(1h); };
    JoinHandle<void> handle = spawn(executor, sleeper());
    auto canceller = [&]() -> Task<void> {
        co_await sleep(2ms);
        std::thread([handle] { handle.cancel(); }).join(); // from another thread, as a script runner may
        co_await handle;
    };
    EXPECT_THROW(executor.run(canceller()), CancelledError);
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST_F(QtExecutorTest, GoingAwayWithSuspendedTasksLeavesNothingBehind)
{
    JoinHandle<void> handle;
    {
        QtExecutor executor;
        auto sleeper = []() -> Task<void> { co_await sleep(1h); };
        handle = spawn(executor, sleeper());
        spawn(executor, sleeper()); // never started
        QCoreApplication::processEvents();
    }
    EXPECT_THROW(handle.result(), CancelledError);
    QCoreApplication::processEvents(); // queued work of the executor was dropped with it
}

TEST_F(QtExecutorTest, WorkPostedFromAnotherThreadRunsAndIsDestroyedOnTheExecutorsThread)
{
    // Each piece of work notes the thread that runs it and the thread that destroys it; the
    // posting thread must let go of it entirely, even when the executor runs it at once.
    struct Witness {
        std::atomic<int>& wrongThread;
        std::thread::id executorThread;
        ~Witness()
        {
            if (std::this_thread::get_id() != executorThread)
                ++wrongThread;
        }
    };
    QtExecutor executor;
    constexpr int count = 2000;
    std::atomic<int> ran { 0 };
    std::atomic<int> wrongThread { 0 };
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread poster([&] {
        for (int i = 0; i < count; ++i) {
            auto witness = std::make_shared<Witness>(wrongThread, mainThread);
            executor.post([witness = std::move(witness), &ran, mainThread] {
                if (std::this_thread::get_id() == mainThread)
                    ++ran;
            });
        }
    });
    while (ran.load() < count)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    poster.join();
    EXPECT_EQ(ran.load(), count);
    EXPECT_EQ(wrongThread.load(), 0);
}
