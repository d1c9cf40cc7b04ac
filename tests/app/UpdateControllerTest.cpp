/*
 * Checks UpdateController wrapped around a SimSoftwareUpdater. At construction it starts the
 * updater, registers itself as listener and reads hasFeed at once. Flag changes reported by the
 * updater's observer are posted to the executor and show only after the executor runs. Update
 * events (found, ready, failed, nothing found) are visible at once, and user calls such as
 * checkNow, setAutomaticUpdates and installAndRelaunch reach the updater directly. Destroying the
 * controller detaches observer and listener, so work already posted finds nothing to update.
 */
#include "app/controllers/UpdateController.h"
#include "async/VirtualExecutor.h"
#include "platform/sim/system/SimSoftwareUpdater.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace kavelo {
namespace {

using app::UpdateController;

class UpdateControllerTest : public ::testing::Test {
public:
    async::VirtualExecutor executor;
    sim::SimSoftwareUpdater updater;

    // Tests set updater flags before calling make wherever the constructor's reading of them is
    // under test.
    std::unique_ptr<UpdateController> make() { return std::make_unique<UpdateController>(updater, executor); }
};

TEST_F(UpdateControllerTest, StartsTheUpdaterAndTakesItsFlagsOnceTheMainThreadRuns)
{
    updater.setCanCheck(true);
    updater.setAutomaticDownloads(true); // downloads alone are not automatic updates
    const auto controller = make();
    EXPECT_EQ(updater.starts(), 1);
    EXPECT_EQ(updater.listener(), controller.get());
    EXPECT_EQ(updater.backgroundChecks(), 0);
    EXPECT_FALSE(controller->canCheckForUpdates()); // not yet: the observer only posts
    EXPECT_TRUE(controller->hasFeed()); // read at once

    executor.runUntilIdle();
    EXPECT_TRUE(controller->canCheckForUpdates());
    EXPECT_TRUE(controller->hasFeed());
    // automaticUpdates stays false because only automatic downloads were set, not automatic
    // checks.
    EXPECT_FALSE(controller->automaticUpdates());
}

// A build without an update feed: the views say so rather than offer a check that never starts.
TEST_F(UpdateControllerTest, ABuildWithoutAFeedIsShownAsSuch)
{
    updater.setHasFeed(false);
    const auto controller = make();
    EXPECT_FALSE(controller->hasFeed()); // at once, not only once the observer's work has run
    int changes = 0;
    // Connected after construction, so the count sees only the change from the later setHasFeed.
    QObject::connect(controller.get(), &UpdateController::hasFeedChanged, [&] { ++changes; });
    updater.setHasFeed(true);
    executor.runUntilIdle();
    EXPECT_TRUE(controller->hasFeed());
    EXPECT_EQ(changes, 1);
}

TEST_F(UpdateControllerTest, AutomaticChecksAskForABackgroundCheckAtOnce)
{
    updater.setAutomaticChecks(true);
    const auto controller = make();
    // With automatic checks on, construction itself asks for one background check; checkNow counts
    // separately as a user check.
    EXPECT_EQ(updater.backgroundChecks(), 1);
    controller->checkNow();
    EXPECT_EQ(updater.userChecks(), 1);
}

TEST_F(UpdateControllerTest, SwitchingAutomaticUpdatesSetsBothFlagsAndShowsAtOnce)
{
    const auto controller = make();
    executor.runUntilIdle();
    int changes = 0;
    QObject::connect(controller.get(), &UpdateController::automaticUpdatesChanged, [&] { ++changes; });

    controller->setAutomaticUpdates(true);
    // setAutomaticUpdates writes both updater flags and the controller's value at once. The signal
    // count is only checked after the executor runs.
    EXPECT_TRUE(updater.automaticChecks());
    EXPECT_TRUE(updater.automaticDownloads());
    EXPECT_TRUE(controller->automaticUpdates());
    executor.runUntilIdle();
    EXPECT_EQ(changes, 1);

    // Changed behind the controller's back (the updater's own settings): the observer follows.
    updater.setAutomaticChecks(false);
    // Still true until the observer's posted work runs.
    EXPECT_TRUE(controller->automaticUpdates());
    executor.runUntilIdle();
    EXPECT_FALSE(controller->automaticUpdates());
}

TEST_F(UpdateControllerTest, AnUpdateFoundIsAnnouncedThenReadyThenDropped)
{
    const auto controller = make();
    EXPECT_TRUE(updater.findUpdate({ "2.1" }));
    EXPECT_EQ(controller->availableVersion(), "2.1");
    EXPECT_TRUE(controller->hasAvailableVersion());

    EXPECT_TRUE(updater.makeReady({ "2.1" }));
    EXPECT_EQ(controller->readyVersion(), "2.1");
    // A ready update clears the available one.
    EXPECT_FALSE(controller->hasAvailableVersion());
    EXPECT_TRUE(controller->canInstallAndRelaunch());
    controller->installAndRelaunch();
    EXPECT_EQ(updater.installNowCalls(), 1);

    updater.findUpdate({ "2.2" });
    updater.fail({ "Kavelo.UpdateFeed", 1001, "The update was cancelled." });
    // A failure clears the ready version, so the later installAndRelaunch no longer reaches the
    // updater and its call count stays 1.
    EXPECT_FALSE(controller->hasReadyVersion());
    EXPECT_TRUE(controller->readyVersion().isEmpty());
    EXPECT_FALSE(controller->canInstallAndRelaunch());
    EXPECT_EQ(controller->availableVersion(), "2.2"); // a failure leaves it
    controller->installAndRelaunch();
    EXPECT_EQ(updater.installNowCalls(), 1);

    updater.findNothing();
    EXPECT_FALSE(controller->hasAvailableVersion());
}

TEST_F(UpdateControllerTest, AnEmptyDisplayVersionStillCountsAsReady)
{
    const auto controller = make();
    updater.makeReady({ "" });
    EXPECT_TRUE(controller->hasReadyVersion());
    EXPECT_TRUE(controller->canInstallAndRelaunch());
}

TEST_F(UpdateControllerTest, ChangesFromAnotherThreadArriveOnTheExecutorAndNotAfterTheControllerIsGone)
{
    auto controller = make();
    // A change from another thread only posts; the controller's value changes once the executor
    // runs on this thread.
    std::thread other([&] { updater.setCanCheck(true); });
    other.join();
    EXPECT_FALSE(controller->canCheckForUpdates());
    executor.runUntilIdle();
    EXPECT_TRUE(controller->canCheckForUpdates());

    updater.setCanCheck(false); // posted, not yet run
    // reset detaches observer and listener while setCanCheck(false) is still posted. Running that
    // work and making later changes must leave the freed controller untouched.
    controller.reset();
    EXPECT_FALSE(updater.hasObserver());
    EXPECT_EQ(updater.listener(), nullptr);
    executor.runUntilIdle(); // the posted work finds the controller gone
    updater.setCanCheck(true);
    executor.runUntilIdle();
}

} // namespace
} // namespace kavelo
