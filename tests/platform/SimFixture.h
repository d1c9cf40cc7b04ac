#pragma once

#include "async/VirtualExecutor.h"
#include "base/Clock.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

namespace kavelo::testing {

// A simulated desktop installed as the platform, on the virtual time of a VirtualExecutor (which
// installs its ManualClock as the clock). Calls that block in the simulation advance that clock.
// A plain object, for tables of cases that make one scene per case; SimTest is the fixture.
class SimScene {
public:
    async::VirtualExecutor executor;
    ManualClock& clock = executor.manualClock();
    sim::SimDesktop desk { sim::SimDesktop::Options { .clock = &clock } };
    platform::ScopedPlatform scopedPlatform { desk };

    MonotonicTime start = clock.monotonicNow();
    std::chrono::nanoseconds elapsed() const { return clock.monotonicNow() - start; }
};

class SimTest : public ::testing::Test, public SimScene { };

} // namespace kavelo::testing
