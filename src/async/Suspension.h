#pragma once

#include "async/TaskContext.h"

#include <atomic>
#include <coroutine>
#include <memory>

namespace kavelo::async::detail {

// One wait of a task. The awaiters of the runtime build on it: enter() in await_ready,
// suspend() in await_suspend, leave() in await_resume. The suspended coroutine is resumed
// exactly once, through the executor, by whichever comes first of wake() and, for a cancellable
// wait, the task's cancellation. A cancellable wait of a task that is already cancelled does not
// suspend at all.
class Suspension {
public:
    Suspension() = default;
    ~Suspension();
    Suspension(const Suspension&) = delete;
    Suspension& operator=(const Suspension&) = delete;

    // Binds the wait to the current task (std::logic_error outside a task). Returns true when the
    // wait is cancellable and the task is already cancelled: the awaiter must not suspend then.
    bool enter(bool cancellable);
    void suspend(std::coroutine_handle<> handle);
    // Resumes the coroutine unless something else already did. Executor thread (or, for the
    // cancellation path, any thread). Returns whether this call resumed it.
    bool wake() noexcept;
    // Ends the wait; returns true when it ended by cancellation.
    bool leave() noexcept;

    TaskContext& context() const noexcept { return *m_context; }

private:
    enum State { Waiting, Woken, Cancelled };
    bool resolve(State state) noexcept;

    std::shared_ptr<TaskContext> m_context;
    std::coroutine_handle<> m_handle;
    std::atomic<int> m_state { Waiting };
    bool m_cancellable = false;
    bool m_registered = false;
    CancelNode m_node;
};

} // namespace kavelo::async::detail
