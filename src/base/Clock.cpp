/*
 * Supplies the process-wide clock: a steady and system clock pair by default, replaced through an
 * atomic pointer that install() swaps. A manual clock derives its wall time from how far its
 * monotonic time has moved.
 */
#include "base/Clock.h"

#include <atomic>

namespace kavelo {

namespace {

class SystemClock final : public Clock {
public:
    MonotonicTime monotonicNow() const override
    {
        return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now());
    }
    Timestamp wallNow() const override
    {
        return Timestamp(std::chrono::time_point_cast<Timestamp::Duration>(std::chrono::system_clock::now()));
    }
};

SystemClock g_system;
std::atomic<Clock*> g_current { nullptr };

} // namespace

Clock& Clock::system()
{
    return g_system;
}

Clock& Clock::current()
{
    Clock* clock = g_current.load(std::memory_order_acquire);
    // Null means nothing is installed, so reads fall back to the system clock.
    return clock ? *clock : g_system;
}

Clock* Clock::install(Clock* clock)
{
    return g_current.exchange(clock, std::memory_order_acq_rel);
}

ManualClock::ManualClock(Timestamp wallStart)
    : m_wallStart(wallStart)
{
}

Timestamp ManualClock::wallNow() const
{
    // m_monotonicStart keeps the initial monotonic value, so after advance(5s) the wall time is
    // the start instant plus 5s.
    return m_wallStart + (m_monotonic - m_monotonicStart);
}

void ManualClock::advance(std::chrono::nanoseconds by)
{
    // Zero and negative steps are ignored, keeping the time monotonic.
    if (by.count() > 0)
        m_monotonic += by;
}

void ManualClock::advanceTo(MonotonicTime to)
{
    if (to > m_monotonic)
        m_monotonic = to;
}

} // namespace kavelo
