#include "platform/sim/system/SimSoftwareUpdater.h"

namespace kavelo::sim {

void SimSoftwareUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    m_automaticChecks = on;
    notifyObserver();
}

void SimSoftwareUpdater::setAutomaticallyDownloadsUpdates(bool on)
{
    m_automaticDownloads = on;
    notifyObserver();
}

void SimSoftwareUpdater::observeFlags(std::function<void()> changed)
{
    m_observer = std::move(changed);
    notifyObserver();
}

void SimSoftwareUpdater::setCanCheck(bool on)
{
    m_canCheck = on;
    notifyObserver();
}

void SimSoftwareUpdater::notifyObserver()
{
    if (!m_observer)
        return;
    ++m_observerCalls;
    // A copy: the observer may replace itself.
    auto observer = m_observer;
    observer();
}

bool SimSoftwareUpdater::findInBackground(const platform::UpdateItem& item, bool immediateFocus)
{
    if (!m_delegate)
        return false;
    const bool shows = m_delegate->standardShouldHandleShowingScheduledUpdate(item, immediateFocus);
    m_delegate->standardWillHandleShowingUpdate(shows, item);
    return shows;
}

std::optional<bool> SimSoftwareUpdater::readyToInstallOnQuit(const platform::UpdateItem& item)
{
    if (!m_delegate)
        return std::nullopt;
    return m_delegate->willInstallUpdateOnQuit(item, [this] { ++m_installNowCalls; });
}

void SimSoftwareUpdater::abort(const platform::PlatformError& error)
{
    if (m_delegate)
        m_delegate->didAbortWithError(error);
}

void SimSoftwareUpdater::endCycle()
{
    if (m_delegate)
        m_delegate->standardWillFinishUpdateSession();
}

std::optional<bool> SimSoftwareUpdater::askGentleReminders()
{
    if (!m_delegate)
        return std::nullopt;
    return m_delegate->supportsGentleScheduledUpdateReminders();
}

} // namespace kavelo::sim
