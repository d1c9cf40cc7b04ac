#include "async/TaskContext.h"

#include "async/CancelledError.h"
#include "async/Executor.h"
#include "async/Suspension.h"
#include "async/Task.h"

#include <algorithm>
#include <utility>

namespace kavelo::async::detail {

namespace {

thread_local TaskContext* t_current = nullptr;

} // namespace

CurrentTaskScope::CurrentTaskScope(TaskContext* context) noexcept
    : m_previous(std::exchange(t_current, context))
{
}

CurrentTaskScope::~CurrentTaskScope()
{
    t_current = m_previous;
}

TaskContext::TaskContext(Executor& executor)
    : m_executor(&executor)
{
}

TaskContext::~TaskContext() = default;

TaskContext* TaskContext::current() noexcept
{
    return t_current;
}

void TaskContext::cancel()
{
    std::unique_lock lock(m_mutex);
    if (m_cancelled.load(std::memory_order_relaxed))
        return;
    m_cancelled.store(true, std::memory_order_release);
    while (!m_handlers.empty()) {
        CancelNode* node = m_handlers.front();
        m_handlers.erase(m_handlers.begin());
        m_runningHandler = node;
        m_handlerThread = std::this_thread::get_id();
        {
            // Moved out: the registration may be destroyed by the handler itself.
            std::function<void()> handler = std::move(node->handler);
            lock.unlock();
            [&]() noexcept { handler(); }(); // a throwing handler ends the program
        }
        lock.lock();
        m_runningHandler = nullptr;
        m_handlerReturned.notify_all();
    }
}

bool TaskContext::addCancelHandler(CancelNode* node)
{
    std::lock_guard lock(m_mutex);
    if (m_cancelled.load(std::memory_order_relaxed))
        return false;
    m_handlers.push_back(node);
    return true;
}

void TaskContext::removeCancelHandler(CancelNode* node)
{
    std::unique_lock lock(m_mutex);
    auto it = std::find(m_handlers.begin(), m_handlers.end(), node);
    if (it != m_handlers.end()) {
        m_handlers.erase(it);
        return;
    }
    if (m_runningHandler == node && m_handlerThread != std::this_thread::get_id())
        m_handlerReturned.wait(lock, [&] { return m_runningHandler != node; });
}

void TaskContext::resume(std::coroutine_handle<> handle)
{
    if (!m_frameAlive)
        return;
    CurrentTaskScope scope(this);
    handle.resume();
    // Frames handed over by awaiting or finishing a task (see handOff()).
    while (std::coroutine_handle<> next = std::exchange(t_handOff, {}))
        next.resume();
}

void TaskContext::postResume(std::coroutine_handle<> handle)
{
    m_executor->post([self = shared_from_this(), handle] { self->resume(handle); });
}

void TaskContext::addDoneWaiter(Suspension* waiter)
{
    m_doneWaiters.push_back(waiter);
}

void TaskContext::removeDoneWaiter(Suspension* waiter) noexcept
{
    std::erase(m_doneWaiters, waiter);
}

void TaskContext::start(std::coroutine_handle<> root)
{
    m_frameAlive = true;
    m_executor->adopt(shared_from_this());
    if (!isDone())
        postResume(root);
}

// Nothing here throws while the task's invariants hold (a started task is owned by a shared
// pointer; waking and releasing only queue work): a throw means a broken runtime, and ending the
// program is the right answer to it. NOLINTNEXTLINE(bugprone-exception-escape)
void TaskContext::finish(std::exception_ptr error) noexcept
{
    std::shared_ptr<TaskContext> self = shared_from_this(); // the executor may hold the last reference
    m_frameAlive = false;
    m_error = std::move(error);
    m_done.store(true, std::memory_order_release);
    std::vector<Suspension*> waiters = std::move(m_doneWaiters);
    m_doneWaiters.clear();
    for (Suspension* waiter : waiters)
        waiter->wake();
    m_executor->release(*this);
}

// As finish(); only running out of memory for the cancellation error could throw here.
// NOLINTNEXTLINE(bugprone-exception-escape)
void TaskContext::abandon() noexcept
{
    if (isDone())
        return;
    m_cancelled.store(true, std::memory_order_release);
    {
        CurrentTaskScope scope(this);
        destroyFrame();
    }
    finish(std::make_exception_ptr(CancelledError()));
}

void rootFinished(TaskContext* context) noexcept
{
    context->onRootFinished();
}

} // namespace kavelo::async::detail
