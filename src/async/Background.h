#pragma once

#include "async/ExternalCompletion.h"
#include "async/Task.h"
#include "base/ThreadHeap.h"

#include <exception>
#include <functional>
#include <memory>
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

// co_await runOnBackgroundThread(f): runs the blocking callable `work` on a thread of its own (off
// the main thread's heap: base/ThreadHeap.h) and resumes the awaiting task on its executor with
// f's result or exception. Virtual time does not move while it runs. The wait is cancellable: a cancelled awaiter gets
// CancelledError at once while `work` runs on to its end and its result is dropped, so `work` must own what it uses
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
    std::thread([completion, fill = std::move(fill)]() mutable {
        runOffMainHeap([&] { detail::completeWith(completion, fill); });
    }).detach();
    co_await completion;
    co_return std::move(**slot);
}

template <class F> Task<void> runOnBackgroundThread(F work) requires std::is_void_v<std::invoke_result_t<F&>>
{
    ExternalCompletion<void> completion;
    std::thread([completion, work = std::move(work)]() mutable {
        runOffMainHeap([&] { detail::completeWith(completion, work); });
    }).detach();
    co_await completion;
}

} // namespace kavelo::async
