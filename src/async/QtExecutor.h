#pragma once

#include "async/Executor.h"
#include "async/JoinHandle.h"
#include "async/Spawn.h"
#include "async/Task.h"
#include "base/Clock.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

class QObject;
class QTimer;

namespace kavelo::async {

// The application's executor: ready work and timers go through the Qt event loop of the thread
// it is created on (posted events and precise single-shot timers), on real time from
// `clock` (the system clock unless told otherwise). post() from any thread queues the work here
// and posts one wake-up event for it; the work is run and destroyed on the executor's thread only,
// the posting thread keeps nothing of it. Needs a QCoreApplication (or another event dispatcher)
// on that thread. Destroying it destroys the frames of the tasks still suspended on it; work still
// queued is then dropped.
class QtExecutor final : public Executor {
public:
    explicit QtExecutor(Clock& clock = Clock::system());
    ~QtExecutor() override;

    void post(std::function<void()> work) override;
    TimerId scheduleAt(MonotonicTime at, std::function<void()> callback) override;
    bool cancelTimer(TimerId id) override;
    Clock& clock() override { return m_clock; }

    // Spawns `task` and processes the thread's events until it has finished; returns its value or
    // rethrows its error. For tests and small tools: the application runs its own event loop.
    // Not from inside a task (std::logic_error).
    template <class T> T run(Task<T> task)
    {
        JoinHandle<T> handle = spawn(*this, std::move(task));
        processEventsUntil([&] { return handle.isDone(); });
        return handle.takeResult();
    }

    std::size_t pendingTimers() const noexcept { return m_timers.size(); }
    std::size_t outstandingExternalWork() const noexcept { return m_external.load(); }

private:
    void externalWorkBegan() override;
    void externalWorkEnded(std::function<void()> then) override;
    void arm(QTimer* timer, MonotonicTime at);
    void processEventsUntil(const std::function<bool()>& done);
    void runNextPosted();

    Clock& m_clock;
    std::mutex m_postedMutex;
    std::deque<std::function<void()>> m_posted; // guarded by m_postedMutex
    std::unique_ptr<QObject> m_context;
    struct Timer {
        QTimer* timer;
        MonotonicTime at;
        std::function<void()> callback;
    };
    std::unordered_map<TimerId, Timer> m_timers;
    TimerId m_nextTimer = 1;
    std::atomic<std::size_t> m_external { 0 };
};

} // namespace kavelo::async
