#pragma once

#include <QObject>
#include <QString>

namespace kavelo::platform {
class UserDefaults;
class LoginItemService;
enum class LoginItemStatus;
} // namespace kavelo::platform

namespace kavelo::app {

// Launch at login: the program as its own login item. Publishes the item's status and the text
// of the last failed change for the General settings, and switches launch at login on once, by
// itself, on a fresh install. Main thread only.
class LoginItemController : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged FINAL)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged FINAL)

public:
    // The login item's status, as the service reports it.
    enum class Status { NotRegistered, Enabled, RequiresApproval, NotFound };
    Q_ENUM(Status)

    // The one-time flag: the launch-at-login default has been decided for this user.
    static constexpr const char* defaultConfiguredKey = "launchAtLoginDefaultConfigured";
    // The settings record's key; its presence means the program has run before.
    static constexpr const char* settingsKey = "settings";

    // Reads the status at once.
    LoginItemController(
        platform::UserDefaults& defaults, platform::LoginItemService& service, QObject* parent = nullptr);

    Status status() const { return m_status; }
    platform::LoginItemStatus platformStatus() const;
    // The failure of the last setEnabled; empty after a success.
    QString errorMessage() const { return m_errorMessage; }

    // Applies the fresh-install default once per user; later launches only read the status.
    Q_INVOKABLE void configureDefault();
    Q_INVOKABLE void setEnabled(bool on);
    // Reads the status again (a change made in the system's settings shows).
    Q_INVOKABLE void refresh();
    // Opens the system's settings page of login items.
    Q_INVOKABLE void openSystemSettings();

signals:
    void statusChanged();
    void errorMessageChanged();

private:
    void setErrorMessage(const QString& message);

    platform::UserDefaults& m_defaults;
    platform::LoginItemService& m_service;
    Status m_status;
    QString m_errorMessage;
};

} // namespace kavelo::app
