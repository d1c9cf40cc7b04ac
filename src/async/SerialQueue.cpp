#include "async/SerialQueue.h"

#include "base/ThreadHeap.h"

#include <exception>
#include <utility>

namespace kavelo::async {

SerialQueue::SerialQueue(Executor& executor)
    : m_executor(executor)
    , m_shared(std::make_shared<Shared>())
    , m_self(std::make_shared<SerialQueue*>(this))
{
}

SerialQueue::~SerialQueue()
{
    close();
}

void SerialQueue::push(Work work, Failed failed)
{
    if (m_closed) {
        try {
            (void)work();
        } catch (...) {
            if (!failed)
                throw;
            failed(std::current_exception());
        }
        return;
    }
    if (!m_thread.joinable())
        // The thread serves for the queue's life (a scan's or a write's allocations are many):
        // off the main thread's heap.
        m_thread = std::thread([shared = m_shared, owner = std::weak_ptr<SerialQueue*>(m_self)]() mutable {
            runOffMainHeap([&] { serve(std::move(shared), std::move(owner)); });
        });
    ++m_unapplied;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->queued.push_back({ std::move(work), std::move(failed), m_executor.beginExternalWork() });
    }
    m_shared->changed.notify_all();
}

void SerialQueue::serve(std::shared_ptr<Shared> shared, std::weak_ptr<SerialQueue*> owner)
{
    while (true) {
        Job job;
        {
            std::unique_lock lock(shared->mutex);
            shared->changed.wait(lock, [&] { return !shared->queued.empty() || shared->closing; });
            if (shared->queued.empty())
                return;
            job = std::move(shared->queued.front());
            shared->queued.pop_front();
            shared->running = true;
        }
        std::function<void()> result;
        try {
            result = job.work();
        } catch (...) {
            // Never dropped: what the piece threw takes the place of its result, so that whoever
            // waits for that result hears of the failure.
            result = [failed = std::move(job.failed), error = std::current_exception()] {
                if (!failed)
                    std::rethrow_exception(error);
                failed(error);
            };
        }
        {
            const std::lock_guard lock(shared->mutex);
            shared->ended.push_back(std::move(result));
        }
        // The result is on its way before the piece counts as ended, so that whoever waited for
        // the end finds it posted.
        job.outstanding.finish([owner] {
            if (const auto self = owner.lock())
                (*self)->applyEnded();
        });
        {
            const std::lock_guard lock(shared->mutex);
            shared->running = false;
        }
        shared->changed.notify_all();
    }
}

void SerialQueue::waitUntilEnded()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock, [&] { return m_shared->queued.empty() && !m_shared->running; });
}

void SerialQueue::applyEnded()
{
    // One at a time: a result may queue another write or wait for the queue.
    while (true) {
        std::function<void()> result;
        {
            const std::lock_guard lock(m_shared->mutex);
            if (m_shared->ended.empty())
                return;
            result = std::move(m_shared->ended.front());
            m_shared->ended.pop_front();
        }
        --m_unapplied;
        if (result)
            result();
    }
}

void SerialQueue::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_self.reset();
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->closing = true;
    }
    m_shared->changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    const std::lock_guard lock(m_shared->mutex);
    m_shared->ended.clear();
    m_unapplied = 0;
}

} // namespace kavelo::async
