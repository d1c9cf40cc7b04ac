/*
 * Checks that ManualClock's advance moves wall and monotonic readings by the same amount and that
 * advanceTo does not go backwards. Also checks that ScopedClock makes its clock Clock::current, as
 * seen through Timestamp::now, only for its scope.
 */
#include "base/Clock.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace std::chrono_literals;

TEST(Clock, ManualClockMovesWallAndMonotonicTimeTogether)
{
    ManualClock clock(Timestamp::fromUnixSeconds(100));
    const auto start = clock.monotonicNow();
    clock.advance(1500ms);
    EXPECT_EQ(clock.monotonicNow() - start, 1500ms);
    // 100 s plus 1.5 s gives 101'500'000 microseconds.
    EXPECT_EQ(clock.wallNow(), Timestamp::fromUnixMicroseconds(101'500'000));
    clock.advanceTo(start); // never back
    EXPECT_EQ(clock.monotonicNow() - start, 1500ms);
}

TEST(Clock, ScopedClockInstallsAndRestores)
{
    ManualClock clock(Timestamp::fromUnixSeconds(42));
    EXPECT_EQ(&Clock::current(), &Clock::system());
    {
        ScopedClock scope(clock);
        EXPECT_EQ(Timestamp::now(), Timestamp::fromUnixSeconds(42));
    }
    EXPECT_EQ(&Clock::current(), &Clock::system());
}
