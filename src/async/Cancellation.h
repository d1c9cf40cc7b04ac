#pragma once

#include <functional>
#include <memory>

namespace kavelo::async {

namespace detail {
class TaskContext;
struct CancelNode;
} // namespace detail

// A cancellation handler registered with a task (see onCancel). Destroying or reset()ting the
// registration removes the handler; if the handler is running on another thread at that moment,
// it waits until the handler has returned, so nothing it uses can go away under it. Move-only.
class [[nodiscard]] CancelRegistration {
public:
    CancelRegistration() noexcept;
    CancelRegistration(CancelRegistration&&) noexcept;
    CancelRegistration& operator=(CancelRegistration&&) noexcept;
    CancelRegistration(const CancelRegistration&) = delete;
    CancelRegistration& operator=(const CancelRegistration&) = delete;
    ~CancelRegistration();

    // True while the handler is registered and has not run.
    bool isActive() const noexcept;
    void reset() noexcept;

private:
    friend CancelRegistration onCancel(std::function<void()> handler);

    std::shared_ptr<detail::TaskContext> m_context;
    std::unique_ptr<detail::CancelNode> m_node;
};

// Registers `handler` to run when the current task is cancelled: at once, synchronously inside
// this call, when the task is already cancelled; otherwise synchronously on the thread that calls
// cancel() (the executor's thread, or any other), at most once. A handler must not throw nor
// block; handlers that touch executor-thread state from another thread must post there instead.
// Throws std::logic_error outside a task.
CancelRegistration onCancel(std::function<void()> handler);

} // namespace kavelo::async
