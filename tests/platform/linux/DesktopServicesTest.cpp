/*
 * Tests QtDesktopServices on Linux, which reveals files through a file manager on the session bus
 * and otherwise opens their folders. StandInFileManager records each ShowItems request, and
 * OpenedUrls records every folder opened through QDesktopServices, so each test can check which of
 * the two paths was taken. The helper `urls` builds the Url list that every call takes.
 */
#include "platform/linux/QtDesktopServices.h"

#include "OpenedUrls.h"
#include "support/QtWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

using kavelo::Url;
using kavelo::platform::linuxos::QtDesktopServices;
using kavelo::test::OpenedUrls;
using kavelo::test::waitUntil;

namespace {

const QString fileManager = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");

// A file manager on the private session bus that records what it was asked to show.
class StandInFileManager final : public QDBusVirtualObject {
public:
    StandInFileManager()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in-file-manager")))
    {
        EXPECT_TRUE(m_bus.registerVirtualObject(fileManagerPath, this));
        EXPECT_TRUE(m_bus.registerService(fileManager));
    }
    ~StandInFileManager() override
    {
        m_bus.unregisterService(fileManager);
        m_bus.unregisterObject(fileManagerPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-file-manager"));
    }

    QString introspect(const QString&) const override { return {}; }

    // Keeps only the first argument, the list of item addresses, and sends an empty reply so the
    // caller sees the call succeed.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != fileManager || message.member() != QLatin1String("ShowItems"))
            return false;
        shown.append(message.arguments().value(0).toStringList());
        connection.send(message.createReply());
        return true;
    }

    QList<QStringList> shown;

private:
    QDBusConnection m_bus;
};

// Every text must parse, since the result of Url::parse is dereferenced without a check.
std::vector<Url> urls(std::initializer_list<const char*> texts)
{
    std::vector<Url> result;
    for (const char* text : texts)
        result.push_back(*Url::parse(text));
    return result;
}

TEST(DesktopServices, RevealingAsksTheFileManagerToShowTheFiles)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no private session bus (run inside x11-session --dbus)";
    StandInFileManager manager;
    ASSERT_TRUE(
        waitUntil([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(fileManager).value(); }));
    OpenedUrls opened;
    QtDesktopServices desktop;
    desktop.activateFileViewerSelectingURLs(
        urls({ "file:///tmp/a%20b/one.json", "https://example.org/", "file:///tmp/two" }));
    // The https address is dropped and the two file addresses arrive in a single request, with
    // their percent-encoding kept as given.
    ASSERT_TRUE(waitUntil([&] { return manager.shown.size() == 1; }));
    EXPECT_EQ(manager.shown.front(), (QStringList { "file:///tmp/a%20b/one.json", "file:///tmp/two" }));
    // Waits a little longer to be sure no folder is opened as well once the file manager has
    // answered.
    kavelo::test::runEventLoopFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(DesktopServices, WithoutAFileManagerTheFoldersOpen)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "no private session bus (run inside x11-session --dbus)";
    OpenedUrls opened;
    QtDesktopServices desktop;
    desktop.activateFileViewerSelectingURLs(
        urls({ "file:///tmp/x/one.json", "file:///tmp/x/two.json", "file:///var/y" }));
    // With no file manager registered, the folders open only after the bus call fails, hence the
    // wait. Both files in /tmp/x give that folder once, and /var/y gives /var, in the order of
    // first appearance.
    ASSERT_TRUE(waitUntil([&] { return opened.urls.size() == 2; }));
    EXPECT_EQ(opened.urls, (QList<QUrl> { QUrl("file:///tmp/x"), QUrl("file:///var") }));
}

TEST(DesktopServices, WithoutASessionBusTheFoldersOpenAtOnce)
{
    OpenedUrls opened;
    QtDesktopServices desktop { QDBusConnection(QStringLiteral("no such connection")) };
    desktop.activateFileViewerSelectingURLs(urls({ "file:///tmp/x/one.json" }));
    // With no connection the folders open during the call itself, so no wait is needed.
    EXPECT_EQ(opened.urls, (QList<QUrl> { QUrl("file:///tmp/x") }));
    desktop.activateFileViewerSelectingURLs(urls({ "https://example.org/" })); // nothing to show
    EXPECT_EQ(opened.urls.size(), 1);
}

TEST(DesktopServices, AddressesOpenWithTheirHandler)
{
    OpenedUrls opened(QStringLiteral("https"));
    QtDesktopServices desktop;
    EXPECT_TRUE(desktop.openURL(*Url::parse("https://example.org/a?b=c%20d")));
    ASSERT_EQ(opened.urls.size(), 1);
    // Encoded in full, the query keeps its %20, so the address reaches the handler unchanged.
    EXPECT_EQ(opened.urls.front().toString(QUrl::FullyEncoded), QStringLiteral("https://example.org/a?b=c%20d"));
}

} // namespace
