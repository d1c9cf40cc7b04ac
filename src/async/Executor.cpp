#include "async/Executor.h"

#include "async/TaskContext.h"

#include <mutex>

namespace kavelo::async {

namespace detail {

// Lets outside work reach its executor for as long as the executor lives, from any thread.
struct ExecutorLink {
    std::mutex mutex;
    Executor* executor = nullptr;

    void began()
    {
        std::lock_guard lock(mutex);
        if (executor)
            executor->externalWorkBegan();
    }
    void ended(std::function<void()>& then)
    {
        std::lock_guard lock(mutex);
        if (executor)
            executor->externalWorkEnded(std::move(then));
    }
    void detach() noexcept
    {
        std::lock_guard lock(mutex);
        executor = nullptr;
    }
};

} // namespace detail

Executor::Executor()
    : m_link(std::make_shared<detail::ExecutorLink>())
{
    m_link->executor = this;
}

Executor::~Executor()
{
    // Implementations call shutdown() while they are still whole; this only catches a miss.
    shutdown();
}

ExternalWork Executor::beginExternalWork()
{
    m_link->began();
    return ExternalWork(m_link);
}

void Executor::adopt(std::shared_ptr<detail::TaskContext> task)
{
    if (m_shutDown) { // spawned from a destructor after the executor has let go of its tasks
        task->abandon();
        return;
    }
    detail::TaskContext& context = *task;
    m_live.push_back(std::move(task));
    context.m_liveEntry = std::prev(m_live.end());
    context.m_live = true;
}

void Executor::release(detail::TaskContext& task) noexcept
{
    if (!task.m_live)
        return;
    task.m_live = false;
    m_live.erase(task.m_liveEntry);
}

void Executor::shutdown() noexcept
{
    if (m_shutDown)
        return;
    m_link->detach();
    // Destroying a frame can spawn or finish other tasks; take them one at a time.
    while (!m_live.empty()) {
        std::shared_ptr<detail::TaskContext> task = std::move(m_live.front());
        m_live.pop_front();
        task->m_live = false;
        task->abandon();
    }
    m_shutDown = true;
}

ExternalWork& ExternalWork::operator=(ExternalWork&& other) noexcept
{
    if (this != &other) {
        finish();
        m_link = std::move(other.m_link);
    }
    return *this;
}

ExternalWork::~ExternalWork()
{
    finish();
}

bool ExternalWork::finish(std::function<void()> then)
{
    std::shared_ptr<detail::ExecutorLink> link = std::move(m_link);
    if (!link)
        return false;
    link->ended(then);
    // `then` is dropped here, outside the link's lock, when the executor is gone.
    return true;
}

} // namespace kavelo::async
