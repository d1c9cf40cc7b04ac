/*
 * Converts instants to and from the ISO 8601 text of workspace files, and reads the current wall
 * time from the installed clock. iso8601() truncates to whole seconds and clamps the year to 0000
 * to 9999 before formatting. parseIso8601() reads the text left to right with one shared position,
 * which the digits() and expect() helpers advance only when they succeed. It then checks the
 * calendar date and the time fields, adds any fraction of a second and subtracts the zone offset
 * to reach UTC.
 */
#include "base/Timestamp.h"

#include "base/Clock.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace kavelo {

using namespace std::chrono;

Timestamp Timestamp::now()
{
    return Clock::current().wallNow();
}

Timestamp Timestamp::wholeSecond() const
{
    // floor rounds towards the past even before 1970: an instant 1.5 s before the epoch gives -2
    // s, not -1 s.
    return Timestamp(TimePoint(floor<seconds>(m_point)));
}

std::string Timestamp::iso8601() const
{
    // With the year clamped to four digits, "%04d" never writes a minus sign or a fifth digit, so
    // the result always has 20 characters.
    constexpr auto earliest = sys_days(year(0) / January / 1);
    constexpr auto latest = sys_days(year(9999) / December / 31) + hours(23) + minutes(59) + seconds(59);
    auto point = floor<seconds>(m_point);
    if (point < earliest)
        point = earliest;
    if (point > latest)
        point = latest;

    // floor<days> rather than a cast keeps the time of day in 0 to 86399 s for instants before the
    // epoch, so hh_mm_ss never sees a negative span.
    const auto day = floor<days>(point);
    const year_month_day date(day);
    const hh_mm_ss<seconds> time(point - day);

    // Room for the 20 characters plus the terminating NUL.
    std::array<char, 32> buffer {};
    std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
        static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
    return buffer.data();
}

namespace {

// Reads exactly `count` decimal digits at `pos`.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t count)
{
    // On any failure `pos` is left where it was; only a full run of digits moves it.
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return value;
}

bool expect(std::string_view text, std::size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

std::optional<Timestamp> Timestamp::parseIso8601(std::string_view text)
{
    std::size_t pos = 0;
    const auto y = digits(text, pos, 4);
    if (!y || !expect(text, pos, '-'))
        return std::nullopt;
    const auto mo = digits(text, pos, 2);
    if (!mo || !expect(text, pos, '-'))
        return std::nullopt;
    const auto d = digits(text, pos, 2);
    if (!d || !expect(text, pos, 'T'))
        return std::nullopt;
    const auto h = digits(text, pos, 2);
    if (!h || !expect(text, pos, ':'))
        return std::nullopt;
    const auto mi = digits(text, pos, 2);
    if (!mi || !expect(text, pos, ':'))
        return std::nullopt;
    const auto s = digits(text, pos, 2);
    if (!s)
        return std::nullopt;

    const year_month_day date { year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d)) };
    // ok() refuses dates such as 2023-02-30, and a leap second (:60) is refused as well.
    if (!date.ok() || *h > 23 || *mi > 59 || *s > 59)
        return std::nullopt;

    microseconds fraction { 0 };
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const std::size_t start = pos;
        // The first fraction digit is worth 100000 µs: ".25" gives 2*100000 + 5*10000 = 250000 µs.
        // After six digits `scale` drops to 0, so further digits are still read but add nothing,
        // which truncates.
        std::int64_t scale = 100000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += microseconds((text[pos] - '0') * scale);
            scale /= 10;
            ++pos;
        }
        // A dot with no digit after it, as in "12:00:30.Z", gives none.
        if (pos == start)
            return std::nullopt;
    }

    minutes offset { 0 };
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        const auto oh = digits(text, pos, 2);
        if (!oh)
            return std::nullopt;
        // The colon is optional, so "+02:00" and "+0200" both read as 120 minutes.
        if (pos < text.size() && text[pos] == ':')
            ++pos;
        const auto om = digits(text, pos, 2);
        if (!om || *oh > 23 || *om > 59)
            return std::nullopt;
        offset = minutes(sign * (*oh * 60 + *om));
    } else {
        return std::nullopt;
    }
    // Any text left after the zone, such as a trailing space, gives none.
    if (pos != text.size())
        return std::nullopt;

    // The offset is subtracted to reach UTC: "2024-05-01T12:00:00+02:00" gives 10:00:00 UTC.
    const auto point = sys_days(date) + hours(*h) + minutes(*mi) + seconds(*s) + fraction - offset;
    return Timestamp(time_point_cast<Duration>(point));
}

} // namespace kavelo
