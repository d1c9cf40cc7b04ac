/*
 * Keeps the login item's status in a Qt enum for the settings views and changes it through the
 * login-item service. toStatus and platformStatus translate between the two enums, and refresh and
 * setErrorMessage emit only on a real change. configureDefault and setEnabled share the one-time
 * flag in user defaults, so a person's own choice also ends the fresh-install default.
 */
#include "app/controllers/LoginItemController.h"

#include "platform/system/LoginItemService.h"
#include "platform/system/UserDefaults.h"

namespace kavelo::app {

namespace {

using platform::LoginItemStatus;

LoginItemController::Status toStatus(LoginItemStatus status)
{
    switch (status) {
    case LoginItemStatus::notRegistered:
        return LoginItemController::Status::NotRegistered;
    case LoginItemStatus::enabled:
        return LoginItemController::Status::Enabled;
    case LoginItemStatus::requiresApproval:
        return LoginItemController::Status::RequiresApproval;
    case LoginItemStatus::notFound:
        return LoginItemController::Status::NotFound;
    }
    // A value outside the listed cases maps to NotFound.
    return LoginItemController::Status::NotFound;
}

} // namespace

LoginItemController::LoginItemController(
    platform::UserDefaults& defaults, platform::LoginItemService& service, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_service(service)
    , m_status(toStatus(service.status()))
{
}

platform::LoginItemStatus LoginItemController::platformStatus() const
{
    switch (m_status) {
    case Status::NotRegistered:
        return LoginItemStatus::notRegistered;
    case Status::Enabled:
        return LoginItemStatus::enabled;
    case Status::RequiresApproval:
        return LoginItemStatus::requiresApproval;
    case Status::NotFound:
        return LoginItemStatus::notFound;
    }
    return LoginItemStatus::notFound;
}

void LoginItemController::configureDefault()
{
    if (m_defaults.boolean(defaultConfiguredKey).value_or(false)) {
        refresh();
        return;
    }
    // Set before the fresh-install test, so an existing install is also marked as decided and is
    // never checked again.
    m_defaults.setBoolean(defaultConfiguredKey, true);
    if (m_defaults.data(settingsKey))
        return; // the program has saved its settings before: not a fresh install
    // Only a fresh install whose item is not registered is switched on; any other status is left
    // as it is.
    if (m_status == Status::NotRegistered)
        setEnabled(true);
}

void LoginItemController::setEnabled(bool on)
{
    m_defaults.setBoolean(defaultConfiguredKey, true);
    setErrorMessage({});
    // Read first, so the decision uses the system's current state, for instance a change made in
    // the system's settings.
    refresh();
    std::optional<platform::PlatformError> failure;
    if (on) {
        // Enabling while approval is pending, or disabling an item that is not registered, calls
        // nothing and leaves no error.
        if (m_status == Status::NotRegistered || m_status == Status::NotFound)
            failure = m_service.registerItem();
    } else {
        if (m_status == Status::Enabled || m_status == Status::RequiresApproval)
            failure = m_service.unregisterItem();
    }
    if (failure)
        setErrorMessage(QStringLiteral("Couldn't change launch at login: ")
            + QString::fromStdString(failure->localizedDescription));
    // Read again so the published status shows what the change did.
    refresh();
}

void LoginItemController::refresh()
{
    const Status status = toStatus(m_service.status());
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

void LoginItemController::openSystemSettings()
{
    m_service.openSystemSettingsLoginItems();
}

void LoginItemController::setErrorMessage(const QString& message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

} // namespace kavelo::app
