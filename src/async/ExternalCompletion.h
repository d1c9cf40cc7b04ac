#pragma once

#include "async/Current.h"
#include "async/Executor.h"
#include "async/ExternalWork.h"
#include "async/OneShot.h"

#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace kavelo::async {

// The result of work that finishes on another thread, for a task on the executor's thread to
// co_await. Create it on the executor's thread; complete()/fail() may then be called from any
// thread (the first call wins, later ones return false): the outcome is posted to the executor
// and delivered there. While it is pending the executor counts it as outstanding outside work (so
// virtual time does not jump past it). If every copy is dropped without an outcome, awaiters get
// std::future_error(broken_promise). Awaiting is cancellable like OneShot: a cancelled awaiter
// gets CancelledError at once, and the outcome that still arrives later is dropped. Copies share
// one state.
template <class T = void> class ExternalCompletion {
public:
    explicit ExternalCompletion(Executor& executor)
        : m_owner(std::make_shared<Owner>(std::make_shared<Shared>(executor.beginExternalWork())))
    {
    }
    // On the current task's executor.
    ExternalCompletion()
        : ExternalCompletion(currentExecutor())
    {
    }

    template <class U = T>
    requires(!std::is_void_v<T> && std::convertible_to<U, T>) bool complete(U&& value) const
    {
        return m_owner->shared->resolve([&](Shared& shared) { shared.value.emplace(std::forward<U>(value)); });
    }
    bool complete() const requires std::is_void_v<T>
    {
        return m_owner->shared->resolve([](Shared&) {});
    }
    bool fail(std::exception_ptr error) const
    {
        return m_owner->shared->resolve([&](Shared& shared) { shared.error = std::move(error); });
    }

    // `co_await std::move(completion)` gives up this copy while waiting, so that the work's own
    // copies alone decide whether it is abandoned.
    auto operator co_await() const& { return m_owner->shared->shot.operator co_await(); }
    auto operator co_await() &&
    {
        OneShot<T> shot = m_owner->shared->shot;
        m_owner.reset();
        return shot.operator co_await();
    }

private:
    struct Shared : std::enable_shared_from_this<Shared> {
        explicit Shared(ExternalWork work)
            : work(std::move(work))
        {
        }

        template <class Store> bool resolve(Store store)
        {
            ExternalWork finishing;
            {
                std::lock_guard lock(mutex);
                if (resolved)
                    return false;
                resolved = true;
                store(*this);
                finishing = std::move(work);
            }
            finishing.finish([self = this->shared_from_this()] { self->deliver(); });
            return true;
        }
        // Executor thread.
        void deliver()
        {
            if (error)
                shot.fail(error);
            else if constexpr (std::is_void_v<T>)
                shot.set();
            else
                shot.set(std::move(*value));
        }

        std::mutex mutex;
        bool resolved = false;
        ExternalWork work;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
        std::exception_ptr error;
        OneShot<T> shot; // touched on the executor's thread only
    };
    // Held by the copies only: the last one going away without an outcome breaks the promise.
    struct Owner {
        explicit Owner(std::shared_ptr<Shared> s)
            : shared(std::move(s))
        {
        }
        ~Owner()
        {
            shared->resolve([](Shared& s) {
                s.error = std::make_exception_ptr(std::future_error(std::future_errc::broken_promise));
            });
        }
        std::shared_ptr<Shared> shared;
    };

    std::shared_ptr<Owner> m_owner;
};

} // namespace kavelo::async
