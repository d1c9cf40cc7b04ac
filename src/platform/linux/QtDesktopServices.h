#pragma once

#include "platform/system/DesktopServices.h"

#include <QDBusConnection>

namespace kavelo::platform::linuxos {

// Addresses open with the desktop's handlers (QDesktopServices). Files are revealed by the file
// manager's org.freedesktop.FileManager1.ShowItems on the session bus (asynchronously); when no
// file manager answers, or there is no session bus, each file's folder is opened instead.
class QtDesktopServices final : public DesktopServices {
public:
    QtDesktopServices();
    // On a given session connection (tests).
    explicit QtDesktopServices(const QDBusConnection& sessionBus);

    bool openURL(const Url& url) override;
    void activateFileViewerSelectingURLs(
        const std::vector<Url>& urls, std::function<void(bool shown)> shown = {}) override;

private:
    QDBusConnection m_bus;
};

} // namespace kavelo::platform::linuxos
