#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

#ifndef Q_MOC_RUN
#include "app/AppSettings.h"
#endif

namespace kavelo::app {

// The settings record for the views: one property per field and setters for single entries.
// Every change assigns a changed copy of the whole record to the model, which stores it and
// applies it (once per change); `changed` then tells every view. Actions are numbered by their
// raw value: 1 save, 2 switcher.
class SettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int autoSnapshotMinutes READ autoSnapshotMinutes WRITE setAutoSnapshotMinutes NOTIFY changed)
    Q_PROPERTY(bool onboarded READ onboarded WRITE setOnboarded NOTIFY changed)
    Q_PROPERTY(QStringList enabledAdapters READ enabledAdapters WRITE setEnabledAdapters NOTIFY changed)
    Q_PROPERTY(QStringList excludedBundleIdentifiers READ excludedBundleIdentifiers WRITE setExcludedBundleIdentifiers
            NOTIFY changed)
    Q_PROPERTY(QStringList excludedDomains READ excludedDomains WRITE setExcludedDomains NOTIFY changed)
    Q_PROPERTY(bool shortcutsEnabled READ shortcutsEnabled WRITE setShortcutsEnabled NOTIFY changed)
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY changed)
    Q_PROPERTY(QVariantList autoSnapshotIntervals READ autoSnapshotIntervals CONSTANT)
public:
    using Read = std::function<const AppSettings&()>;
    using Assign = std::function<void(AppSettings)>;
    // Which actions' hot keys failed to register at the last registration.
    using Unavailable = std::function<bool(HotKeyAction)>;

    SettingsModel(Read read, Assign assign, Unavailable unavailable, QObject* parent = nullptr);

    int autoSnapshotMinutes() const;
    void setAutoSnapshotMinutes(int minutes);
    bool onboarded() const;
    void setOnboarded(bool onboarded);
    QStringList enabledAdapters() const;
    void setEnabledAdapters(const QStringList& identifiers);
    QStringList excludedBundleIdentifiers() const;
    void setExcludedBundleIdentifiers(const QStringList& identifiers);
    QStringList excludedDomains() const;
    void setExcludedDomains(const QStringList& domains);
    bool shortcutsEnabled() const;
    void setShortcutsEnabled(bool enabled);
    // "system", "light" or "dark"; any other text is ignored.
    QString appearance() const;
    void setAppearance(const QString& appearance);
    QVariantList autoSnapshotIntervals() const;

    Q_INVOKABLE bool isAdapterEnabled(const QString& identifier) const;
    Q_INVOKABLE void setAdapterEnabled(const QString& identifier, bool enabled);
    Q_INVOKABLE void addExcludedBundleIdentifier(const QString& identifier);
    Q_INVOKABLE void removeExcludedBundleIdentifier(const QString& identifier);
    Q_INVOKABLE void addExcludedDomain(const QString& domain);
    Q_INVOKABLE void removeExcludedDomain(const QString& domain);

    // The shortcut in force for an action (the stored one when usable, else the default).
    Q_INVOKABLE QString shortcutLabel(int action) const;
    Q_INVOKABLE QString shortcutKey(int action) const;
    Q_INVOKABLE int shortcutKeyCode(int action) const;
    Q_INVOKABLE int shortcutModifiers(int action) const;
    // Stores a recorded shortcut. The action's default removes its entry instead. A combination
    // without ⌘, ⌥ or ⌃, or without a key, is refused (false) and nothing changes.
    Q_INVOKABLE bool setShortcut(int action, int keyCode, int modifiers, const QString& key);
    Q_INVOKABLE void resetShortcut(int action);
    // Whether the action's hot key failed to register ("Taken by another app").
    Q_INVOKABLE bool isShortcutUnavailable(int action) const;

    // The model calls this after every assignment of the record.
    void notifyChanged() { emit changed(); }

signals:
    void changed();

private:
    AppSettings copy() const { return m_read(); }

    Read m_read;
    Assign m_assign;
    Unavailable m_unavailable;
};

} // namespace kavelo::app
