#include "platform/linux/QSettingsUserDefaults.h"

#include <QByteArray>
#include <QVariant>

namespace kavelo::platform::linuxos {

namespace {

QString settingsKey(std::string_view key)
{
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

} // namespace

QSettingsUserDefaults::QSettingsUserDefaults()
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kavelo"), QStringLiteral("Kavelo"))
{
}

QSettingsUserDefaults::QSettingsUserDefaults(const QString& filePath)
    : m_settings(filePath, QSettings::NativeFormat)
{
}

std::optional<std::string> QSettingsUserDefaults::data(std::string_view key)
{
    const QVariant value = m_settings.value(settingsKey(key));
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void QSettingsUserDefaults::setData(std::string_view key, std::string_view bytes)
{
    m_settings.setValue(settingsKey(key), QByteArray(bytes.data(), qsizetype(bytes.size())));
    m_settings.sync();
}

std::optional<bool> QSettingsUserDefaults::boolean(std::string_view key)
{
    const QVariant value = m_settings.value(settingsKey(key));
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // A Boolean read back from the file is the text "true" or "false".
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

void QSettingsUserDefaults::setBoolean(std::string_view key, bool value)
{
    m_settings.setValue(settingsKey(key), value);
    m_settings.sync();
}

void QSettingsUserDefaults::remove(std::string_view key)
{
    m_settings.remove(settingsKey(key));
    m_settings.sync();
}

} // namespace kavelo::platform::linuxos
