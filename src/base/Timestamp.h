#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo {

// An absolute point in time, kept to the microsecond in memory. Workspace files hold whole
// seconds (see iso8601()).
class Timestamp {
public:
    using Duration = std::chrono::microseconds;
    using TimePoint = std::chrono::sys_time<Duration>;

    constexpr Timestamp() = default;
    constexpr explicit Timestamp(TimePoint point)
        : m_point(point)
    {
    }

    static constexpr Timestamp fromUnixSeconds(std::int64_t seconds)
    {
        return Timestamp(TimePoint(std::chrono::seconds(seconds)));
    }
    static constexpr Timestamp fromUnixMicroseconds(std::int64_t microseconds)
    {
        return Timestamp(TimePoint(Duration(microseconds)));
    }

    // The installed clock's wall time (see Clock::current()).
    static Timestamp now();

    constexpr TimePoint timePoint() const { return m_point; }
    constexpr std::int64_t unixMicroseconds() const { return m_point.time_since_epoch().count(); }

    // The whole second at or before this instant.
    Timestamp wholeSecond() const;

    // "YYYY-MM-DDTHH:MM:SSZ" in UTC; the fraction of a second is dropped (rounded towards the past).
    // Years outside 0000...9999 cannot be written in this form; they are clamped to its range.
    std::string iso8601() const;

    // Reads the form iso8601() writes. Also takes a fraction of a second ("...:30.25Z") and a
    // zone offset ("+02:00", "-0530") in place of "Z". Anything else gives none.
    static std::optional<Timestamp> parseIso8601(std::string_view text);

    template <class Rep, class Period> constexpr Timestamp operator+(std::chrono::duration<Rep, Period> d) const
    {
        return Timestamp(m_point + std::chrono::duration_cast<Duration>(d));
    }
    template <class Rep, class Period> constexpr Timestamp operator-(std::chrono::duration<Rep, Period> d) const
    {
        return Timestamp(m_point - std::chrono::duration_cast<Duration>(d));
    }
    constexpr Duration operator-(Timestamp other) const { return m_point - other.m_point; }

    constexpr auto operator<=>(const Timestamp&) const = default;

private:
    TimePoint m_point {};
};

} // namespace kavelo
