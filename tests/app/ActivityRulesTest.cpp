#include "app/ActivityRules.h"

#include <gtest/gtest.h>

#include <string>

using namespace kavelo::app;

namespace {

// One row: a state (flags named by letters) and the verdict of every activity in it.
//   g granted  t trusted now  c capturing  r refreshing  d draft open  R restore running
//   a automatic snapshot running
struct Row {
    const char* state;
    Verdict capture;
    Verdict autoSnapshot;
    Verdict liveRefresh;
    Verdict restore;
    Verdict relaunch;
};

ActivityState stateOf(const std::string& flags)
{
    ActivityState state;
    state.accessibilityGranted = flags.find('g') != std::string::npos;
    state.trustedNow = flags.find('t') != std::string::npos;
    state.capturing = flags.find('c') != std::string::npos;
    state.refreshing = flags.find('r') != std::string::npos;
    state.draftOpen = flags.find('d') != std::string::npos;
    state.restoreRunning = flags.find('R') != std::string::npos;
    state.autoSnapshotRunning = flags.find('a') != std::string::npos;
    state.autoSnapshotMinutes = 10;
    state.onboarded = true;
    return state;
}

constexpr auto go = Verdict::start;
constexpr auto no = Verdict::refuse;
constexpr auto fwd = Verdict::bringWindowForward;

} // namespace

TEST(ActivityRulesTest, OneActivityAtATime)
{
    const Row rows[] {
        // state   capture auto  live  restore relaunch
        { "gt", go, go, go, go, go },
        { "t", fwd, go, no, go, go }, // no permission polled yet: capture only brings the window
        { "g", go, no, go, go, go }, // trust lost right now: no automatic snapshot
        { "gtc", fwd, no, no, no, no },
        { "gtr", go, no, no, go, go }, // a live refresh blocks only automatic snapshots and itself
        { "gtd", fwd, no, go, go, no }, // a draft is never replaced; restores and refreshes go on
        { "gtR", fwd, no, no, no, no },
        { "gta", fwd, no, no, no, no },
        { "gtdR", fwd, no, no, no, no },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        const auto state = stateOf(row.state);
        EXPECT_EQ(mayStart(Activity::capture, state), row.capture);
        EXPECT_EQ(mayStart(Activity::autoSnapshot, state), row.autoSnapshot);
        EXPECT_EQ(mayStart(Activity::liveRefresh, state), row.liveRefresh);
        EXPECT_EQ(mayStart(Activity::restore, state), row.restore);
        EXPECT_EQ(mayStart(Activity::relaunch, state), row.relaunch);
    }
}

TEST(ActivityRulesTest, AutomaticSnapshotsNeedAnOfferedIntervalAndOnboarding)
{
    auto state = stateOf("gt");
    for (const auto minutes : { 0, 7, -5 }) {
        state.autoSnapshotMinutes = minutes;
        EXPECT_EQ(mayStart(Activity::autoSnapshot, state), Verdict::refuse) << minutes;
    }
    state.autoSnapshotMinutes = 60;
    EXPECT_EQ(mayStart(Activity::autoSnapshot, state), Verdict::start);
    state.onboarded = false;
    EXPECT_EQ(mayStart(Activity::autoSnapshot, state), Verdict::refuse);
}

TEST(ActivityRulesTest, ADraftIsSavedOnlyWhileUnderReviewAndOnce)
{
    auto state = stateOf("gtd");
    state.requestedDraftIsOpen = true;
    EXPECT_EQ(mayStart(Activity::saveDraft, state), Verdict::start);
    state.requestedDraftSaved = true;
    EXPECT_EQ(mayStart(Activity::saveDraft, state), Verdict::refuse);
    state.requestedDraftSaved = false;
    state.requestedDraftIsOpen = false; // discarded, or replaced
    EXPECT_EQ(mayStart(Activity::saveDraft, state), Verdict::refuse);
}
