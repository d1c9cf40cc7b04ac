#include "AsyncTestSupport.h"
#include "async/Async.h"
#include "async/VirtualExecutor.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <thread>

using namespace kavelo;
using namespace kavelo::async;
using namespace kavelo::async::test;
using namespace std::chrono_literals;

namespace {

Task<void> sleepHolding(Tracker, std::chrono::seconds duration)
{
    co_await sleep(duration);
}

Task<void> awaitHolding(Tracker, Event event)
{
    co_await event;
}

Task<int> chainHolding(Tracker)
{
    co_await sleepHolding(Tracker {}, 1h);
    co_return 1;
}

Task<void> joinHolding(Tracker, JoinHandle<int> other)
{
    co_await other;
}

Task<void> groupHolding(Tracker)
{
    TaskGroup group;
    group.spawn(sleepHolding(Tracker {}, 1h));
    group.spawn(awaitHolding(Tracker {}, Event {}));
    co_await group.joinAll();
}

Task<void> externalHolding(Tracker, ExternalCompletion<int> completion)
{
    co_await completion;
}

} // namespace

// An executor that goes away with tasks still suspended at every kind of wait destroys all their
// frames (LeakSanitizer checks that nothing stays behind) and leaves nothing that can call back
// into it: their handles report CancelledError, a late outside completion is dropped.
TEST(Shutdown, DestroysTheFramesOfEveryTaskStillWaiting)
{
    std::optional<ExternalCompletion<int>> external;
    std::vector<JoinHandle<void>> handles;
    JoinHandle<int> chain;
    {
        VirtualExecutor executor;
        external.emplace(executor);
        chain = spawn(executor, chainHolding(Tracker {}));
        handles.push_back(spawn(executor, sleepHolding(Tracker {}, 1h)));
        handles.push_back(spawn(executor, awaitHolding(Tracker {}, Event {})));
        handles.push_back(spawn(executor, joinHolding(Tracker {}, chain)));
        handles.push_back(spawn(executor, groupHolding(Tracker {})));
        handles.push_back(spawn(executor, externalHolding(Tracker {}, *external)));
        executor.runReady();
        handles.push_back(spawn(executor, sleepHolding(Tracker {}, 1s))); // never started
        EXPECT_GT(Tracker::live, 8);
        EXPECT_GT(executor.pendingTimers(), 0u);
    }
    EXPECT_EQ(Tracker::live, 0);
    EXPECT_TRUE(chain.isDone());
    EXPECT_THROW(chain.result(), CancelledError);
    for (const JoinHandle<void>& handle : handles) {
        EXPECT_TRUE(handle.isDone());
        EXPECT_TRUE(handle.isCancelled());
        EXPECT_THROW(handle.result(), CancelledError);
    }
    std::thread([completion = *external] { completion.complete(1); }).join();
    handles.front().cancel(); // nothing left to run
}
