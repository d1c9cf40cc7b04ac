/*
 * Keeps the group's children as shared task contexts in one list behind m_mutex, cancels them
 * together and collects them in joinAll(). A latch set by cancelAll() makes add() cancel any later
 * child at once. The default constructor routes the enclosing task's cancellation into
 * cancelAll().
 */
#include "async/TaskGroup.h"

#include "async/Current.h"

namespace kavelo::async {

TaskGroup::TaskGroup()
    : m_executor(currentExecutor())
{
    m_forward = onCancel([this] { cancelAll(); });
}

TaskGroup::TaskGroup(Executor& executor)
    : m_executor(executor)
{
}

TaskGroup::~TaskGroup()
{
    // Dropped before cancelAll() so that no forwarded call can still be using m_mutex or
    // m_children once the group's members are destroyed.
    m_forward.reset(); // waits for a forwarding running on another thread
    cancelAll();
}

void TaskGroup::add(std::shared_ptr<detail::TaskContext> child)
{
    bool cancelled;
    {
        std::lock_guard lock(m_mutex);
        m_children.push_back(child);
        // Pushing and reading the flag under one lock means a concurrent cancelAll() either copies
        // this child or this add() sees the flag.
        cancelled = m_cancelled;
    }
    if (cancelled)
        child->cancel();
}

void TaskGroup::cancelAll()
{
    std::vector<std::shared_ptr<detail::TaskContext>> children;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        // Copied so that each cancel(), and the handlers it runs, happens with m_mutex released.
        children = m_children;
    }
    for (const auto& child : children)
        child->cancel();
}

bool TaskGroup::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

std::size_t TaskGroup::size() const
{
    std::lock_guard lock(m_mutex);
    return m_children.size();
}

Task<std::vector<std::exception_ptr>> TaskGroup::joinAll()
{
    std::vector<std::exception_ptr> errors;
    for (std::size_t next = 0;; ++next) {
        std::shared_ptr<detail::TaskContext> child;
        {
            std::lock_guard lock(m_mutex);
            // The index is checked against the live size each round, so children spawned during
            // the wait are joined too.
            if (next == m_children.size()) {
                m_children.clear();
                break;
            }
            child = m_children[next];
        }
        detail::DoneAwaiter done(child, false); // the children end on the forwarded cancellation
        co_await done;
        if (std::exception_ptr error = child->error())
            errors.push_back(std::move(error));
    }
    co_return errors;
}

} // namespace kavelo::async
