// The first-run flow's steps, as tables, and the flow following the permission.
#include "ui/onboarding/OnboardingFlow.h"

#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

namespace Steps = ui::OnboardingSteps;

TEST(OnboardingSteps, StartAdvanceAndPermissionChanges)
{
    EXPECT_EQ(Steps::initial(false, false), 0); // a fresh install
    EXPECT_EQ(Steps::initial(false, true), 0);
    EXPECT_EQ(Steps::initial(true, false), 1); // a returning person without the permission
    EXPECT_EQ(Steps::next(0), 1);
    EXPECT_EQ(Steps::next(2), 3);
    EXPECT_EQ(Steps::next(3), 3);
    EXPECT_FALSE(Steps::canAdvance(1, false));
    EXPECT_TRUE(Steps::canAdvance(1, true));
    EXPECT_TRUE(Steps::canAdvance(0, false));

    struct Case {
        int step;
        bool granted;
        int after;
    };
    const Case cases[] = {
        { 0, false, 0 }, // before the permission step nothing moves
        { 1, false, 1 },
        { 2, false, 1 }, // lost after the permission step: back to it
        { 3, false, 1 },
        { 2, true, 2 }, // granted never moves the flow
        { 1, true, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Steps::afterPermissionChange(c.step, c.granted), c.after) << c.step << " " << c.granted;
}

TEST(OnboardingFlow, FollowsThePermissionWhileShown)
{
    ui::OnboardingFlow flow;
    flow.setGranted(true);
    flow.start();
    EXPECT_EQ(flow.step(), 0);
    flow.advance();
    flow.advance();
    flow.advance();
    EXPECT_EQ(flow.step(), 3);
    flow.setGranted(false);
    EXPECT_EQ(flow.step(), 1);
    flow.advance(); // not without the permission
    EXPECT_EQ(flow.step(), 1);
    flow.setGranted(true);
    EXPECT_EQ(flow.step(), 1); // granted again: the person continues by hand
    flow.advance();
    EXPECT_EQ(flow.step(), 2);

    ui::OnboardingFlow returning;
    returning.setOnboarded(true);
    returning.start();
    EXPECT_EQ(returning.step(), 1);
}

} // namespace
} // namespace kavelo::testing
