/*
 * Checks the automatic-snapshot policy's pure functions: the offered intervals in minutes, how a
 * stored value maps onto one of them, when a timer tick may capture, and when changing the setting
 * should capture at once. Each case table runs in a loop that streams the inputs, so a failing row
 * can be identified.
 */
#include "engine/capture/AutoSnapshotPolicy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

using namespace kavelo;

TEST(AutoSnapshotPolicy, IntervalsAndStoredValues)
{
    EXPECT_EQ(AutoSnapshotPolicy::intervals(), (std::vector<std::int64_t> { 0, 5, 10, 30, 60 }));

    // Any stored value not in the offered list maps to 0, including negatives, an unlisted 15 and
    // INT64_MAX. A missing value also yields 0.
    const std::vector<std::pair<std::optional<std::int64_t>, std::int64_t>> cases {
        { std::nullopt, 0 },
        { 0, 0 },
        { 5, 5 },
        { 30, 30 },
        { 60, 60 },
        { 15, 0 },
        { -5, 0 },
        { 120, 0 },
        { INT64_MAX, 0 },
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(AutoSnapshotPolicy::interval(stored), expected) << stored.value_or(-999);
}

TEST(AutoSnapshotPolicy, ShouldCapture)
{
    struct Case {
        std::int64_t minutes;
        bool onboarded, trusted, busy;
        bool expected;
    };
    // Capture happens only for a listed non-zero interval, with onboarding done, permission
    // granted and the app not busy. Each false row flips exactly one of these.
    const std::vector<Case> cases {
        { 5, true, true, false, true },
        { 60, true, true, false, true },
        { 5, true, true, true, false }, // busy
        { 5, true, false, false, false }, // no permission
        { 5, false, true, false, false }, // first run not done
        { 0, true, true, false, false }, // off
        { 15, true, true, false, false }, // not offered
        { -5, true, true, false, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoSnapshotPolicy::shouldCapture(c.minutes, c.onboarded, c.trusted, c.busy), c.expected)
            << c.minutes << " onboarded=" << c.onboarded << " trusted=" << c.trusted << " busy=" << c.busy;
}

TEST(AutoSnapshotPolicy, CaptureImmediatelyOnlyWhenSwitchedOn)
{
    // The first argument is the previous interval and the second the new one. Only a change from 0
    // to a listed non-zero value is true.
    EXPECT_TRUE(AutoSnapshotPolicy::captureImmediately(0, 10));
    EXPECT_TRUE(AutoSnapshotPolicy::captureImmediately(0, 5));
    EXPECT_FALSE(AutoSnapshotPolicy::captureImmediately(0, 0));
    EXPECT_FALSE(AutoSnapshotPolicy::captureImmediately(5, 10));
    EXPECT_FALSE(AutoSnapshotPolicy::captureImmediately(10, 0));
    EXPECT_FALSE(AutoSnapshotPolicy::captureImmediately(0, 15));
    EXPECT_FALSE(AutoSnapshotPolicy::captureImmediately(15, 10)); // an unlisted previous value
}
