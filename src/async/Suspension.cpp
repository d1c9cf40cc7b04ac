/*
 * Holds one wait's state in an atomic that moves from Waiting to Woken or Cancelled only once, by
 * compare-exchange, so whichever of wake() and the cancel handler comes first posts the single
 * resume, and the later call does nothing.
 */
#include "async/Suspension.h"

#include <stdexcept>

namespace kavelo::async::detail {

Suspension::~Suspension()
{
    leave();
}

bool Suspension::enter(bool cancellable)
{
    TaskContext* context = TaskContext::current();
    if (!context)
        throw std::logic_error("async: a wait was awaited outside a task");
    // Owning the context keeps it alive for resolve() and leave() for as long as the wait lasts.
    m_context = context->shared_from_this();
    m_cancellable = cancellable;
    if (cancellable && context->isCancelled()) {
        m_state.store(Cancelled, std::memory_order_relaxed);
        return true;
    }
    return false;
}

void Suspension::suspend(std::coroutine_handle<> handle)
{
    m_handle = handle;
    if (!m_cancellable)
        return;
    m_node.handler = [this] { resolve(Cancelled); };
    m_registered = true;
    if (!m_context->addCancelHandler(&m_node)) {
        m_registered = false;
        resolve(Cancelled); // cancelled on another thread since enter()
    }
}

bool Suspension::wake() noexcept
{
    return resolve(Woken);
}

bool Suspension::resolve(State state) noexcept
{
    int expected = Waiting;
    if (!m_state.compare_exchange_strong(expected, state, std::memory_order_acq_rel))
        return false;
    m_context->postResume(m_handle);
    return true;
}

bool Suspension::leave() noexcept
{
    // Unregisters only if suspend() registered the handler; the flag makes the destructor's call
    // to leave() after await_resume do nothing.
    if (m_registered) {
        m_registered = false;
        m_context->removeCancelHandler(&m_node);
    }
    return m_state.load(std::memory_order_acquire) == Cancelled;
}

} // namespace kavelo::async::detail
