#pragma once

#include "platform/system/SoftwareUpdater.h"

#include <optional>

namespace kavelo::sim {

// The software-update framework, driven by the test. Its three flags can be set from either side;
// every change (and observeFlags itself) calls the observer at once, on the calling thread. The
// update cycle's events are fired one by one and reach the delegate as the framework would
// deliver them.
class SimSoftwareUpdater final : public platform::SoftwareUpdater {
public:
    void setDelegate(platform::SoftwareUpdaterDelegate* delegate) override { m_delegate = delegate; }
    void start() override { ++m_starts; }

    bool canCheckForUpdates() override { return m_canCheck; }
    bool automaticallyChecksForUpdates() override { return m_automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool on) override;
    bool automaticallyDownloadsUpdates() override { return m_automaticDownloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override;

    void checkForUpdates() override { ++m_userChecks; }
    void checkForUpdatesInBackground() override { ++m_backgroundChecks; }

    void observeFlags(std::function<void()> changed) override;

    // The framework's own state changes.
    void setCanCheck(bool on);
    // Calls the observer as though a flag may have changed.
    void notifyObserver();

    // A scheduled check found `item`: asks the delegate whether the framework should show it,
    // then tells it whether it will. Returns whether the framework shows it (false without a
    // delegate).
    bool findInBackground(const platform::UpdateItem& item, bool immediateFocus = false);
    // `item` was downloaded and will be installed on quit: hands the delegate the install-now
    // action. Returns the delegate's answer (none without a delegate).
    std::optional<bool> readyToInstallOnQuit(const platform::UpdateItem& item);
    void abort(const platform::PlatformError& error);
    // The update cycle ends (the framework's update session finishes).
    void endCycle();
    // The delegate's answer about gentle reminders (none without a delegate).
    std::optional<bool> askGentleReminders();

    platform::SoftwareUpdaterDelegate* delegate() const { return m_delegate; }
    int starts() const { return m_starts; }
    int userChecks() const { return m_userChecks; }
    int backgroundChecks() const { return m_backgroundChecks; }
    // How often an install-now action handed to the delegate was run.
    int installNowCalls() const { return m_installNowCalls; }
    bool hasObserver() const { return bool(m_observer); }
    int observerCalls() const { return m_observerCalls; }

private:
    platform::SoftwareUpdaterDelegate* m_delegate = nullptr;
    std::function<void()> m_observer;
    bool m_canCheck = false;
    bool m_automaticChecks = false;
    bool m_automaticDownloads = false;
    int m_starts = 0;
    int m_userChecks = 0;
    int m_backgroundChecks = 0;
    int m_installNowCalls = 0;
    int m_observerCalls = 0;
};

} // namespace kavelo::sim
