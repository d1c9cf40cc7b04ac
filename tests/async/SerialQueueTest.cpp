#include "async/SerialQueue.h"
#include "async/VirtualExecutor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

using namespace kavelo;
using namespace kavelo::async;
using namespace std::chrono_literals;

// Pieces run one after another in the order asked for, each starting once the one before has
// ended; their results are applied on the executor's thread in the same order, and the virtual
// executor waits for them before it moves its clock.
TEST(SerialQueue, RunsInOrderOneAtATimeAndAppliesResultsInOrder)
{
    VirtualExecutor executor;
    SerialQueue queue(executor);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstEnded = false;
    bool secondSawFirstEnded = false;
    std::vector<std::string> applied;

    queue.push([released, &firstEnded, &applied] {
        released.wait();
        firstEnded = true;
        return std::function<void()>([&applied] { applied.push_back("first"); });
    });
    queue.push([&firstEnded, &secondSawFirstEnded, &applied] {
        secondSawFirstEnded = firstEnded;
        return std::function<void()>([&applied] { applied.push_back("second"); });
    });
    queue.push([] { return std::function<void()>(); }); // nothing to apply
    EXPECT_TRUE(queue.busy());
    executor.runReady();
    EXPECT_TRUE(applied.empty());

    release.set_value();
    bool timerFired = false;
    executor.scheduleAt(executor.now() + 1s, [&] { timerFired = true; });
    executor.runFor(0s); // waits for the outstanding pieces, not for the timer
    EXPECT_FALSE(timerFired);
    EXPECT_TRUE(secondSawFirstEnded);
    EXPECT_EQ(applied, (std::vector<std::string> { "first", "second" }));
    EXPECT_FALSE(queue.busy());
}

// finish() waits for the pieces and applies their results at once; a result may queue more.
TEST(SerialQueue, FinishAppliesTheEndedResultsAtOnce)
{
    VirtualExecutor executor;
    SerialQueue queue(executor);
    std::vector<int> applied;
    queue.push([&] {
        return std::function<void()>([&] {
            applied.push_back(1);
            queue.push([&] { return std::function<void()>([&] { applied.push_back(2); }); });
        });
    });
    queue.finish();
    // The piece the first result queued may have ended while results were being applied (then
    // this finish applied it too), or not yet: the next finish waits for it.
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.front(), 1);
    queue.finish();
    EXPECT_EQ(applied, (std::vector<int> { 1, 2 }));
    EXPECT_FALSE(queue.busy());
    executor.runFor(0s); // the posted deliveries find nothing left
    EXPECT_EQ(applied, (std::vector<int> { 1, 2 }));
}

// The queue's end lets every queued piece run (nothing asked for is lost); results are dropped,
// and work pushed after close() runs at once.
TEST(SerialQueue, ClosingRunsEveryQueuedPiece)
{
    VirtualExecutor executor;
    std::atomic<int> ran = 0;
    bool applied = false;
    {
        SerialQueue queue(executor);
        for (int i = 0; i < 5; ++i)
            queue.push([&] {
                ++ran;
                return std::function<void()>([&] { applied = true; });
            });
        queue.close();
        EXPECT_EQ(ran, 5);
        queue.push([&] {
            ++ran;
            return std::function<void()>();
        });
        EXPECT_EQ(ran, 6);
    }
    executor.runFor(0s);
    EXPECT_FALSE(applied);
}

// A piece that throws is never dropped: its failure takes the place of its result, in order, and
// the pieces after it run as ever; without a handler the exception comes out where the result
// would have been applied.
TEST(SerialQueue, WhatAPieceThrowsReachesItsHandlerInTheOrderOfTheResults)
{
    VirtualExecutor executor;
    SerialQueue queue(executor);
    std::vector<std::string> applied;
    queue.push([&] { return std::function<void()>([&] { applied.push_back("first"); }); });
    queue.push([]() -> std::function<void()> { throw std::runtime_error("the disk went away"); },
        [&](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& thrown) {
                applied.push_back(std::string("failed: ") + thrown.what());
            }
        });
    queue.push([&] { return std::function<void()>([&] { applied.push_back("third"); }); });
    executor.runFor(0s);
    EXPECT_EQ(applied, (std::vector<std::string> { "first", "failed: the disk went away", "third" }));
    EXPECT_FALSE(queue.busy());

    queue.push([]() -> std::function<void()> { throw std::runtime_error("unhandled"); });
    queue.waitUntilEnded();
    EXPECT_THROW(queue.applyEnded(), std::runtime_error);
    EXPECT_FALSE(queue.busy());
}
