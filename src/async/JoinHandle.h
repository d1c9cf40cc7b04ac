#pragma once

#include "async/CancelledError.h"
#include "async/Suspension.h"
#include "async/Task.h"
#include "async/TaskContext.h"

#include <concepts>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace kavelo::async {

namespace detail {

// The context of a spawned task together with its frame and its result.
template <class T> class JoinState final : public TaskContext {
public:
    JoinState(Executor& executor, Task<T> task)
        : TaskContext(executor)
        , m_task(std::move(task))
    {
        m_task.m_handle.promise().root = this;
    }

    void startRunning() { start(m_task.m_handle); }

    // Executor thread, once done.
    decltype(auto) result() const
    {
        requireResult();
        if constexpr (!std::is_void_v<T>)
            return static_cast<const T&>(*m_value);
    }
    auto take()
    {
        requireResult();
        if constexpr (!std::is_void_v<T>) {
            T value = std::move(*m_value);
            m_value.reset();
            return value;
        }
    }

private:
    // Done, without an error (which it rethrows), and with its value not taken yet.
    void requireResult() const
    {
        if (!isDone())
            throw std::logic_error("async::JoinHandle: the task has not finished");
        if (error())
            std::rethrow_exception(error());
        if constexpr (!std::is_void_v<T>) {
            if (!m_value)
                throw std::logic_error("async::JoinHandle: the result was already taken");
        }
    }
    void onRootFinished() noexcept override
    {
        std::exception_ptr error = m_task.m_handle.promise().error;
        if constexpr (!std::is_void_v<T>) {
            if (!error)
                m_value.emplace(std::move(*m_task.m_handle.promise().value));
        }
        m_task = {};
        finish(std::move(error));
    }
    void destroyFrame() noexcept override { m_task = {}; }

    Task<T> m_task;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> m_value {};
};

// Waits until a spawned task has finished; cancellable or not. A wait that is not cancellable
// lasts until the task has finished, whatever happens to the waiting task.
class DoneAwaiter {
public:
    DoneAwaiter(std::shared_ptr<TaskContext> task, bool cancellable)
        : m_task(std::move(task))
        , m_cancellable(cancellable)
    {
    }
    ~DoneAwaiter()
    {
        if (m_waiting)
            m_task->removeDoneWaiter(&m_suspension);
    }
    bool await_ready() { return m_suspension.enter(m_cancellable) || m_task->isDone(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_suspension.suspend(handle);
        m_task->addDoneWaiter(&m_suspension);
        m_waiting = true;
    }
    // Throws CancelledError when the waiting task was cancelled.
    void await_resume()
    {
        if (m_waiting) {
            m_waiting = false;
            m_task->removeDoneWaiter(&m_suspension);
        }
        if (m_suspension.leave())
            throw CancelledError();
    }

private:
    std::shared_ptr<TaskContext> m_task;
    Suspension m_suspension;
    bool m_cancellable;
    bool m_waiting = false;
};

template <class T> class ResultAwaiter : public DoneAwaiter {
public:
    explicit ResultAwaiter(std::shared_ptr<JoinState<T>> state)
        : DoneAwaiter(state, true)
        , m_state(std::move(state))
    {
    }
    T await_resume()
    {
        DoneAwaiter::await_resume();
        if constexpr (std::is_void_v<T>)
            m_state->result();
        else
            return m_state->result();
    }

private:
    std::shared_ptr<JoinState<T>> m_state;
};

} // namespace detail

// A copyable handle to a spawned task (see spawn()). Dropping every handle does not cancel the
// task: it runs on, detached. cancel(), isCancelled() and isDone() are safe from any thread; the
// rest belongs to the executor's thread.
//
// `co_await handle` waits for the task and gives a copy of its value or rethrows its error. The
// wait is cancellable for the awaiter only: when the awaiting task is cancelled the wait ends with
// CancelledError, and the awaited task runs on uncancelled (cancel it too if that is wanted).
template <class T = void> class JoinHandle {
public:
    JoinHandle() noexcept = default;
    explicit JoinHandle(std::shared_ptr<detail::JoinState<T>> state) noexcept
        : m_state(std::move(state))
    {
    }

    bool valid() const noexcept { return static_cast<bool>(m_state); }

    void cancel() const { state().cancel(); }
    bool isCancelled() const { return state().isCancelled(); }
    bool isDone() const { return state().isDone(); }

    // Once done: the value (const T&, or nothing for void) or the task's error rethrown.
    // std::logic_error while the task runs.
    decltype(auto) result() const { return state().result(); }
    // Once done: the error the task ended with, or none.
    std::exception_ptr error() const
    {
        if (!isDone())
            throw std::logic_error("async::JoinHandle: the task has not finished");
        return m_state->error();
    }
    // Once done: moves the value out (for results that cannot be copied); later reads throw.
    T takeResult() const { return state().take(); }

    detail::ResultAwaiter<T> operator co_await() const requires(std::is_void_v<T> || std::copy_constructible<T>)
    {
        state();
        return detail::ResultAwaiter<T>(m_state);
    }
    // Waits, cancellably, until the task has finished, without taking its result or error.
    [[nodiscard]] detail::DoneAwaiter completion() const
    {
        state();
        return detail::DoneAwaiter(m_state, true);
    }

    // The shared state (used by TaskGroup).
    const std::shared_ptr<detail::JoinState<T>>& sharedState() const noexcept { return m_state; }

private:
    detail::JoinState<T>& state() const
    {
        if (!m_state)
            throw std::logic_error("async::JoinHandle: empty handle");
        return *m_state;
    }

    std::shared_ptr<detail::JoinState<T>> m_state;
};

} // namespace kavelo::async
