/*
 * Ties a cancellation handler to a move-only registration. onCancel adds a node to the current
 * task's context; when the context refuses it, the handler runs at once and an empty registration
 * returns.
 */
#include "async/Cancellation.h"

#include "async/TaskContext.h"

#include <stdexcept>

namespace kavelo::async {

CancelRegistration::CancelRegistration() noexcept = default;
CancelRegistration::CancelRegistration(CancelRegistration&&) noexcept = default;

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept
{
    if (this != &other) {
        // Removes this registration's own handler before taking over the other's.
        reset();
        m_context = std::move(other.m_context);
        m_node = std::move(other.m_node);
    }
    return *this;
}

CancelRegistration::~CancelRegistration()
{
    reset();
}

bool CancelRegistration::isActive() const noexcept
{
    // False once moved from or reset, and once the context reports cancellation.
    return m_node && !m_context->isCancelled();
}

void CancelRegistration::reset() noexcept
{
    // Removed before the node is freed, since the context holds only its raw pointer.
    if (m_context && m_node)
        m_context->removeCancelHandler(m_node.get());
    m_node.reset();
    m_context.reset();
}

CancelRegistration onCancel(std::function<void()> handler)
{
    detail::TaskContext* context = detail::TaskContext::current();
    if (!context)
        throw std::logic_error("async::onCancel called outside a task");
    auto node = std::make_unique<detail::CancelNode>(detail::CancelNode { std::move(handler) });
    if (!context->addCancelHandler(node.get())) {
        node->handler();
        return {};
    }
    CancelRegistration registration;
    // Keeps the context alive so reset can still reach it after the task ends.
    registration.m_context = context->shared_from_this();
    registration.m_node = std::move(node);
    return registration;
}

} // namespace kavelo::async
