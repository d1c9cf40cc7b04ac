#pragma once

#include "base/Timestamp.h"

#include <chrono>

namespace kavelo {

// A point on a monotonic time line: it never jumps back, whatever happens to the wall clock.
using MonotonicTime = std::chrono::time_point<std::chrono::steady_clock, std::chrono::nanoseconds>;

// One source for both wall time and monotonic time. The process reads time through
// Clock::current(), which is the system clock unless something (the virtual-time executor of
// the tests, the simulated desktop) installs another.
class Clock {
public:
    virtual ~Clock() = default;

    virtual MonotonicTime monotonicNow() const = 0;
    virtual Timestamp wallNow() const = 0;

    static Clock& system();
    static Clock& current();

    // Makes `clock` the current clock (nullptr goes back to the system clock). Returns the clock
    // that was current before.
    static Clock* install(Clock* clock);
};

// A clock that moves only when told to; wall time is the start instant plus the time advanced.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Timestamp wallStart = Timestamp::fromUnixSeconds(1'765'000'000));

    MonotonicTime monotonicNow() const override { return m_monotonic; }
    Timestamp wallNow() const override;

    void advance(std::chrono::nanoseconds by);
    void advanceTo(MonotonicTime to); // never moves back

private:
    MonotonicTime m_monotonic { std::chrono::hours(1) };
    MonotonicTime m_monotonicStart { m_monotonic };
    Timestamp m_wallStart;
};

// Installs a clock for the lifetime of the object and restores the previous one afterwards.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock)
        : m_previous(Clock::install(&clock))
    {
    }
    ~ScopedClock() { Clock::install(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

} // namespace kavelo
