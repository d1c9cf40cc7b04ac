/*
 * Requeues the awaiting coroutine through its task context's postResume(), so it runs again after
 * the work already queued.
 */
#include "async/Yield.h"

#include "async/TaskContext.h"

#include <stdexcept>

namespace kavelo::async {

void YieldAwaiter::await_suspend(std::coroutine_handle<> handle) const
{
    detail::TaskContext* context = detail::TaskContext::current();
    if (!context)
        throw std::logic_error("async::yield awaited outside a task");
    context->postResume(handle);
}

} // namespace kavelo::async
