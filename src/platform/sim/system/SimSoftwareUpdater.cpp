/*
 * Every flag setter and observeFlags go through notifyObserver, which runs the observer even when
 * a value did not change; the find methods reach the listener only when one is set.
 */
#include "platform/sim/system/SimSoftwareUpdater.h"

namespace kavelo::sim {

void SimSoftwareUpdater::setAutomaticChecks(bool on)
{
    m_automaticChecks = on;
    notifyObserver();
}

void SimSoftwareUpdater::setAutomaticDownloads(bool on)
{
    m_automaticDownloads = on;
    notifyObserver();
}

void SimSoftwareUpdater::observeFlags(std::function<void()> changed)
{
    m_observer = std::move(changed);
    // The new observer is called at once, so it sees the current flags.
    notifyObserver();
}

void SimSoftwareUpdater::setHasFeed(bool on)
{
    m_hasFeed = on;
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
    // Counted only when an observer exists.
    ++m_observerCalls;
    // A copy: the observer may replace itself.
    auto observer = m_observer;
    observer();
}

bool SimSoftwareUpdater::findUpdate(const platform::UpdateItem& item)
{
    if (!m_listener)
        return false;
    m_listener->onUpdateFound(item);
    return true;
}

void SimSoftwareUpdater::findNothing()
{
    // Dropped silently without a listener; unlike findUpdate, nothing tells the caller.
    if (m_listener)
        m_listener->onNoUpdateFound();
}

void SimSoftwareUpdater::fail(const platform::PlatformError& error)
{
    if (m_listener)
        m_listener->onCheckFailed(error);
}

bool SimSoftwareUpdater::makeReady(const platform::UpdateItem& item)
{
    if (!m_listener)
        return false;
    // The action counts on this updater, so it works only while the updater exists.
    m_listener->onUpdateReady(item, [this] { ++m_installNowCalls; });
    return true;
}

} // namespace kavelo::sim
