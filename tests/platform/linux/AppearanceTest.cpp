/*
 * Tests PortalAppearance against a desktop settings portal served on the private session bus, and
 * against no bus at all. StandInPortal answers the Settings Read calls from its `values` map and
 * sends SettingChanged signals on demand, so each test seeds values, waits for the service name to
 * appear, builds a PortalAppearance and waits through the event loop for its answers. The fixture
 * saves the application palette and restores it afterwards, because the palette decides dark or
 * light whenever the portal gives no preference.
 */
#include "platform/linux/PortalAppearance.h"

#include "support/QtWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include <map>

using kavelo::platform::linuxos::PortalAppearance;
using kavelo::test::waitUntil;

namespace {

const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settings = QStringLiteral("org.freedesktop.portal.Settings");

// The desktop portal's settings on the private session bus. Values are answered the way older
// portals do, wrapped in a second variant, unless `singleWrapped` names the key.
class StandInPortal final : public QDBusVirtualObject {
public:
    // A connection of its own under a fixed name, so the portal name is owned by a different bus
    // client than the session bus connection that PortalAppearance uses.
    StandInPortal()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stand-in-portal")))
    {
        EXPECT_TRUE(m_bus.registerVirtualObject(portalPath, this));
        EXPECT_TRUE(m_bus.registerService(portal));
    }
    // Dropping the named connection matters because connectToBus with a name already in use hands
    // back the existing connection, so the next test would otherwise reuse it.
    ~StandInPortal() override
    {
        m_bus.unregisterService(portal);
        m_bus.unregisterObject(portalPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("stand-in-portal"));
    }

    QString introspect(const QString&) const override { return {}; }

    // The key is the group and the name joined by a slash, so Read("org.freedesktop.appearance",
    // "color-scheme") looks up "org.freedesktop.appearance/color-scheme". A key that is missing
    // gets the NotFound error reply but still counts as a read. A key that is present is sent
    // inside a variant that is itself wrapped in a variant, or inside only one variant when the
    // key is listed in `singleWrapped`.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != settings || message.member() != QLatin1String("Read"))
            return false;
        const QString key = message.arguments().value(0).toString() + '/' + message.arguments().value(1).toString();
        ++reads;
        const auto found = values.find(key);
        if (found == values.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                QStringLiteral("Requested setting not found")));
            return true;
        }
        const QVariant inner = QVariant::fromValue(QDBusVariant(found->second));
        connection.send(
            message.createReply(singleWrapped.contains(key) ? inner : QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

    // The signal carries its value in a single variant, whichever form Read would use for the same
    // key.
    void change(const QString& group, const QString& key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settings, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

    std::map<QString, QVariant> values;
    QStringList singleWrapped;
    // Counts every Read call, found or not, so a test can tell when the initial queries are over.
    int reads = 0;

private:
    QDBusConnection m_bus;
};

class AppearanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "no private session bus (run inside x11-session --dbus)";
        m_palette = QGuiApplication::palette();
    }
    void TearDown() override { QGuiApplication::setPalette(m_palette); }

    static void usePalette(QColor window)
    {
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::Window, window);
        QGuiApplication::setPalette(palette);
    }

    QPalette m_palette;
};

TEST_F(AppearanceTest, ThePortalsColourSchemeAndReducedMotionAreFollowed)
{
    StandInPortal stand;
    stand.values["org.freedesktop.appearance/color-scheme"] = 1u;
    stand.values["org.freedesktop.appearance/reduced-motion"] = 1u;
    stand.singleWrapped << "org.freedesktop.appearance/reduced-motion";
    ASSERT_TRUE(
        waitUntil([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(portal).value(); }));
    // A light palette, so a dark result here can only come from the portal.
    usePalette(Qt::white);

    PortalAppearance appearance;
    int changes = 0;
    QObject::connect(&appearance, &PortalAppearance::changed, [&] { ++changes; });
    // Waits for exactly three reads as well as both values, so the initial queries have finished
    // before any change is sent.
    ASSERT_TRUE(waitUntil([&] { return stand.reads == 3 && appearance.prefersDark() && appearance.reduceMotion(); }));
    EXPECT_EQ(appearance.portalPrefersDark(), true);

    stand.change("org.freedesktop.appearance", "color-scheme", 2u);
    ASSERT_TRUE(waitUntil([&] { return !appearance.prefersDark(); }));
    EXPECT_EQ(appearance.portalPrefersDark(), false);

    // No preference: the palette decides.
    usePalette(QColor(30, 30, 30));
    stand.change("org.freedesktop.appearance", "color-scheme", 0u);
    ASSERT_TRUE(waitUntil([&] { return appearance.prefersDark(); }));
    EXPECT_EQ(appearance.portalPrefersDark(), std::nullopt);
    // Only a lower bound is checked: the portal answers and the palette change may each emit
    // `changed` on top of the three switches of the look.
    EXPECT_GE(changes, 3);
}

TEST_F(AppearanceTest, GnomesAnimationSwitchStandsInForReducedMotion)
{
    StandInPortal stand;
    stand.values["org.gnome.desktop.interface/enable-animations"] = false;
    ASSERT_TRUE(
        waitUntil([] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(portal).value(); }));
    PortalAppearance appearance;
    ASSERT_TRUE(waitUntil([&] { return appearance.reduceMotion(); }));
    stand.change("org.gnome.desktop.interface", "enable-animations", true);
    ASSERT_TRUE(waitUntil([&] { return !appearance.reduceMotion(); }));
}

TEST_F(AppearanceTest, WithoutAPortalThePaletteDecidesAndMotionIsNotReduced)
{
    // A dark window colour, so prefersDark must come out true when no portal preference is known.
    usePalette(QColor(20, 20, 24));
    PortalAppearance appearance;
    // A connection made from a name that was never connected, so this instance cannot reach any
    // bus.
    PortalAppearance withoutBus { QDBusConnection(QStringLiteral("no such connection")) };
    // Gives any D-Bus replies time to arrive before the results are read.
    kavelo::test::runEventLoopFor(std::chrono::milliseconds(200));
    for (PortalAppearance* a : { &appearance, &withoutBus }) {
        EXPECT_EQ(a->portalPrefersDark(), std::nullopt);
        EXPECT_TRUE(a->prefersDark());
        EXPECT_FALSE(a->reduceMotion());
    }
    // A change of the palette is a change of the look, told to whoever follows it.
    int changes = 0;
    QObject::connect(&withoutBus, &PortalAppearance::changed, [&] { ++changes; });
    usePalette(QColor(250, 250, 250));
    EXPECT_FALSE(appearance.prefersDark());
    EXPECT_GE(changes, 1);
}

} // namespace
