#include "app/controllers/UpdateController.h"

#include "async/Executor.h"

namespace kavelo::app {

UpdateController::UpdateController(platform::SoftwareUpdater& updater, async::Executor& executor, QObject* parent)
    : QObject(parent)
    , m_updater(updater)
    , m_executor(executor)
    // Known at once, so that no view says "no update feed" until the observer's first call.
    , m_hasFeed(updater.hasFeed())
    , m_alive(std::make_shared<UpdateController*>(this))
{
    m_updater.setListener(this);
    // Called at once with the current values and on every change, possibly on another thread:
    // only posts, and the posted work reads the updater again on the main thread.
    std::weak_ptr<UpdateController*> alive = m_alive;
    async::Executor* target = &m_executor;
    m_updater.observeFlags([alive, target] {
        target->post([alive] {
            const auto controller = alive.lock();
            if (!controller)
                return;
            (*controller)->setHasFeed((*controller)->m_updater.hasFeed());
            (*controller)->setCanCheck((*controller)->m_updater.canCheck());
            (*controller)->refreshPreferences();
        });
    });
    m_updater.start();
    if (m_updater.automaticChecks())
        m_updater.checkInBackground();
}

UpdateController::~UpdateController()
{
    m_updater.observeFlags({});
    m_updater.setListener(nullptr);
}

QString UpdateController::readyVersion() const
{
    return m_readyVersion ? QString::fromStdString(*m_readyVersion) : QString();
}

QString UpdateController::availableVersion() const
{
    return m_availableVersion ? QString::fromStdString(*m_availableVersion) : QString();
}

void UpdateController::checkNow()
{
    m_updater.checkForUpdates();
}

void UpdateController::setAutomaticUpdates(bool on)
{
    m_updater.setAutomaticChecks(on);
    m_updater.setAutomaticDownloads(on);
    refreshPreferences();
}

void UpdateController::installAndRelaunch()
{
    if (m_installNow) {
        // A copy: the action may lead to callbacks that replace it.
        auto installNow = m_installNow;
        installNow();
    }
}

void UpdateController::refreshPreferences()
{
    setAutomatic(m_updater.automaticChecks() && m_updater.automaticDownloads());
}

void UpdateController::onUpdateFound(const platform::UpdateItem& item)
{
    setAvailableVersion(item.displayVersion);
}

void UpdateController::onNoUpdateFound()
{
    setAvailableVersion(std::nullopt);
}

// The error is neither shown nor kept; a version found earlier stays announced.
void UpdateController::onCheckFailed(const platform::PlatformError&)
{
    m_installNow = nullptr;
    setReadyVersion(std::nullopt);
}

void UpdateController::onUpdateReady(const platform::UpdateItem& item, std::function<void()> installNow)
{
    m_installNow = std::move(installNow);
    setReadyVersion(item.displayVersion);
    setAvailableVersion(std::nullopt);
}

void UpdateController::setHasFeed(bool on)
{
    if (on == m_hasFeed)
        return;
    m_hasFeed = on;
    emit hasFeedChanged();
}

void UpdateController::setCanCheck(bool on)
{
    if (on == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = on;
    emit canCheckForUpdatesChanged();
}

void UpdateController::setAutomatic(bool on)
{
    if (on == m_automaticUpdates)
        return;
    m_automaticUpdates = on;
    emit automaticUpdatesChanged();
}

void UpdateController::setReadyVersion(std::optional<std::string> version)
{
    if (version == m_readyVersion)
        return;
    m_readyVersion = std::move(version);
    emit readyVersionChanged();
}

void UpdateController::setAvailableVersion(std::optional<std::string> version)
{
    if (version == m_availableVersion)
        return;
    m_availableVersion = std::move(version);
    emit availableVersionChanged();
}

} // namespace kavelo::app
