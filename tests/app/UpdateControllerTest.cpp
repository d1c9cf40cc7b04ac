#include "app/controllers/UpdateController.h"
#include "async/VirtualExecutor.h"
#include "platform/sim/system/SimSoftwareUpdater.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace kavelo {
namespace {

using app::UpdateController;
using platform::UpdateItem;

class UpdateControllerTest : public ::testing::Test {
public:
    async::VirtualExecutor executor;
    sim::SimSoftwareUpdater updater;

    std::unique_ptr<UpdateController> make() { return std::make_unique<UpdateController>(updater, executor); }
};

TEST_F(UpdateControllerTest, StartsTheUpdaterAndTakesItsFlagsOnceTheMainThreadRuns)
{
    updater.setCanCheck(true);
    updater.setAutomaticallyDownloadsUpdates(true); // downloads alone are not automatic updates
    const auto controller = make();
    EXPECT_EQ(updater.starts(), 1);
    EXPECT_EQ(updater.delegate(), controller.get());
    EXPECT_EQ(updater.backgroundChecks(), 0);
    EXPECT_FALSE(controller->canCheckForUpdates()); // not yet: the observer only posts

    executor.runUntilIdle();
    EXPECT_TRUE(controller->canCheckForUpdates());
    EXPECT_FALSE(controller->automaticUpdates());
    EXPECT_EQ(updater.askGentleReminders(), true);
}

TEST_F(UpdateControllerTest, AutomaticChecksAskForABackgroundCheckAtOnce)
{
    updater.setAutomaticallyChecksForUpdates(true);
    const auto controller = make();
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
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    EXPECT_TRUE(updater.automaticallyDownloadsUpdates());
    EXPECT_TRUE(controller->automaticUpdates());
    executor.runUntilIdle();
    EXPECT_EQ(changes, 1);

    // Changed behind the controller's back (the updater's own settings): the observer follows.
    updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_TRUE(controller->automaticUpdates());
    executor.runUntilIdle();
    EXPECT_FALSE(controller->automaticUpdates());
}

TEST_F(UpdateControllerTest, AnUpdateFoundInTheBackgroundIsAnnouncedThenReadyThenDropped)
{
    const auto controller = make();
    EXPECT_FALSE(updater.findInBackground({ "2.1" }, true)); // never shown by the updater itself
    EXPECT_EQ(controller->availableVersion(), "2.1");
    EXPECT_TRUE(controller->hasAvailableVersion());

    EXPECT_EQ(updater.readyToInstallOnQuit({ "2.1" }), true);
    EXPECT_EQ(controller->readyVersion(), "2.1");
    EXPECT_FALSE(controller->hasAvailableVersion());
    EXPECT_TRUE(controller->canInstallAndRelaunch());
    controller->installAndRelaunch();
    EXPECT_EQ(updater.installNowCalls(), 1);

    updater.findInBackground({ "2.2" });
    updater.abort({ "Kavelo.UpdateFeed", 1001, "The update was cancelled." });
    EXPECT_FALSE(controller->hasReadyVersion());
    EXPECT_TRUE(controller->readyVersion().isEmpty());
    EXPECT_FALSE(controller->canInstallAndRelaunch());
    EXPECT_EQ(controller->availableVersion(), "2.2"); // an abort leaves it
    controller->installAndRelaunch();
    EXPECT_EQ(updater.installNowCalls(), 1);

    updater.endCycle();
    EXPECT_FALSE(controller->hasAvailableVersion());
}

TEST_F(UpdateControllerTest, AnUpdateTheUpdaterShowsItselfIsNotAnnouncedAgain)
{
    const auto controller = make();
    updater.findInBackground({ "2.0" });
    controller->standardWillHandleShowingUpdate(true, UpdateItem { "3.0" });
    EXPECT_EQ(controller->availableVersion(), "2.0");
    EXPECT_FALSE(controller->standardShouldHandleShowingScheduledUpdate({ "3.0" }, false));
}

TEST_F(UpdateControllerTest, AnEmptyDisplayVersionStillCountsAsReady)
{
    const auto controller = make();
    updater.readyToInstallOnQuit({ "" });
    EXPECT_TRUE(controller->hasReadyVersion());
    EXPECT_TRUE(controller->canInstallAndRelaunch());
}

TEST_F(UpdateControllerTest, ChangesFromAnotherThreadArriveOnTheExecutorAndNotAfterTheControllerIsGone)
{
    auto controller = make();
    std::thread other([&] { updater.setCanCheck(true); });
    other.join();
    EXPECT_FALSE(controller->canCheckForUpdates());
    executor.runUntilIdle();
    EXPECT_TRUE(controller->canCheckForUpdates());

    updater.setCanCheck(false); // posted, not yet run
    controller.reset();
    EXPECT_FALSE(updater.hasObserver());
    EXPECT_EQ(updater.delegate(), nullptr);
    executor.runUntilIdle(); // the posted work finds the controller gone
    updater.setCanCheck(true);
    executor.runUntilIdle();
}

} // namespace
} // namespace kavelo
