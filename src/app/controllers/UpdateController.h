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

// Software updates: starts the updater, mirrors what the views show (whether this build has an
// update feed, whether a check can start, whether updates are automatic, the version waiting to be
// installed on quit, the version a check found) and keeps the updater's install-now action for
// "Relaunch to Update". As the updater's listener it records what checks find, so the program's
// own menu bar and settings announce it. Main thread only; the updater's flag observer may be
// called on any thread and only posts work to the executor, which does nothing once the
// controller is gone.
class UpdateController : public QObject, public platform::UpdateListener {
    Q_OBJECT
    Q_PROPERTY(bool hasFeed READ hasFeed NOTIFY hasFeedChanged FINAL)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged FINAL)
    Q_PROPERTY(
        bool automaticUpdates READ automaticUpdates WRITE setAutomaticUpdates NOTIFY automaticUpdatesChanged FINAL)
    Q_PROPERTY(QString readyVersion READ readyVersion NOTIFY readyVersionChanged FINAL)
    Q_PROPERTY(bool hasReadyVersion READ hasReadyVersion NOTIFY readyVersionChanged FINAL)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY availableVersionChanged FINAL)
    Q_PROPERTY(bool hasAvailableVersion READ hasAvailableVersion NOTIFY availableVersionChanged FINAL)

public:
    // Becomes the updater's listener and observer, starts it, and asks for a background check when
    // automatic checks are on.
    UpdateController(platform::SoftwareUpdater& updater, async::Executor& executor, QObject* parent = nullptr);
    ~UpdateController() override;

    // Whether this build knows where to look for updates (false: no check can ever start).
    bool hasFeed() const { return m_hasFeed; }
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

    // A check the person asked for; the updater answers the person itself.
    Q_INVOKABLE void checkNow();
    // Sets both the automatic-check and the automatic-download flag.
    Q_INVOKABLE void setAutomaticUpdates(bool on);
    // Installs the ready update at once and relaunches; nothing when none is ready.
    Q_INVOKABLE void installAndRelaunch();
    Q_INVOKABLE void refreshPreferences();

    // What the updater's checks find.
    void onUpdateFound(const platform::UpdateItem& item) override;
    void onNoUpdateFound() override;
    void onCheckFailed(const platform::PlatformError& error) override;
    void onUpdateReady(const platform::UpdateItem& item, std::function<void()> installNow) override;

signals:
    void hasFeedChanged();
    void canCheckForUpdatesChanged();
    void automaticUpdatesChanged();
    void readyVersionChanged();
    void availableVersionChanged();

private:
    void setHasFeed(bool on);
    void setCanCheck(bool on);
    void setAutomatic(bool on);
    void setReadyVersion(std::optional<std::string> version);
    void setAvailableVersion(std::optional<std::string> version);

    platform::SoftwareUpdater& m_updater;
    async::Executor& m_executor;
    bool m_hasFeed = false;
    bool m_canCheckForUpdates = false;
    bool m_automaticUpdates = false;
    std::optional<std::string> m_readyVersion;
    std::optional<std::string> m_availableVersion;
    std::function<void()> m_installNow;
    // Held weakly by the work the flag observer posts.
    std::shared_ptr<UpdateController*> m_alive;
};

} // namespace kavelo::app
