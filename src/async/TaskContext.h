#pragma once

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kavelo::async {

class Executor;

namespace detail {

class Suspension;

// A cancellation handler while it is registered with a task.
struct CancelNode {
    std::function<void()> handler;
};

// The state of one spawned task, shared by its join handles, its executor and the waits inside
// it: the cancellation flag and handlers, the outcome, and the top frame. The runtime makes the
// context current on the thread while it runs one of the task's coroutines.
//
// Threads: cancel(), isCancelled() and the handler registry are safe from any thread; the rest
// belongs to the executor's thread.
class TaskContext : public std::enable_shared_from_this<TaskContext> {
public:
    explicit TaskContext(Executor& executor);
    virtual ~TaskContext();
    TaskContext(const TaskContext&) = delete;
    TaskContext& operator=(const TaskContext&) = delete;

    // The task whose coroutine this thread is running now, or nullptr.
    static TaskContext* current() noexcept;

    Executor& executor() const noexcept { return *m_executor; }

    bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_acquire); }
    // Marks the task cancelled and runs its registered handlers on this thread, once.
    void cancel();
    // Registers a handler; returns false, registering nothing, when the task is already cancelled.
    bool addCancelHandler(CancelNode* node);
    // Unregisters a handler. When it is running on another thread, waits until it has returned.
    void removeCancelHandler(CancelNode* node);

    // Resumes one of the task's coroutines with this context current.
    void resume(std::coroutine_handle<> handle);
    // Queues resume(handle) on the executor. Safe from any thread.
    void postResume(std::coroutine_handle<> handle);

    bool isDone() const noexcept { return m_done.load(std::memory_order_acquire); }
    std::exception_ptr error() const { return m_error; }
    void addDoneWaiter(Suspension* waiter);
    void removeDoneWaiter(Suspension* waiter) noexcept;

protected:
    // Hands the task to its executor and queues its first step.
    void start(std::coroutine_handle<> root);
    // Records the outcome, wakes those waiting for it and lets go of the executor.
    // NOLINTNEXTLINE(bugprone-exception-escape): see TaskContext.cpp
    void finish(std::exception_ptr error) noexcept;

private:
    friend class kavelo::async::Executor;
    friend void rootFinished(TaskContext* context) noexcept;

    // The top frame has finished: take its result and destroy it, then finish().
    virtual void onRootFinished() noexcept = 0;
    // Destroys the frame of an unfinished task (its executor is going away).
    virtual void destroyFrame() noexcept = 0;
    // The executor is going away: destroy the frame and end as cancelled.
    // NOLINTNEXTLINE(bugprone-exception-escape): see TaskContext.cpp
    void abandon() noexcept;

    Executor* m_executor;
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_done { false };
    bool m_frameAlive = false;
    std::exception_ptr m_error;
    std::vector<Suspension*> m_doneWaiters;
    std::list<std::shared_ptr<TaskContext>>::iterator m_liveEntry;
    bool m_live = false;

    std::mutex m_mutex;
    std::condition_variable m_handlerReturned;
    std::vector<CancelNode*> m_handlers;
    CancelNode* m_runningHandler = nullptr;
    std::thread::id m_handlerThread;
};

// Makes a context current for a scope.
class CurrentTaskScope {
public:
    explicit CurrentTaskScope(TaskContext* context) noexcept;
    ~CurrentTaskScope();
    CurrentTaskScope(const CurrentTaskScope&) = delete;
    CurrentTaskScope& operator=(const CurrentTaskScope&) = delete;

private:
    TaskContext* m_previous;
};

} // namespace detail

} // namespace kavelo::async
