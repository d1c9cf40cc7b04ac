#pragma once

#include "async/Executor.h"
#include "async/JoinHandle.h"
#include "async/Spawn.h"
#include "async/Task.h"
#include "base/Clock.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace kavelo::async {

// An executor on virtual time, for tests. It owns a ManualClock and installs it as
// Clock::current() for its lifetime. It runs on the thread that calls its run functions: ready
// work first (FIFO); when none is left, every timer due at that instant fires (in the order they
// were set), which makes the tasks waiting for them ready; when nothing is ready or due it moves
// the clock straight to the next timer, unless outside work is outstanding, in which case it blocks until that work
// posts its completion. Runs are deterministic: the same program gives the same order and the
// same times. Destroying it destroys the frames of the tasks still suspended on it. Its run
// functions must not be called from inside a task (std::logic_error).
class VirtualExecutor final : public Executor {
public:
    VirtualExecutor();
    ~VirtualExecutor() override;

    void post(std::function<void()> work) override;
    TimerId scheduleAt(MonotonicTime at, std::function<void()> callback) override;
    bool cancelTimer(TimerId id) override;
    Clock& clock() override { return m_clock; }
    ManualClock& manualClock() noexcept { return m_clock; }

    // Runs until there is nothing left: no ready work, no timer, no outside work. (A task that
    // polls forever keeps it running forever.)
    void runUntilIdle();
    // Runs everything due up to now() + duration and leaves the clock exactly there. Like
    // runUntilIdle() and run(), it waits for outstanding outside work before it moves the clock.
    void runFor(std::chrono::nanoseconds duration);
    void runUntil(MonotonicTime until);
    // Runs the work that is ready now and the timers due now, without moving the clock and
    // without waiting for outside work.
    void runReady();

    // Spawns `task` and runs until it has finished; returns its value or rethrows its error.
    // Throws std::logic_error("deadlock ...") when the executor goes idle with the task unfinished.
    template <class T> T run(Task<T> task)
    {
        JoinHandle<T> handle = spawn(*this, std::move(task));
        runWhile([&] { return !handle.isDone(); });
        if (!handle.isDone())
            throw std::logic_error(
                "async::VirtualExecutor::run: deadlock, the task waits for something that never comes");
        return handle.takeResult();
    }

    std::size_t pendingTimers() const noexcept { return m_timers.size(); }
    std::size_t outstandingExternalWork() const;

private:
    void externalWorkBegan() override;
    void externalWorkEnded(std::function<void()> then) override;

    enum class Step { Ran, Idle };
    // One step: ready work, else the due timers, else wait for outside work (if allowed), else
    // move the clock to the next timer at or before `limit` (never while outside work is
    // outstanding).
    Step step(MonotonicTime limit, bool waitForExternal);
    void fireDueTimers();
    void runWhile(const std::function<bool()>& condition, MonotonicTime limit = MonotonicTime::max(),
        bool waitForExternal = true);

    ManualClock m_clock;
    ScopedClock m_installed { m_clock };

    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::function<void()>> m_ready;
    std::size_t m_external = 0;
    bool m_closed = false;

    std::map<std::pair<MonotonicTime, TimerId>, std::function<void()>> m_timers;
    std::unordered_map<TimerId, MonotonicTime> m_timerTimes;
    TimerId m_nextTimer = 1;
    bool m_running = false;
};

} // namespace kavelo::async
