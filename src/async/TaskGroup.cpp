#include "async/TaskGroup.h"

#include "async/Current.h"
#include "async/Suspension.h"

namespace kavelo::async {

namespace {

// Waits, without being cancellable, until one task has finished.
class ChildDone {
public:
    explicit ChildDone(std::shared_ptr<detail::TaskContext> child)
        : m_child(std::move(child))
    {
    }
    ~ChildDone()
    {
        if (m_waiting)
            m_child->removeDoneWaiter(&m_suspension);
    }
    bool await_ready() { return m_suspension.enter(false) || m_child->isDone(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_suspension.suspend(handle);
        m_child->addDoneWaiter(&m_suspension);
        m_waiting = true;
    }
    void await_resume() noexcept
    {
        if (m_waiting) {
            m_waiting = false;
            m_child->removeDoneWaiter(&m_suspension);
        }
        m_suspension.leave();
    }

private:
    std::shared_ptr<detail::TaskContext> m_child;
    detail::Suspension m_suspension;
    bool m_waiting = false;
};

} // namespace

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
    m_forward.reset(); // waits for a forwarding running on another thread
    cancelAll();
}

void TaskGroup::add(std::shared_ptr<detail::TaskContext> child)
{
    bool cancelled;
    {
        std::lock_guard lock(m_mutex);
        m_children.push_back(child);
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
            if (next == m_children.size()) {
                m_children.clear();
                break;
            }
            child = m_children[next];
        }
        ChildDone done(child);
        co_await done;
        if (std::exception_ptr error = child->error())
            errors.push_back(std::move(error));
    }
    co_return errors;
}

} // namespace kavelo::async
