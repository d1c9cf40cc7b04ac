#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusVariant;

namespace kavelo::platform::linuxos {

// The desktop's appearance choices, for the program's "System" appearance and its motion: the
// colour scheme and reduced motion from the desktop portal's settings
// (org.freedesktop.portal.Settings on the session bus, read asynchronously and followed through
// SettingChanged). Without a portal answer the colour scheme comes from the palette's lightness
// (followed as it changes), and motion is not reduced.
class PortalAppearance final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool prefersDark READ prefersDark NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY changed)

public:
    PortalAppearance();
    // On a given session connection (tests).
    explicit PortalAppearance(const QDBusConnection& sessionBus);

    // The portal's "color-scheme": dark (true), light (false), or none when it states no
    // preference or cannot be read.
    std::optional<bool> portalPrefersDark() const { return m_portalDark; }
    // The portal's preference, else whether the application palette's window colour is dark.
    bool prefersDark() const;
    // "reduced-motion" of the portal's appearance settings, else GNOME's "enable-animations"
    // switched off; false when neither can be read.
    bool reduceMotion() const;

signals:
    void changed();

protected:
    // Follows the application palette while the portal states no colour scheme.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& group, const QString& key);
    void apply(const QString& group, const QString& key, const QVariant& value);

    QDBusConnection m_bus;
    std::optional<bool> m_portalDark;
    std::optional<bool> m_portalReducedMotion;
    std::optional<bool> m_gnomeAnimations;
};

} // namespace kavelo::platform::linuxos
