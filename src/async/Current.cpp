/*
 * Answers questions about the running task through the thread's current task context, falling back
 * to process-wide answers when none is set.
 */
#include "async/Current.h"

#include "async/CancelledError.h"
#include "async/Executor.h"
#include "async/TaskContext.h"

#include <stdexcept>

namespace kavelo::async {

bool inTask() noexcept
{
    return detail::TaskContext::current() != nullptr;
}

bool isCancelled() noexcept
{
    detail::TaskContext* context = detail::TaskContext::current();
    return context && context->isCancelled();
}

void checkCancellation()
{
    if (isCancelled())
        throw CancelledError();
}

Executor& currentExecutor()
{
    detail::TaskContext* context = detail::TaskContext::current();
    if (!context)
        throw std::logic_error("async::currentExecutor called outside a task");
    return context->executor();
}

MonotonicTime now()
{
    detail::TaskContext* context = detail::TaskContext::current();
    // Inside a task, time comes from the executor's clock, so it can differ from the process clock
    // read outside one.
    return context ? context->executor().now() : Clock::current().monotonicNow();
}

} // namespace kavelo::async
