/*
 * Presents the stored settings record to the views field by field, reading it through m_read on
 * every get rather than keeping its own copy. Each setter copies the whole record, changes one
 * field or entry and hands the copy to m_assign. None of the setters emits a signal itself.
 * Signals come only from notifyChanged, which receives the previous record and compares field by
 * field, so an assignment that changes nothing notifies nothing.
 */
#include "app/SettingsModel.h"

#include "engine/capture/AutoSnapshotPolicy.h"

namespace kavelo::app {

namespace {

QStringList toList(const AppSettings::TextSet& set)
{
    QStringList list;
    for (const auto& text : set)
        list.push_back(QString::fromStdString(text));
    // The list follows the set's iteration order; no sorting happens here.
    return list;
}

AppSettings::TextSet toSet(const QStringList& list)
{
    AppSettings::TextSet set;
    for (const auto& text : list)
        set.insert(text.toStdString());
    return set;
}

} // namespace

SettingsModel::SettingsModel(Read read, Assign assign, Unavailable unavailable, QObject* parent)
    : QObject(parent)
    , m_read(std::move(read))
    , m_assign(std::move(assign))
    , m_unavailable(std::move(unavailable))
{
}

int SettingsModel::autoSnapshotMinutes() const
{
    return static_cast<int>(m_read().autoSnapshotMinutes);
}

void SettingsModel::setAutoSnapshotMinutes(int minutes)
{
    auto settings = copy();
    // The requested minutes pass through AutoSnapshotPolicy::interval, so what is stored and read
    // back is its result rather than the raw value.
    settings.autoSnapshotMinutes = AutoSnapshotPolicy::interval(minutes);
    m_assign(std::move(settings));
}

bool SettingsModel::onboarded() const
{
    return m_read().onboarded;
}

void SettingsModel::setOnboarded(bool onboarded)
{
    auto settings = copy();
    settings.onboarded = onboarded;
    m_assign(std::move(settings));
}

QStringList SettingsModel::enabledAdapters() const
{
    return toList(m_read().enabledAdapters);
}

void SettingsModel::setEnabledAdapters(const QStringList& identifiers)
{
    auto settings = copy();
    // The whole set is replaced, and duplicate identifiers in the list collapse to one entry.
    settings.enabledAdapters = toSet(identifiers);
    m_assign(std::move(settings));
}

QStringList SettingsModel::excludedBundleIdentifiers() const
{
    return toList(m_read().excludedBundleIdentifiers);
}

void SettingsModel::setExcludedBundleIdentifiers(const QStringList& identifiers)
{
    auto settings = copy();
    settings.excludedBundleIdentifiers = toSet(identifiers);
    m_assign(std::move(settings));
}

QStringList SettingsModel::excludedDomains() const
{
    return toList(m_read().excludedDomains);
}

void SettingsModel::setExcludedDomains(const QStringList& domains)
{
    auto settings = copy();
    settings.excludedDomains = toSet(domains);
    m_assign(std::move(settings));
}

bool SettingsModel::shortcutsEnabled() const
{
    return m_read().shortcutsEnabled;
}

void SettingsModel::setShortcutsEnabled(bool enabled)
{
    auto settings = copy();
    settings.shortcutsEnabled = enabled;
    m_assign(std::move(settings));
}

QString SettingsModel::appearance() const
{
    const auto text = appearanceText(m_read().appearance);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void SettingsModel::setAppearance(const QString& appearance)
{
    const auto value = appearanceFromText(appearance.toStdString());
    // Text that appearanceFromText does not recognise returns before anything is assigned, so the
    // record and its signals stay untouched.
    if (!value)
        return;
    auto settings = copy();
    settings.appearance = *value;
    m_assign(std::move(settings));
}

QVariantList SettingsModel::autoSnapshotIntervals() const
{
    QVariantList list;
    // Each interval is cast to int so that QML receives plain numbers.
    for (const auto minutes : AutoSnapshotPolicy::intervals())
        list.push_back(static_cast<int>(minutes));
    return list;
}

bool SettingsModel::isAdapterEnabled(const QString& identifier) const
{
    return m_read().enabledAdapters.contains(identifier.toStdString());
}

void SettingsModel::setAdapterEnabled(const QString& identifier, bool enabled)
{
    // This assigns even when the adapter is already in the requested state. The copy then equals
    // the old record, and notifyChanged emits nothing for it.
    auto settings = copy();
    if (enabled)
        settings.enabledAdapters.insert(identifier.toStdString());
    else
        settings.enabledAdapters.erase(identifier.toStdString());
    m_assign(std::move(settings));
}

void SettingsModel::addExcludedBundleIdentifier(const QString& identifier)
{
    auto settings = copy();
    settings.excludedBundleIdentifiers.insert(identifier.toStdString());
    m_assign(std::move(settings));
}

void SettingsModel::removeExcludedBundleIdentifier(const QString& identifier)
{
    auto settings = copy();
    settings.excludedBundleIdentifiers.erase(identifier.toStdString());
    m_assign(std::move(settings));
}

void SettingsModel::addExcludedDomain(const QString& domain)
{
    auto settings = copy();
    settings.excludedDomains.insert(domain.toStdString());
    m_assign(std::move(settings));
}

void SettingsModel::removeExcludedDomain(const QString& domain)
{
    auto settings = copy();
    settings.excludedDomains.erase(domain.toStdString());
    m_assign(std::move(settings));
}

HotKeyAction SettingsModel::hotKeyAction(Action action)
{
    // Every value other than Switcher maps to save.
    return action == Action::Switcher ? HotKeyAction::switcher : HotKeyAction::save;
}

Shortcut SettingsModel::shortcut(HotKeyAction action) const
{
    return m_read().shortcut(action);
}

QString SettingsModel::shortcutLabel(HotKeyAction action) const
{
    return QString::fromStdString(shortcut(action).label());
}

bool SettingsModel::setShortcut(HotKeyAction action, const Shortcut& shortcut)
{
    // An unusable shortcut is refused before any copy is made, so nothing is assigned.
    if (!shortcut.isUsable())
        return false;
    auto settings = copy();
    // Only overrides are stored: recording the action's default erases its entry, so this setter
    // never stores an entry equal to the default.
    if (shortcut == Shortcut::defaultFor(action))
        settings.shortcuts.erase(AppSettings::shortcutKey(action));
    else
        settings.shortcuts[AppSettings::shortcutKey(action)] = shortcut;
    m_assign(std::move(settings));
    return true;
}

void SettingsModel::resetShortcut(HotKeyAction action)
{
    auto settings = copy();
    // With the entry erased, the action falls back to its default shortcut.
    settings.shortcuts.erase(AppSettings::shortcutKey(action));
    m_assign(std::move(settings));
}

bool SettingsModel::isShortcutUnavailable(HotKeyAction action) const
{
    // Without an Unavailable callback, every shortcut counts as available.
    return m_unavailable && m_unavailable(action);
}

void SettingsModel::notifyChanged(const AppSettings& before)
{
    // This is a reference to the record now in place, compared against the record it replaced.
    const auto& now = m_read();
    if (now.autoSnapshotMinutes != before.autoSnapshotMinutes)
        emit autoSnapshotMinutesChanged();
    if (now.onboarded != before.onboarded)
        emit onboardedChanged();
    if (now.enabledAdapters != before.enabledAdapters)
        emit enabledAdaptersChanged();
    if (now.excludedBundleIdentifiers != before.excludedBundleIdentifiers)
        emit excludedBundleIdentifiersChanged();
    if (now.excludedDomains != before.excludedDomains)
        emit excludedDomainsChanged();
    if (now.shortcutsEnabled != before.shortcutsEnabled)
        emit shortcutsEnabledChanged();
    if (now.appearance != before.appearance)
        emit appearanceChanged();
    // Shortcuts are compared through shortcut(), which gives the one in force. A change to the
    // stored map that leaves the shortcut in force the same therefore emits nothing.
    if (now.shortcut(HotKeyAction::save) != before.shortcut(HotKeyAction::save))
        emit saveShortcutChanged();
    if (now.shortcut(HotKeyAction::switcher) != before.shortcut(HotKeyAction::switcher))
        emit switcherShortcutChanged();
}

} // namespace kavelo::app
