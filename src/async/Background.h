#pragma once

#include "async/ExternalCompletion.h"
#include "async/Task.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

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

// The threads that runOnBackgroundThread started for one owner, joined by the owner at its end
// (wait(), or its destruction): a cancelled wait lets its work run on, and that work uses what the
// owner lent it (a file system, a folder), which must not go before it, nor may it run on while
// the program ends and its statics go. Executor thread.
class BackgroundThreads {
public:
    BackgroundThreads() = default;
    ~BackgroundThreads() { wait(); }
    BackgroundThreads(const BackgroundThreads&) = delete;
    BackgroundThreads& operator=(const BackgroundThreads&) = delete;

    // Runs `body` on a thread of its own (the ones that ended before are joined first).
    template <class F> void start(F body)
    {
        std::erase_if(m_threads, [](Entry& entry) {
            if (!entry.ended->load())
                return false;
            entry.thread.join();
            return true;
        });
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([ended, body = std::move(body)]() mutable {
            body();
            ended->store(true);
        });
        m_threads.push_back({ std::move(thread), std::move(ended) });
    }
    // Blocks until every thread started here has ended, and joins them.
    void wait()
    {
        for (Entry& entry : m_threads)
            entry.thread.join();
        m_threads.clear();
    }

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Entry> m_threads;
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

// The same on a thread that `threads` joins at its owner's end. `threads` must outlive the call
// (it is used before the first wait).
template <class F>
Task<std::invoke_result_t<F&>> runOnBackgroundThread(BackgroundThreads& threads, F work) requires(
    !std::is_void_v<std::invoke_result_t<F&>>)
{
    using R = std::invoke_result_t<F&>;
    auto slot = std::make_shared<std::optional<R>>();
    ExternalCompletion<void> completion;
    auto fill = [slot, work = std::move(work)]() mutable { slot->emplace(std::invoke(work)); };
    threads.start([completion, fill = std::move(fill)]() mutable { detail::completeWith(completion, fill); });
    co_await completion;
    co_return std::move(**slot);
}

} // namespace kavelo::async
