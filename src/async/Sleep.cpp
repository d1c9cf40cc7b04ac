/*
 * Implements the sleep wait: await_ready checks whether the task is already cancelled,
 * await_suspend schedules a timer on the task's executor that wakes the suspension, and
 * await_resume or destruction cancels a timer that has not fired.
 */
#include "async/Sleep.h"

#include "async/CancelledError.h"
#include "async/Current.h"

#include <algorithm>
#include <utility>

namespace kavelo::async {

SleepAwaiter::~SleepAwaiter()
{
    removeTimer();
}

bool SleepAwaiter::await_ready()
{
    return m_suspension.enter(true);
}

void SleepAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    m_suspension.suspend(handle);
    m_executor = &m_suspension.context().executor();
    m_timer = m_executor->scheduleAt(m_deadline, [this] {
        // Cleared before waking, so that removeTimer later does not cancel a timer that has
        // already fired.
        m_timer = 0;
        m_suspension.wake();
    });
}

void SleepAwaiter::await_resume()
{
    if (m_suspension.leave()) {
        removeTimer();
        throw CancelledError();
    }
}

void SleepAwaiter::removeTimer() noexcept
{
    if (m_timer)
        m_executor->cancelTimer(std::exchange(m_timer, 0));
}

SleepAwaiter sleep(std::chrono::nanoseconds duration)
{
    constexpr std::chrono::nanoseconds longest = std::chrono::hours(24 * 365 * 100);
    duration = std::clamp(duration, std::chrono::nanoseconds::zero(), longest);
    return SleepAwaiter(now() + duration);
}

} // namespace kavelo::async
