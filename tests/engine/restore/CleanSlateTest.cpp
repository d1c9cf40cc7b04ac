/*
 * Runs Restore::cleanSlate against the simulated desktop of the restore fixture and checks the
 * reported items, the hide and terminate requests, and the simulated time spent. The fixture adds
 * seven processes that must never be acted on, plus music and mail, which every mode but keep acts
 * on in that order. Keep queries nothing, and hide goes on past a refusal without waiting. Quit
 * waits up to three seconds per application in 0.1 s pauses, skips the wait after a refusal and
 * stops on cancellation.
 */
#include "engine/restore/CleanSlate.h"

#include "base/Version.h"
#include "support/RestoreFixture.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using Status = RestoreReport::Status;

namespace {

class CleanSlateTest : public RestoreTest {
protected:
    CleanSlateTest()
    {
        // Never touched: the file manager, this program, background agents, the workspace's own
        // applications (one of them without windows), and a process without a bundle identifier.
        untouched = {
            desk.addApplication({ .bundleIdentifier = "com.apple.finder", .name = "Finder" }).pid,
            desk.addApplication({ .bundleIdentifier = std::string(kBundleIdentifier), .name = "Kavelo" }).pid,
            desk.addApplication({ .bundleIdentifier = "com.example.agent",
                                    .name = "Agent",
                                    .activationPolicy = platform::ActivationPolicy::Accessory })
                .pid,
            desk.addApplication({ .bundleIdentifier = "com.example.daemon",
                                    .name = "Daemon",
                                    .activationPolicy = platform::ActivationPolicy::Prohibited })
                .pid,
            desk.addApplication({ .bundleIdentifier = "com.example.saved", .name = "Saved" }).pid,
            desk.addApplication({ .bundleIdentifier = "com.example.windowless", .name = "Windowless" }).pid,
            desk.addApplication({ .name = "Nameless" }).pid,
        };
        music = desk.addApplication({ .bundleIdentifier = "com.example.music", .name = "Music" }).pid;
        // Without a name, the reported item names this application by its bundle identifier.
        mail = desk.addApplication({ .bundleIdentifier = "com.example.mail" }).pid; // no name
        // Both applications are saved in the workspace, one with no windows, so a saved identifier
        // is excluded whatever its windows.
        workspace.snapshot.applications
            = { application("com.example.saved", "Saved", { saved("Window", Rect(0, 0, 400, 300)) }),
                  application("com.example.windowless", "Windowless") };
    }

    void runCleanSlate(CleanSlateMode mode) { run(Restore::cleanSlate(workspace, mode, collect())); }

    std::vector<std::int32_t> untouched;
    std::int32_t music = 0;
    std::int32_t mail = 0;
    // Starts with an empty snapshot; the constructor fills in its applications.
    Workspace workspace { Uuid::random(), "Work", "square.stack.3d.up", "teal", {} };
};

} // namespace

TEST_F(CleanSlateTest, KeepLooksAtNothing)
{
    // Counters are reset so that queries made while the fixture was set up are not counted.
    desk.resetCounters();
    runCleanSlate(CleanSlateMode::keep);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(desk.counters().applicationQueries, 0);
}

TEST_F(CleanSlateTest, HideTouchesOnlyTheOthersAndGoesOnAfterARefusal)
{
    // Music refuses and is reported as failed, yet mail is still hidden afterwards, and hiding
    // spends no simulated time.
    desk.launchServices().behaviour(music).refusesHide = true;
    runCleanSlate(CleanSlateMode::hide);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].app, "Music");
    EXPECT_EQ(items[0].bundleIdentifier, "com.example.music");
    EXPECT_EQ(items[0].status, Status::failed("App refused to hide"));
    EXPECT_EQ(items[1].app, "com.example.mail"); // named by its bundle identifier
    EXPECT_EQ(items[1].status, Status::note("Hidden"));
    EXPECT_FALSE(items[1].title);
    EXPECT_EQ(desk.launchServices().hideRequests(), (std::vector<std::int32_t> { music, mail }));
    EXPECT_EQ(elapsed(), 0ns);
}

TEST_F(CleanSlateTest, QuitWaitsUpToThreeSecondsForEachApplication)
{
    // Music stays open with unsaved changes and mail takes 450 ms to quit; both get a terminate
    // request, in that order.
    desk.launchServices().behaviour(music).quit = sim::SimQuit::StaysWithUnsavedChanges;
    desk.launchServices().behaviour(mail).quitTime = 450ms;
    runCleanSlate(CleanSlateMode::quit);
    EXPECT_EQ(statuses(),
        (std::vector<Status> {
            Status::failed("App is still running; it may need you to save changes"), Status::note("Quit") }));
    EXPECT_EQ(elapsed(), 3500ms); // 3.0 s for the one that stays, then 0.5 s of 0.1 s pauses
    // Mail is gone while every untouched process is still running.
    EXPECT_FALSE(desk.application(mail));
    for (const auto pid : untouched)
        EXPECT_TRUE(desk.application(pid));
    EXPECT_EQ(desk.launchServices().terminateRequests(), (std::vector<std::int32_t> { music, mail }));
}

TEST_F(CleanSlateTest, ARefusedQuitIsNotWaitedFor)
{
    desk.launchServices().behaviour(music).quit = sim::SimQuit::Refuses;
    runCleanSlate(CleanSlateMode::quit);
    EXPECT_EQ(items.at(0).status, Status::failed("App is still running; it may need you to save changes"));
    EXPECT_EQ(elapsed(), 200ms); // only the mail application's quit
}

TEST_F(CleanSlateTest, CancellingDuringAQuitWaitEndsAtTheNextPause)
{
    desk.launchServices().behaviour(music).quit = sim::SimQuit::StaysWithUnsavedChanges;
    // The cancel lands during music's three second wait, so no item is reported and mail is never
    // asked to quit.
    auto handle = cancelAfter(Restore::cleanSlate(workspace, CleanSlateMode::quit, collect()), 1050ms);
    EXPECT_THROW(handle.result(), async::CancelledError);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(elapsed(), 1050ms);
    EXPECT_EQ(desk.launchServices().terminateRequests(), (std::vector<std::int32_t> { music }));
}
