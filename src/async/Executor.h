#pragma once

#include "async/ExternalWork.h"
#include "base/Clock.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

namespace kavelo::async {

namespace detail {
class TaskContext;
struct ExecutorLink;
} // namespace detail

// Where tasks run: a FIFO queue of ready work, timers on a monotonic clock, and outside work
// that finishes on other threads and posts its completion back. Every executor runs on one
// thread (the one it was created on); post() and outside work are the only thread-safe entries.
// An executor owns the tasks spawned on it: when it is destroyed, the frames of those still
// unfinished are destroyed (their join handles then report a CancelledError).
class Executor {
public:
    using TimerId = std::uint64_t;

    Executor();
    virtual ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Queues `work` behind the work queued before it. Safe from any thread.
    virtual void post(std::function<void()> work) = 0;
    // Runs `callback` once the clock has reached `at`; timers due at the same instant run in the
    // order they were scheduled. Never returns 0. Executor thread only.
    virtual TimerId scheduleAt(MonotonicTime at, std::function<void()> callback) = 0;
    // Removes a timer that has not fired yet; false when it has fired or is unknown.
    virtual bool cancelTimer(TimerId id) = 0;
    virtual Clock& clock() = 0;

    MonotonicTime now() { return clock().monotonicNow(); }

    // Announces work that will finish on another thread (see ExternalWork). Until it finishes,
    // an executor on virtual time waits for it instead of moving the clock.
    ExternalWork beginExternalWork();

protected:
    virtual void externalWorkBegan() = 0;
    // Queues `then` (when not empty) and ends one piece of outside work, as one step. Any thread.
    virtual void externalWorkEnded(std::function<void()> then) = 0;

    // Every implementation calls this first in its destructor, while posting and timers still
    // work: outside work can no longer reach the executor, then the frames of unfinished tasks
    // are destroyed. Work it leaves queued must then be dropped without running.
    void shutdown() noexcept;
    bool isShutDown() const noexcept { return m_shutDown; }

private:
    friend class detail::TaskContext;
    friend struct detail::ExecutorLink;

    void adopt(std::shared_ptr<detail::TaskContext> task);
    void release(detail::TaskContext& task) noexcept;

    std::list<std::shared_ptr<detail::TaskContext>> m_live;
    std::shared_ptr<detail::ExecutorLink> m_link;
    bool m_shutDown = false;
};

} // namespace kavelo::async
