/*
 * Opens addresses with the desktop's handlers and reveals local files in the file manager. File
 * addresses go to the session bus's FileManager1 ShowItems without blocking; when the bus is not
 * connected or the call fails, each distinct parent folder is opened instead, and the optional
 * callback hears the outcome.
 */
#include "platform/linux/QtDesktopServices.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace kavelo::platform::linuxos {

namespace {

// Milliseconds the ShowItems call may wait; past that it ends in error and the parent folders are
// opened instead.
constexpr int showItemsTimeoutMs = 5000;

QUrl qtUrl(const Url& url)
{
    return QUrl(QString::fromStdString(url.text()), QUrl::TolerantMode);
}

// Opens the folder of each file once, in the order given. False when one of them could not be
// opened.
bool openParentFolders(const QStringList& paths)
{
    QStringList opened;
    bool all = true;
    for (const QString& path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (opened.contains(folder))
            continue;
        opened.append(folder);
        // openUrl runs before the && so one failure does not skip the remaining folders.
        all = QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) && all;
    }
    return all;
}

} // namespace

QtDesktopServices::QtDesktopServices()
    : QtDesktopServices(QDBusConnection::sessionBus())
{
}

QtDesktopServices::QtDesktopServices(const QDBusConnection& sessionBus)
    : m_bus(sessionBus)
{
}

bool QtDesktopServices::openURL(const Url& url)
{
    const QUrl address = qtUrl(url);
    return address.isValid() && QDesktopServices::openUrl(address);
}

void QtDesktopServices::activateFileViewerSelectingURLs(
    const std::vector<Url>& urls, std::function<void(bool shown)> shown)
{
    // Wraps the callback so an empty std::function is never invoked.
    const auto answer = [shown = std::move(shown)](bool took) {
        if (shown)
            shown(took);
    };
    QStringList uris;
    QStringList paths;
    for (const Url& url : urls) {
        if (!url.isFileUrl())
            continue;
        const std::string path = url.path();
        if (path.empty())
            continue;
        paths.append(QString::fromStdString(path));
        uris.append(QUrl::fromLocalFile(paths.back()).toString(QUrl::FullyEncoded));
    }
    // With nothing to show, the callback hears false and no bus call is made.
    if (uris.isEmpty()) {
        answer(false);
        return;
    }
    if (!m_bus.isConnected()) {
        answer(openParentFolders(paths));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << uris << QString();
    // Parented to the application so the watcher lives past this call until the reply or the
    // timeout arrives.
    auto* watcher
        = new QDBusPendingCallWatcher(m_bus.asyncCall(call, showItemsTimeoutMs), QCoreApplication::instance());
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [paths, answer](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            answer(!done->isError() || openParentFolders(paths));
        });
}

} // namespace kavelo::platform::linuxos
