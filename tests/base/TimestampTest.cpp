/*
 * Checks how Timestamp moves between Unix microseconds and ISO 8601 text. iso8601 writes whole UTC
 * seconds ending in Z. parseIso8601 also accepts a fraction and numeric offsets, and returns an
 * empty optional for text that breaks the form.
 */
#include "base/Timestamp.h"

#include <gtest/gtest.h>

using kavelo::Timestamp;
using namespace std::chrono_literals;

TEST(Timestamp, WritesWholeSecondsInUtc)
{
    const auto t = *Timestamp::parseIso8601("2025-03-04T08:15:30Z");
    EXPECT_EQ(t.iso8601(), "2025-03-04T08:15:30Z");
    // A fraction is dropped towards the past, also before 1970.
    EXPECT_EQ((t + 999ms).iso8601(), "2025-03-04T08:15:30Z");
    EXPECT_EQ(Timestamp::fromUnixMicroseconds(-1).iso8601(), "1969-12-31T23:59:59Z");
    EXPECT_EQ((t + 999ms).wholeSecond(), t);
}

TEST(Timestamp, ReadsTheWrittenFormAndTolerantVariants)
{
    struct Case {
        const char* text;
        std::int64_t unixMicroseconds;
    };
    // Offsets are subtracted to reach UTC: 02:00 at +02:00 is 0, and 00:00 at -0130 is 90 minutes
    // later, so 5400 s or 5'400'000'000 µs.
    const Case cases[] = {
        { "1970-01-01T00:00:00Z", 0 },
        { "2000-02-29T12:00:00Z", 951'825'600'000'000 },
        { "1970-01-01T00:00:01.5Z", 1'500'000 },
        { "1970-01-01T02:00:00+02:00", 0 },
        { "1970-01-01T00:00:00-0130", 5'400'000'000 },
    };
    for (const auto& c : cases) {
        const auto parsed = Timestamp::parseIso8601(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->unixMicroseconds(), c.unixMicroseconds) << c.text;
    }
}

TEST(Timestamp, RejectsMalformedText)
{
    // Each entry breaks one rule: a missing time or zone, an impossible day or hour, a wrong
    // separator or digit count, trailing text, an empty fraction or a signed year.
    for (const char* text : { "", "2025-03-04", "2025-03-04T08:15:30", "2025-02-30T00:00:00Z", "2025-03-04T24:00:00Z",
             "2025-03-04 08:15:30Z", "2025-3-04T08:15:30Z", "2025-03-04T08:15:30Zjunk", "2025-03-04T08:15:30.Z",
             "+2025-03-04T08:15:30Z" }) {
        EXPECT_FALSE(Timestamp::parseIso8601(text)) << text;
    }
}
