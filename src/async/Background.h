#pragma once

#include "async/ExternalCompletion.h"
#include "async/Task.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace kavelo::async {

namespace detail {

template <class R, class F> void completeWith(const ExternalCompletion<R>& completion, F& work) noexcept
{
    try {
        if constexpr (std::is_void_v<R>) {
            std::invoke(work);
            completion.complete();
        } else {
            completion.complete(std::invoke(work));
        }
    } catch (...) {
        completion.fail(std::current_exception());
    }
}

} // namespace detail

// The threads that runOnBackgroundThread started for one owner and that are still at work. The
// owner waits for them at its end (wait(), or its destruction): a cancelled wait lets its work run
// on, and that work uses what the owner lent it (a file system, a folder), which must not go
// before it, nor may it run on while the program ends and its statics go. Executor thread.
class BackgroundThreads {
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        std::size_t running = 0;
    };

public:
    // Counts one thread from its start to its end (the end of the object that holds it).
    class Running {
    public:
        Running(Running&&) noexcept = default;
        Running& operator=(Running&&) = delete;
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        ~Running()
        {
            if (!m_state)
                return;
            const std::lock_guard lock(m_state->mutex);
            --m_state->running;
            m_state->ended.notify_all();
        }

    private:
        friend class BackgroundThreads;
        explicit Running(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
            const std::lock_guard lock(m_state->mutex);
            ++m_state->running;
        }
        std::shared_ptr<State> m_state;
    };

    BackgroundThreads() = default;
    ~BackgroundThreads() { wait(); }
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    Running start() { return Running(m_state); }
    // Blocks until every thread started for this owner has ended.
    void wait()
    {
        std::unique_lock lock(m_state->mutex);
        m_state->ended.wait(lock, [&] { return m_state->running == 0; });
    }
    // How many are still at work.
    std::size_t running() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->running;
    }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// co_await runOnBackgroundThread(f): runs the blocking callable `work` on a thread of its own
// and resumes the awaiting task on its executor with f's result or exception. Virtual time does
// not move while it runs. The wait is cancellable: a cancelled awaiter gets CancelledError at
// once while `work` runs on to its end and its result is dropped, so `work` must own what it uses
// (capture by value). Must be awaited inside a task.
//
// GCC 12 miscompiles a capturing lambda written as a temporary argument inside a co_await
// expression (its captures are built at one address and the object used at another). Name the
// lambda first: `auto work = [path] { ... }; co_await runOnBackgroundThread(std::move(work));`.
template <class F>
Task<std::invoke_result_t<F&>> runOnBackgroundThread(F work) requires(!std::is_void_v<std::invoke_result_t<F&>>)
{
    using R = std::invoke_result_t<F&>;
    // The result is moved from the thread to the awaiting task, never copied: a completion hands
    // each of its awaiters a copy, which for a large result (a whole library's scan) would hold it
    // twice at once.
    auto slot = std::make_shared<std::optional<R>>();
    ExternalCompletion<void> completion;
    auto fill = [slot, work = std::move(work)]() mutable { slot->emplace(std::invoke(work)); };
    std::thread([completion, fill = std::move(fill)]() mutable { detail::completeWith(completion, fill); }).detach();
    co_await completion;
    co_return std::move(**slot);
}

template <class F> Task<void> runOnBackgroundThread(F work) requires std::is_void_v<std::invoke_result_t<F&>>
{
    ExternalCompletion<void> completion;
    std::thread([completion, work = std::move(work)]() mutable { detail::completeWith(completion, work); }).detach();
    co_await completion;
}

} // namespace kavelo::async
