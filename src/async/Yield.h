#pragma once

#include <coroutine>

namespace kavelo::async {

// The wait of yield(): requeues the task at the back of its executor's ready queue. It does not
// throw, not even when the task is cancelled; pair it with checkCancellation() where needed.
class [[nodiscard]] YieldAwaiter {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept { }
};

// co_await yield(): gives the other ready work a turn.
inline YieldAwaiter yield() noexcept
{
    return {};
}

} // namespace kavelo::async
