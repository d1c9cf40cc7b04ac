#pragma once

#include "platform/system/SoftwareUpdater.h"

namespace kavelo::sim {

// The updater, driven by the test. Its flags can be set from either side; every change (and
// observeFlags itself) calls the observer at once, on the calling thread. What a check finds is
// told to the listener one event at a time, as the test fires it. It has an update feed unless
// the test says otherwise.
class SimSoftwareUpdater final : public platform::SoftwareUpdater {
public:
    void setListener(platform::UpdateListener* listener) override { m_listener = listener; }
    void start() override { ++m_starts; }

    bool hasFeed() override { return m_hasFeed; }
    bool canCheck() override { return m_canCheck; }
    bool automaticChecks() override { return m_automaticChecks; }
    void setAutomaticChecks(bool on) override;
    bool automaticDownloads() override { return m_automaticDownloads; }
    void setAutomaticDownloads(bool on) override;

    void checkForUpdates() override { ++m_userChecks; }
    void checkInBackground() override { ++m_backgroundChecks; }

    void observeFlags(std::function<void()> changed) override;

    // The updater's own state changes.
    void setHasFeed(bool on);
    void setCanCheck(bool on);
    // Calls the observer as though a flag may have changed.
    void notifyObserver();

    // A check found `item`. Returns whether a listener heard it.
    bool findUpdate(const platform::UpdateItem& item);
    // A check found nothing newer.
    void findNothing();
    void fail(const platform::PlatformError& error);
    // `item` was fetched and will be installed on quit: hands the listener the install-now
    // action. Returns whether a listener heard it.
    bool makeReady(const platform::UpdateItem& item);

    platform::UpdateListener* listener() const { return m_listener; }
    int starts() const { return m_starts; }
    int userChecks() const { return m_userChecks; }
    int backgroundChecks() const { return m_backgroundChecks; }
    // How often an install-now action handed to the listener was run.
    int installNowCalls() const { return m_installNowCalls; }
    bool hasObserver() const { return bool(m_observer); }
    int observerCalls() const { return m_observerCalls; }

private:
    platform::UpdateListener* m_listener = nullptr;
    std::function<void()> m_observer;
    bool m_hasFeed = true;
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
