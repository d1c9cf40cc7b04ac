#pragma once

#include "async/CancelledError.h"
#include "async/Suspension.h"

#include <algorithm>
#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace kavelo::async {

namespace detail {

template <class T> struct OneShotState {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    std::exception_ptr error;
    bool resolved = false;
    std::vector<Suspension*> waiters;

    void wakeAll() noexcept
    {
        std::vector<Suspension*> woken = std::move(waiters);
        waiters.clear();
        for (Suspension* waiter : woken)
            waiter->wake();
    }
};

} // namespace detail

// A value (or an error) that arrives once, on the executor's thread, and that any number of tasks
// can co_await. Copies share one state. set()/fail() resolve it; the first call wins and later
// ones return false. Awaiting an unresolved one suspends until it is resolved; each awaiter gets
// a copy of the value or the error rethrown. The wait is cancellable: a cancelled awaiter gets
// CancelledError (at once when already cancelled) and stops waiting. `co_await
// shot.ignoringCancellation()` is the same wait without that: it lasts until the value or the
// error arrives, whether or not the awaiting task is (or gets) cancelled. Not thread-safe: for a
// result made on another thread use ExternalCompletion.
template <class T = void> class OneShot {
public:
    OneShot()
        : m_state(std::make_shared<detail::OneShotState<T>>())
    {
    }

    template <class U = T>
    requires(!std::is_void_v<T> && std::convertible_to<U, T>) bool set(U&& value) const
    {
        if (m_state->resolved)
            return false;
        m_state->value.emplace(std::forward<U>(value));
        return resolve();
    }
    bool set() const requires std::is_void_v<T>
    {
        if (m_state->resolved)
            return false;
        return resolve();
    }
    bool fail(std::exception_ptr error) const
    {
        if (m_state->resolved)
            return false;
        m_state->error = std::move(error);
        return resolve();
    }
    bool isResolved() const noexcept { return m_state->resolved; }

    class Awaiter {
    public:
        Awaiter(std::shared_ptr<detail::OneShotState<T>> state, bool cancellable) noexcept
            : m_state(std::move(state))
            , m_cancellable(cancellable)
        {
        }
        ~Awaiter() { stopWaiting(); }
        bool await_ready() { return m_suspension.enter(m_cancellable) || m_state->resolved; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            m_suspension.suspend(handle);
            m_state->waiters.push_back(&m_suspension);
            m_waiting = true;
        }
        T await_resume()
        {
            stopWaiting();
            if (m_suspension.leave())
                throw CancelledError();
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<T>)
                return *m_state->value;
        }

    private:
        void stopWaiting() noexcept
        {
            if (m_waiting) {
                m_waiting = false;
                std::erase(m_state->waiters, &m_suspension);
            }
        }

        std::shared_ptr<detail::OneShotState<T>> m_state;
        detail::Suspension m_suspension;
        bool m_cancellable;
        bool m_waiting = false;
    };

    Awaiter operator co_await() const requires(std::is_void_v<T> || std::copy_constructible<T>)
    {
        return Awaiter(m_state, true);
    }
    // A wait that the awaiting task's cancellation does not end, for a result the task must have
    // even as it winds down (the answer to a request it has handed over). The cancellation stays
    // and the task's next cancellable wait sees it.
    Awaiter ignoringCancellation() const requires(std::is_void_v<T> || std::copy_constructible<T>)
    {
        return Awaiter(m_state, false);
    }

private:
    bool resolve() const noexcept
    {
        m_state->resolved = true;
        m_state->wakeAll();
        return true;
    }

    std::shared_ptr<detail::OneShotState<T>> m_state;
};

// Something that happens once and that tasks can wait for: set() it, co_await it.
using Event = OneShot<void>;

} // namespace kavelo::async
