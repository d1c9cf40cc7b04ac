/*
 * Follows the desktop's colour scheme and reduced-motion setting through the portal's Settings
 * interface, with GNOME's enable-animations as a fallback for motion. The constructor starts three
 * asynchronous Read calls and subscribes to SettingChanged. Both paths unwrap the value and pass
 * it to apply, which stores it in its optional and emits changed only when the stored value really
 * changes. While the portal gives no colour scheme, an event filter on the application follows
 * palette changes instead.
 */
#include "platform/linux/PortalAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace kavelo::platform::linuxos {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");

// Read answers a variant that older portals wrap in a second one.
QVariant unwrap(QVariant value)
{
    // Peels nested QDBusVariant layers: a reply holding variant(variant(uint 1)) comes out as uint
    // 1.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // A nested variant can also arrive still marshalled as a QDBusArgument; its inner variant is
    // read out and unwrapped again.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::VariantType) {
            QDBusVariant inner;
            argument >> inner;
            return unwrap(inner.variant());
        }
    }
    return value;
}

} // namespace

PortalAppearance::PortalAppearance()
    : PortalAppearance(QDBusConnection::sessionBus())
{
}

PortalAppearance::PortalAppearance(const QDBusConnection& sessionBus)
    : m_bus(sessionBus)
{
    // The filter is installed before the bus check, so the palette fallback works even without a
    // session bus.
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
    if (!m_bus.isConnected())
        return;
    // The slot's QDBusVariant parameter is matched by its registered type, which may not exist yet.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    read(appearanceGroup, QStringLiteral("color-scheme"));
    read(appearanceGroup, QStringLiteral("reduced-motion"));
    read(gnomeInterfaceGroup, QStringLiteral("enable-animations"));
}

bool PortalAppearance::prefersDark() const
{
    if (m_portalDark)
        return *m_portalDark;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255: a window grey of lightness 48 counts as dark, and 200 as
    // light.
    return window.lightness() < 128;
}

bool PortalAppearance::eventFilter(QObject* watched, QEvent* event)
{
    // Palette changes matter only while the portal states no scheme. The base filter's result is
    // returned, so the event still reaches its target.
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange && !m_portalDark)
        emit changed();
    return QObject::eventFilter(watched, event);
}

bool PortalAppearance::reduceMotion() const
{
    if (m_portalReducedMotion)
        return *m_portalReducedMotion;
    // GNOME's switch is the opposite way round: enable-animations false means motion is reduced.
    if (m_gnomeAnimations)
        return !*m_gnomeAnimations;
    return false;
}

void PortalAppearance::read(const QString& group, const QString& key)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << group << key;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // group and key are captured by value because the answer arrives after this call has returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        // A failed or empty answer leaves the setting unknown, and the Read is not retried; a
        // later SettingChanged can still supply the value.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        apply(group, key, unwrap(reply.arguments().constFirst()));
    });
}

void PortalAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    apply(group, key, unwrap(value.variant()));
}

void PortalAppearance::apply(const QString& group, const QString& key, const QVariant& value)
{
    std::optional<bool>* target = nullptr;
    // next stays empty unless a known value is recognised, so a color-scheme of 0, or any other
    // number, clears m_portalDark and hands prefersDark back to the palette.
    std::optional<bool> next;
    if (group == appearanceGroup && key == QLatin1String("color-scheme")) {
        // 0: no preference, 1: dark, 2: light.
        target = &m_portalDark;
        const uint scheme = value.toUInt();
        if (scheme == 1)
            next = true;
        else if (scheme == 2)
            next = false;
    } else if (group == appearanceGroup && key == QLatin1String("reduced-motion")) {
        // 0: no preference, 1: reduced.
        target = &m_portalReducedMotion;
        // A value that cannot be read as a number leaves next empty and so clears the stored
        // preference.
        if (value.canConvert<uint>())
            next = value.toUInt() == 1;
    } else if (group == gnomeInterfaceGroup && key == QLatin1String("enable-animations")) {
        target = &m_gnomeAnimations;
        // Only a real boolean counts; any other type clears m_gnomeAnimations.
        if (value.userType() == QMetaType::Bool)
            next = value.toBool();
    }
    // Unknown keys are ignored, and a repeated value, such as a Read answer that matches an
    // earlier SettingChanged, emits nothing.
    if (target == nullptr || *target == next)
        return;
    *target = next;
    emit changed();
}

} // namespace kavelo::platform::linuxos
