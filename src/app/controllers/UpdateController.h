#pragma once

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "platform/system/SoftwareUpdater.h"
#endif

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kavelo::async {
class Executor;
} // namespace kavelo::async

namespace kavelo::app {

// Software updates: starts the updater, mirrors what the views show (whether a check can start,
// whether updates are automatic, the version waiting to be installed on quit, the version found by
// a background check) and keeps the updater's install-now action for "Relaunch to Update". As the
// updater's delegate it declines to let the updater show updates found in the background, so the
// program's own menu bar and settings announce them. Main thread only; the updater's flag
// observer may be called on any thread and only posts work to the executor, which does nothing
// once the controller is gone.
class UpdateController : public QObject, public platform::SoftwareUpdaterDelegate {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticUpdates READ automaticUpdates WRITE setAutomaticUpdates NOTIFY automaticUpdatesChanged)
    Q_PROPERTY(QString readyVersion READ readyVersion NOTIFY readyVersionChanged)
    Q_PROPERTY(bool hasReadyVersion READ hasReadyVersion NOTIFY readyVersionChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY availableVersionChanged)
    Q_PROPERTY(bool hasAvailableVersion READ hasAvailableVersion NOTIFY availableVersionChanged)

public:
    // Becomes the updater's delegate and observer, starts it, and asks for a background check when
    // automatic checks are on.
    UpdateController(platform::SoftwareUpdater& updater, async::Executor& executor, QObject* parent = nullptr);
    ~UpdateController() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    // Automatic checks and automatic downloads are both on.
    bool automaticUpdates() const { return m_automaticUpdates; }
    // The version downloaded for installation on quit; empty when none (see hasReadyVersion).
    QString readyVersion() const;
    bool hasReadyVersion() const { return m_readyVersion.has_value(); }
    // The version a background check found and left to the program to announce; empty when none.
    QString availableVersion() const;
    bool hasAvailableVersion() const { return m_availableVersion.has_value(); }
    // Whether installAndRelaunch would do anything.
    bool canInstallAndRelaunch() const { return bool(m_installNow); }

    // A check the person asked for; the updater shows its own windows for the result.
    Q_INVOKABLE void checkNow();
    // Sets both the automatic-check and the automatic-download flag.
    Q_INVOKABLE void setAutomaticUpdates(bool on);
    // Installs the ready update at once and relaunches; nothing when none is ready.
    Q_INVOKABLE void installAndRelaunch();
    Q_INVOKABLE void refreshPreferences();

    // The updater's questions and notices.
    bool willInstallUpdateOnQuit(const platform::UpdateItem& item, std::function<void()> installNow) override;
    void didAbortWithError(const platform::PlatformError& error) override;
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool standardShouldHandleShowingScheduledUpdate(const platform::UpdateItem& item, bool immediateFocus) override;
    void standardWillHandleShowingUpdate(bool handleShowingUpdate, const platform::UpdateItem& item) override;
    void standardWillFinishUpdateSession() override;

signals:
    void canCheckForUpdatesChanged();
    void automaticUpdatesChanged();
    void readyVersionChanged();
    void availableVersionChanged();

private:
    void setCanCheck(bool on);
    void setAutomatic(bool on);
    void setReadyVersion(std::optional<std::string> version);
    void setAvailableVersion(std::optional<std::string> version);

    platform::SoftwareUpdater& m_updater;
    async::Executor& m_executor;
    bool m_canCheckForUpdates = false;
    bool m_automaticUpdates = false;
    std::optional<std::string> m_readyVersion;
    std::optional<std::string> m_availableVersion;
    std::function<void()> m_installNow;
    // Held weakly by the work the flag observer posts.
    std::shared_ptr<UpdateController*> m_alive;
};

} // namespace kavelo::app
