#pragma once

#include "async/ExternalCompletion.h"
#include "async/Task.h"

#include <exception>
#include <functional>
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
    ExternalCompletion<R> completion;
    std::thread([completion, work = std::move(work)]() mutable { detail::completeWith(completion, work); }).detach();
    co_return co_await completion;
}

template <class F> Task<void> runOnBackgroundThread(F work) requires std::is_void_v<std::invoke_result_t<F&>>
{
    ExternalCompletion<void> completion;
    std::thread([completion, work = std::move(work)]() mutable { detail::completeWith(completion, work); }).detach();
    co_await completion;
}

} // namespace kavelo::async
