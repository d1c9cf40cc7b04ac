/*
 * Builds one instance of each Linux system facility and owns it through a unique_ptr, and
 * services() lends them out as references bundled in a SystemServices value. That bundle stays
 * valid only while this object lives.
 */
#include "platform/linux/LinuxSystemServices.h"

#include "platform/linux/FeedSoftwareUpdater.h"
#include "platform/linux/InotifyFolderWatcher.h"
#include "platform/linux/LogindPowerEvents.h"
#include "platform/linux/PortalAppearance.h"
#include "platform/linux/QSettingsUserDefaults.h"
#include "platform/linux/QtDesktopServices.h"
#include "platform/linux/StdRandomSource.h"
#include "platform/linux/X11HotKeyService.h"
#include "platform/linux/X11WindowSystem.h"
#include "platform/linux/XdgAutostartLoginItem.h"

namespace kavelo::platform::linuxos {

LinuxSystemServices::LinuxSystemServices()
    : m_defaults(std::make_unique<QSettingsUserDefaults>())
    , m_hotKeys(std::make_unique<X11HotKeyService>())
    , m_loginItem(std::make_unique<XdgAutostartLoginItem>())
    , m_updater(std::make_unique<FeedSoftwareUpdater>(
          FeedSoftwareUpdater::configuredFeed(KAVELO_BUILD_UPDATE_FEED), QStringLiteral(KAVELO_VERSION), *m_defaults))
    , m_power(std::make_unique<LogindPowerEvents>())
    , m_desktop(std::make_unique<QtDesktopServices>())
    , m_random(std::make_unique<StdRandomSource>())
    , m_appearance(std::make_unique<PortalAppearance>())
    , m_windows(std::make_unique<X11WindowSystem>())
    , m_folders(std::make_unique<InotifyFolderWatcher>())
{
}

LinuxSystemServices::~LinuxSystemServices() = default;

SystemServices LinuxSystemServices::services()
{
    // The appearance is not part of the bundle; callers reach it through appearance().
    return SystemServices { *m_defaults, *m_hotKeys, *m_loginItem, *m_updater, *m_power, *m_desktop, *m_random,
        *m_windows, *m_folders };
}

} // namespace kavelo::platform::linuxos
