#pragma once

#include "async/Executor.h"
#include "async/Suspension.h"
#include "base/Clock.h"

#include <chrono>
#include <coroutine>

namespace kavelo::async {

// The wait of sleep() and sleepUntil(): a timer on the current executor's clock. It throws
// CancelledError at once when the task is already cancelled, and ends early with CancelledError
// (its timer removed) when the task is cancelled while it waits.
class [[nodiscard]] SleepAwaiter {
public:
    explicit SleepAwaiter(MonotonicTime deadline) noexcept
        : m_deadline(deadline)
    {
    }
    ~SleepAwaiter();
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;

    bool await_ready();
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume();

private:
    void removeTimer() noexcept;

    MonotonicTime m_deadline;
    detail::Suspension m_suspension;
    Executor* m_executor = nullptr;
    Executor::TimerId m_timer = 0;
};

// co_await sleepUntil(t): waits until the executor's clock reaches t (a time already past still
// gives other ready work a turn first).
inline SleepAwaiter sleepUntil(MonotonicTime deadline) noexcept
{
    return SleepAwaiter(deadline);
}

// co_await sleep(d): waits for d from the current executor's now(), rounded up to whole
// nanoseconds; a negative d counts as zero, and one beyond a hundred years as a hundred years.
SleepAwaiter sleep(std::chrono::nanoseconds duration);

template <class Rep, class Period> SleepAwaiter sleep(std::chrono::duration<Rep, Period> duration)
{
    constexpr std::chrono::hours longest(24 * 365 * 100);
    if (!(duration < longest)) // also catches a NaN
        return sleep(std::chrono::nanoseconds(longest));
    if (duration <= std::chrono::duration<Rep, Period>::zero())
        return sleep(std::chrono::nanoseconds::zero());
    return sleep(std::chrono::ceil<std::chrono::nanoseconds>(duration));
}

} // namespace kavelo::async
