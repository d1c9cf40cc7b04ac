#include "app/AutoSnapshots.h"
#include "support/AppScene.h"
#include "support/FakeFileSystem.h"
#include "support/StoreSamples.h"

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

namespace {

// The automatic snapshots writing their history to a disk that can be made to fail.
class AutoSnapshotsOnAFailingDiskTest : public AppTest {
public:
    AutoSnapshotsOnAFailingDiskTest() { runningApplication("com.example.editor", "Editor"); }

    FakeFileSystem disk;
    SessionHistory sessions { "/home/demo/.local/share/Kavelo/sessions", disk };
    int kept = 0;
    int errorChanges = 0;
    app::AutoSnapshots snapshots { executor, sessions,
        app::AutoSnapshots::Hooks {
            .mayStart = [] { return true; },
            .settings = [] { return app::AppSettings {}; },
            .kept = [this] { ++kept; },
            .runningChanged = [] {},
            .errorChanged = [this] { ++errorChanges; },
        } };
};

} // namespace

// An old archive that cannot be removed once the new session is written leaves the session saved:
// the failure is told as what it is, and the next snapshot removes the archive and clears it.
TEST_F(AutoSnapshotsOnAFailingDiskTest, AnArchiveThatCannotGoLeavesTheSessionSaved)
{
    // The latest record and four archives, of other sessions than the desktop's.
    for (int i = 0; i < 5; ++i) {
        WorkspaceSnapshot earlier = snapshot("2025-03-04T08:00:00Z");
        earlier.applications[0].windows[0].frame.origin.x += i + 1;
        ASSERT_TRUE(sessions.save(earlier).written);
    }
    ASSERT_EQ(sessions.list().size(), 5u);
    disk.failWhen(
        FakeFileSystem::Op::remove, [](const std::string& name) { return !name.starts_with("03cc17f4"); }, EACCES);

    ASSERT_TRUE(snapshots.start({}));
    runFor(1s);
    EXPECT_EQ(kept, 1);
    EXPECT_TRUE(snapshots.error().startsWith("Couldn't remove an old session archive: "))
        << snapshots.error().toStdString();
    EXPECT_FALSE(snapshots.error().contains("Couldn't save"));
    const auto listed = sessions.list();
    ASSERT_EQ(listed.size(), 6u);
    ASSERT_EQ(listed[0].snapshot.applications.size(), 1u);
    EXPECT_EQ(listed[0].snapshot.applications[0].name, "Editor");

    disk.clearFailures();
    ASSERT_TRUE(snapshots.start({}));
    runFor(1s);
    EXPECT_EQ(snapshots.error(), "");
    EXPECT_EQ(errorChanges, 2);
    EXPECT_EQ(sessions.list().size(), 5u);
    EXPECT_EQ(sessions.list()[0].snapshot.applications[0].name, "Editor");
}
