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

// The settings record for the views: one property per field, each with its own change signal,
// and setters for single entries. Every change assigns a changed copy of the whole record to the
// model, which stores it, applies it (once per change) and then calls notifyChanged with the
// record as it was, so that exactly the properties that changed notify.
class SettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int autoSnapshotMinutes READ autoSnapshotMinutes WRITE setAutoSnapshotMinutes NOTIFY
            autoSnapshotMinutesChanged FINAL)
    Q_PROPERTY(bool onboarded READ onboarded WRITE setOnboarded NOTIFY onboardedChanged FINAL)
    Q_PROPERTY(
        QStringList enabledAdapters READ enabledAdapters WRITE setEnabledAdapters NOTIFY enabledAdaptersChanged FINAL)
    Q_PROPERTY(QStringList excludedBundleIdentifiers READ excludedBundleIdentifiers WRITE setExcludedBundleIdentifiers
            NOTIFY excludedBundleIdentifiersChanged FINAL)
    Q_PROPERTY(
        QStringList excludedDomains READ excludedDomains WRITE setExcludedDomains NOTIFY excludedDomainsChanged FINAL)
    Q_PROPERTY(
        bool shortcutsEnabled READ shortcutsEnabled WRITE setShortcutsEnabled NOTIFY shortcutsEnabledChanged FINAL)
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged FINAL)
    Q_PROPERTY(QVariantList autoSnapshotIntervals READ autoSnapshotIntervals CONSTANT FINAL)
    // The labels of the two global shortcuts in force, in this system's key names.
    Q_PROPERTY(QString saveShortcutLabel READ saveShortcutLabel NOTIFY saveShortcutChanged FINAL)
    Q_PROPERTY(QString switcherShortcutLabel READ switcherShortcutLabel NOTIFY switcherShortcutChanged FINAL)
    // Whether the shortcut failed to register at the last registration ("Taken by another app").
    Q_PROPERTY(bool saveShortcutUnavailable READ saveShortcutUnavailable NOTIFY shortcutAvailabilityChanged FINAL)
    Q_PROPERTY(
        bool switcherShortcutUnavailable READ switcherShortcutUnavailable NOTIFY shortcutAvailabilityChanged FINAL)
public:
    // The two global actions as the views name them (HotKeyAction's raw values).
    enum class Action { Save = 1, Switcher = 2 };
    Q_ENUM(Action)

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
    QString saveShortcutLabel() const { return shortcutLabel(HotKeyAction::save); }
    QString switcherShortcutLabel() const { return shortcutLabel(HotKeyAction::switcher); }
    bool saveShortcutUnavailable() const { return isShortcutUnavailable(HotKeyAction::save); }
    bool switcherShortcutUnavailable() const { return isShortcutUnavailable(HotKeyAction::switcher); }

    bool isAdapterEnabled(const QString& identifier) const;
    Q_INVOKABLE void setAdapterEnabled(const QString& identifier, bool enabled);
    Q_INVOKABLE void addExcludedBundleIdentifier(const QString& identifier);
    Q_INVOKABLE void removeExcludedBundleIdentifier(const QString& identifier);
    Q_INVOKABLE void addExcludedDomain(const QString& domain);
    Q_INVOKABLE void removeExcludedDomain(const QString& domain);

    static HotKeyAction hotKeyAction(Action action);
    // The shortcut in force for an action (the stored one when usable, else the default).
    Shortcut shortcut(HotKeyAction action) const;
    QString shortcutLabel(HotKeyAction action) const;
    // Stores a recorded shortcut; the action's default removes its entry instead. A shortcut that
    // is not usable (Shortcut::isUsable) is refused (false) and nothing changes.
    bool setShortcut(HotKeyAction action, const Shortcut& shortcut);
    void resetShortcut(HotKeyAction action);
    // Whether the action's hot key failed to register ("Taken by another app").
    bool isShortcutUnavailable(HotKeyAction action) const;

    // The model calls this after every assignment of the record, with the record it replaced.
    void notifyChanged(const AppSettings& before);
    // The model calls this after every registration of the hot keys.
    void notifyShortcutAvailability() { emit shortcutAvailabilityChanged(); }

signals:
    void autoSnapshotMinutesChanged();
    void onboardedChanged();
    void enabledAdaptersChanged();
    void excludedBundleIdentifiersChanged();
    void excludedDomainsChanged();
    void shortcutsEnabledChanged();
    void appearanceChanged();
    void saveShortcutChanged();
    void switcherShortcutChanged();
    void shortcutAvailabilityChanged();

private:
    AppSettings copy() const { return m_read(); }

    Read m_read;
    Assign m_assign;
    Unavailable m_unavailable;
};

} // namespace kavelo::app
