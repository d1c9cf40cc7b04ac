/*
 * Tests how LoginItemController decides whether the app launches at login, against simulated
 * defaults and login-item services. configureDefault makes a one-time decision per user, recorded
 * as a true boolean under the flag key. When nothing is recorded yet and the service reports
 * notRegistered, it registers once. Stored settings data, or an earlier decision, means it only
 * reads the status. setEnabled reads the status afresh and registers or unregisters only where
 * that status calls for it. A failed change leaves an error message until the next change
 * succeeds.
 */
#include "app/controllers/LoginItemController.h"
#include "platform/sim/system/SimSystemServices.h"

#include <gtest/gtest.h>

#include <functional>

namespace kavelo {
namespace {

using app::LoginItemController;
using platform::LoginItemStatus;
using Status = LoginItemController::Status;

// Defaults key that records the decision. Every case below expects it to end as a stored true,
// whichever path was taken.
constexpr const char* flag = "launchAtLoginDefaultConfigured";

struct DefaultCase {
    const char* name;
    // Prepares the defaults before the controller is built, so the controller sees them as its
    // stored state.
    std::function<void(sim::SimUserDefaults&)> stored;
    LoginItemStatus status;
    // Expected number of register calls. Unregister is expected to stay at zero for every case.
    int registers;
    Status after;
};

class ConfigureDefault : public ::testing::TestWithParam<DefaultCase> { };

TEST_P(ConfigureDefault, DecidesOncePerUser)
{
    const auto& c = GetParam();
    sim::SimSystemServices sim;
    c.stored(sim.defaults);
    sim.loginItem.setStatus(c.status);
    LoginItemController controller(sim.defaults, sim.loginItem);
    // The status is set before construction, so both the constructor and configureDefault see the
    // case's status.
    controller.configureDefault();

    EXPECT_EQ(sim.defaults.boolean(flag), true);
    EXPECT_EQ(sim.loginItem.registerCalls(), c.registers);
    EXPECT_EQ(sim.loginItem.unregisterCalls(), 0);
    EXPECT_EQ(controller.status(), c.after);
    EXPECT_TRUE(controller.errorMessage().isEmpty());
}

// Example: "StoredSettingsMeanNotFresh" stores "settings" as data, so the user is not fresh. That
// gives 0 registers and the status stays NotRegistered. The same value stored as text does not
// count as a record. An integer 1 under the flag does not count as a decision either. Both of
// those still register once.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigureDefault,
    ::testing::Values(
        DefaultCase { "FreshInstallSwitchesOn", [](auto&) {}, LoginItemStatus::notRegistered, 1, Status::Enabled },
        DefaultCase { "StoredSettingsMeanNotFresh", [](auto& d) { d.setData("settings", "{}"); },
            LoginItemStatus::notRegistered, 0, Status::NotRegistered },
        DefaultCase { "SettingsOfAnotherKindAreNoRecord", [](auto& d) { d.setText("settings", "{}"); },
            LoginItemStatus::notRegistered, 1, Status::Enabled },
        DefaultCase {
            "FreshButAwaitingApproval", [](auto&) {}, LoginItemStatus::requiresApproval, 0, Status::RequiresApproval },
        DefaultCase { "FreshButNotFound", [](auto&) {}, LoginItemStatus::notFound, 0, Status::NotFound },
        DefaultCase { "AlreadyDecided", [](auto& d) { d.setBoolean(flag, true); }, LoginItemStatus::notRegistered, 0,
            Status::NotRegistered },
        DefaultCase { "FlagOfAnotherKindReadsAsUndecided", [](auto& d) { d.setInteger(flag, 1); },
            LoginItemStatus::notRegistered, 1, Status::Enabled }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoginItemController, ALaterLaunchOnlyReadsTheStatusAgain)
{
    sim::SimSystemServices sim;
    sim.defaults.setBoolean(flag, true);
    LoginItemController controller(sim.defaults, sim.loginItem);
    int changes = 0;
    // Connected before configureDefault so the single re-read that moves the status from
    // NotRegistered to Enabled is counted.
    QObject::connect(&controller, &LoginItemController::statusChanged, [&] { ++changes; });
    sim.loginItem.setStatus(LoginItemStatus::enabled); // changed in the system's settings
    controller.configureDefault();
    EXPECT_EQ(controller.status(), Status::Enabled);
    EXPECT_EQ(changes, 1);
    // With the flag already true, nothing is registered or unregistered, even though the service's
    // status changed.
    EXPECT_EQ(sim.loginItem.registerCalls() + sim.loginItem.unregisterCalls(), 0);
}

struct EnableCase {
    const char* name;
    LoginItemStatus status;
    bool on;
    int registers;
    int unregisters;
    Status after;
};

class SetEnabled : public ::testing::TestWithParam<EnableCase> { };

TEST_P(SetEnabled, ActsOnlyWhereTheStatusCallsForIt)
{
    const auto& c = GetParam();
    sim::SimSystemServices sim;
    LoginItemController controller(sim.defaults, sim.loginItem);
    // The controller was built with the default status. The test checks that setEnabled reads this
    // new status itself rather than using a cached one.
    sim.loginItem.setStatus(c.status); // read afresh by setEnabled
    controller.setEnabled(c.on);
    EXPECT_EQ(sim.loginItem.registerCalls(), c.registers);
    EXPECT_EQ(sim.loginItem.unregisterCalls(), c.unregisters);
    EXPECT_EQ(controller.status(), c.after);
    // No earlier configureDefault ran, yet the flag is set. An explicit choice counts as the
    // decision.
    EXPECT_EQ(sim.defaults.boolean(flag), true); // the person's choice is the decision
}

// Register happens only for on with notRegistered or notFound. Unregister happens only for off
// with enabled or requiresApproval. On while awaiting approval does nothing. Off while notFound
// keeps NotFound.
INSTANTIATE_TEST_SUITE_P(Cases, SetEnabled,
    ::testing::Values(EnableCase { "OnFromNotRegistered", LoginItemStatus::notRegistered, true, 1, 0, Status::Enabled },
        EnableCase { "OnFromNotFound", LoginItemStatus::notFound, true, 1, 0, Status::Enabled },
        EnableCase { "OnWhenEnabled", LoginItemStatus::enabled, true, 0, 0, Status::Enabled },
        EnableCase { "OnAwaitingApproval", LoginItemStatus::requiresApproval, true, 0, 0, Status::RequiresApproval },
        EnableCase { "OffAwaitingApproval", LoginItemStatus::requiresApproval, false, 0, 1, Status::NotRegistered },
        EnableCase { "OffWhenEnabled", LoginItemStatus::enabled, false, 0, 1, Status::NotRegistered },
        EnableCase { "OffWhenNotRegistered", LoginItemStatus::notRegistered, false, 0, 0, Status::NotRegistered },
        EnableCase { "OffWhenNotFound", LoginItemStatus::notFound, false, 0, 0, Status::NotFound }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoginItemController, AFailedChangeIsReportedUntilTheNextSuccess)
{
    sim::SimSystemServices sim;
    LoginItemController controller(sim.defaults, sim.loginItem);
    int messages = 0;
    QObject::connect(&controller, &LoginItemController::errorMessageChanged, [&] { ++messages; });

    // The failure text is prefixed with "Couldn't change launch at login: ". The status keeps its
    // earlier NotRegistered value.
    sim.loginItem.failRegister(sim::SimLoginItem::error("The operation couldn’t be completed."));
    controller.setEnabled(true);
    EXPECT_EQ(controller.errorMessage(),
        QStringLiteral("Couldn't change launch at login: The operation couldn’t be completed."));
    EXPECT_EQ(controller.status(), Status::NotRegistered);
    // One errorMessageChanged emission for the failure.
    EXPECT_EQ(messages, 1);

    // The service now asks for approval: the status shows it after the change.
    sim.loginItem.failRegister(std::nullopt);
    // The register now succeeds, but the service then reports requiresApproval. The controller
    // shows that status rather than Enabled.
    sim.loginItem.setStatusAfterRegister(LoginItemStatus::requiresApproval);
    controller.setEnabled(true);
    EXPECT_TRUE(controller.errorMessage().isEmpty());
    EXPECT_EQ(controller.status(), Status::RequiresApproval);
    // The second emission is the message being cleared by the successful change.
    EXPECT_EQ(messages, 2);
}

} // namespace
} // namespace kavelo
