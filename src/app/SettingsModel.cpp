#include "app/SettingsModel.h"

#include "engine/capture/AutoSnapshotPolicy.h"

namespace kavelo::app {

namespace {

QStringList toList(const AppSettings::TextSet& set)
{
    QStringList list;
    for (const auto& text : set)
        list.push_back(QString::fromStdString(text));
    return list;
}

AppSettings::TextSet toSet(const QStringList& list)
{
    AppSettings::TextSet set;
    for (const auto& text : list)
        set.insert(text.toStdString());
    return set;
}

std::optional<HotKeyAction> actionOf(int raw)
{
    for (const auto action : allHotKeyActions) {
        if (static_cast<int>(action) == raw)
            return action;
    }
    return std::nullopt;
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
    if (!value)
        return;
    auto settings = copy();
    settings.appearance = *value;
    m_assign(std::move(settings));
}

QVariantList SettingsModel::autoSnapshotIntervals() const
{
    QVariantList list;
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

QString SettingsModel::shortcutLabel(int action) const
{
    const auto value = actionOf(action);
    return value ? QString::fromStdString(m_read().shortcut(*value).label()) : QString();
}

QString SettingsModel::shortcutKey(int action) const
{
    const auto value = actionOf(action);
    return value ? QString::fromStdString(m_read().shortcut(*value).key) : QString();
}

int SettingsModel::shortcutKeyCode(int action) const
{
    const auto value = actionOf(action);
    return value ? static_cast<int>(m_read().shortcut(*value).keyCode) : 0;
}

int SettingsModel::shortcutModifiers(int action) const
{
    const auto value = actionOf(action);
    return value ? static_cast<int>(m_read().shortcut(*value).modifiers) : 0;
}

bool SettingsModel::setShortcut(int action, int keyCode, int modifiers, const QString& key)
{
    const auto value = actionOf(action);
    if (!value || keyCode < 0 || modifiers < 0)
        return false;
    const Shortcut shortcut { static_cast<std::uint32_t>(keyCode), static_cast<std::uint32_t>(modifiers),
        key.toStdString() };
    if (!AppSettings::isUsable(shortcut))
        return false;
    auto settings = copy();
    if (shortcut == Shortcut::defaultFor(*value))
        settings.shortcuts.erase(AppSettings::shortcutKey(*value));
    else
        settings.shortcuts[AppSettings::shortcutKey(*value)] = shortcut;
    m_assign(std::move(settings));
    return true;
}

void SettingsModel::resetShortcut(int action)
{
    const auto value = actionOf(action);
    if (!value)
        return;
    auto settings = copy();
    settings.shortcuts.erase(AppSettings::shortcutKey(*value));
    m_assign(std::move(settings));
}

bool SettingsModel::isShortcutUnavailable(int action) const
{
    const auto value = actionOf(action);
    return value && m_unavailable && m_unavailable(*value);
}

} // namespace kavelo::app
