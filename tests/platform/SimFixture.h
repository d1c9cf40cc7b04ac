#pragma once

#include "base/Clock.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace kavelo::testing {

// A simulated desktop installed as the platform, on a manual clock installed as the clock.
class SimTest : public ::testing::Test {
protected:
    ManualClock clock;
    ScopedClock scopedClock { clock };
    sim::SimDesktop desk { sim::SimDesktop::Options { .clock = &clock } };
    platform::ScopedPlatform scopedPlatform { desk };

    MonotonicTime start = clock.monotonicNow();
    std::chrono::nanoseconds elapsed() const { return clock.monotonicNow() - start; }
};

} // namespace kavelo::testing
