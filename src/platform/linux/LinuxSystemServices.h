#pragma once

#include "platform/system/SystemServices.h"

#include <memory>

namespace kavelo::platform::linuxos {

class QSettingsUserDefaults;
class X11HotKeyService;
class XdgAutostartLoginItem;
class FeedSoftwareUpdater;
class LogindPowerEvents;
class QtDesktopServices;
class StdRandomSource;
class PortalAppearance;
class X11WindowSystem;
class InotifyFolderWatcher;

// One of each of the program's own system facilities on this computer, for the application to
// borrow through `services()`. Create it on the main thread after the QGuiApplication (the hot
// keys use its X11 connection) and keep it until the application model is gone.
class LinuxSystemServices {
public:
    LinuxSystemServices();
    ~LinuxSystemServices();

    LinuxSystemServices(const LinuxSystemServices&) = delete;
    LinuxSystemServices& operator=(const LinuxSystemServices&) = delete;

    SystemServices services();
    // The desktop's colour scheme and reduced motion, for the "System" appearance.
    PortalAppearance& appearance() { return *m_appearance; }
    // The update checker, for the answers of the checks the person asks for.
    FeedSoftwareUpdater& updater() { return *m_updater; }

private:
    std::unique_ptr<QSettingsUserDefaults> m_defaults;
    std::unique_ptr<X11HotKeyService> m_hotKeys;
    std::unique_ptr<XdgAutostartLoginItem> m_loginItem;
    std::unique_ptr<FeedSoftwareUpdater> m_updater;
    std::unique_ptr<LogindPowerEvents> m_power;
    std::unique_ptr<QtDesktopServices> m_desktop;
    std::unique_ptr<StdRandomSource> m_random;
    std::unique_ptr<PortalAppearance> m_appearance;
    std::unique_ptr<X11WindowSystem> m_windows;
    std::unique_ptr<InotifyFolderWatcher> m_folders;
};

} // namespace kavelo::platform::linuxos
