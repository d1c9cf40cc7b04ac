#include "app/AutoSnapshots.h"
#include "support/AppScene.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {

// The automatic snapshots on their own: the model's part is played by the test through the hooks.
class AutoSnapshotsTest : public AppTest {
public:
    AutoSnapshotsTest() { runningApplication("com.example.editor", "Editor"); }

    SessionHistory sessions { data / "sessions" };
    bool allowed = true;
    app::AppSettings settings;
    int kept = 0;
    int runningChanges = 0;
    int errorChanges = 0;
    app::AutoSnapshots snapshots { executor, sessions,
        app::AutoSnapshots::Hooks {
            .mayStart = [this] { return allowed; },
            .settings = [this] { return settings; },
            .kept = [this] { ++kept; },
            .runningChanged = [this] { ++runningChanges; },
            .errorChanged = [this] { ++errorChanges; },
        } };
};

} // namespace

TEST_F(AutoSnapshotsTest, OneSnapshotAtATimeEachAnsweringItsCaller)
{
    int answered = 0;
    EXPECT_TRUE(snapshots.start(app::OnceCompletion([&] { ++answered; })));
    EXPECT_TRUE(snapshots.running());
    EXPECT_FALSE(snapshots.start({})); // one runs already
    runFor(1s);
    EXPECT_FALSE(snapshots.running());
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(runningChanges, 2);
    EXPECT_EQ(latestSession(), std::vector<std::string> { "Editor" });

    allowed = false; // the model is busy
    EXPECT_FALSE(snapshots.start({}));
    EXPECT_FALSE(snapshots.running());
}

TEST_F(AutoSnapshotsTest, ASnapshotWhoseSettingsChangedOrWhoseIntervalWasReplacedIsNotKept)
{
    desk.options().accessibilityCallTime = 100ms; // each capture takes virtual time
    int answered = 0;
    ASSERT_TRUE(snapshots.start(app::OnceCompletion([&] { ++answered; })));
    settings.excludedDomains.insert("example.com");
    runFor(10s);
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(answered, 1);

    ASSERT_TRUE(snapshots.start(app::OnceCompletion([&] { ++answered; })));
    snapshots.schedule(60); // a new interval drops the snapshot under way
    runFor(10s);
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(answered, 2);
    EXPECT_TRUE(sessions.list().empty());
}

TEST_F(AutoSnapshotsTest, TheTimerCountsFromItsScheduleAndOffStopsIt)
{
    snapshots.schedule(10);
    runFor(9min);
    EXPECT_EQ(kept, 0);
    runFor(1min);
    EXPECT_EQ(kept, 1);
    snapshots.schedule(0);
    runFor(30min);
    EXPECT_EQ(kept, 1);
    snapshots.schedule(5); // on again from off: one at once
    runFor(1s);
    EXPECT_EQ(kept, 2);
}

TEST_F(AutoSnapshotsTest, DeletingTheHistoryDropsTheSnapshotUnderWay)
{
    ASSERT_TRUE(snapshots.start({}));
    runFor(1s);
    ASSERT_EQ(sessions.list().size(), 1u);

    desk.options().accessibilityCallTime = 100ms; // the next capture takes virtual time
    ASSERT_TRUE(snapshots.start({}));
    EXPECT_TRUE(snapshots.deleteHistory());
    runFor(10s);
    EXPECT_TRUE(sessions.list().empty());
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(snapshots.error(), "");
    EXPECT_EQ(errorChanges, 0);
}
