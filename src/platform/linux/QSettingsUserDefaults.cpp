#include "platform/linux/QSettingsUserDefaults.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavelo::platform::linuxos {

namespace {

QString settingsKey(std::string_view key)
{
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

// Why the file at `path` must not be read, or empty when it may (a missing file may: it is
// created by the first write). Opens without blocking, so a pipe does not wait for a writer.
QString refusal(const QString& path)
{
    const QByteArray name = path.toLocal8Bit();
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return {}; // missing, or unreadable: QSettings answers that without blocking
    struct stat info;
    const bool known = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!known)
        return {};
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    if (info.st_size > QSettingsUserDefaults::maxFileSize)
        return QStringLiteral("it is larger than %1 MB").arg(QSettingsUserDefaults::maxFileSize >> 20);
    return {};
}

} // namespace

QString QSettingsUserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Kavelo/Kavelo.conf");
}

QSettingsUserDefaults::QSettingsUserDefaults()
    : QSettingsUserDefaults(standardFilePath())
{
}

QSettingsUserDefaults::QSettingsUserDefaults(const QString& filePath)
{
    const QString reason = refusal(filePath);
    if (reason.isEmpty()) {
        m_settings = std::make_unique<QSettings>(filePath, QSettings::NativeFormat);
        return;
    }
    m_problem = QStringLiteral("The settings file %1 is not read: %2. Kavelo starts with its default settings, and "
                               "changes are kept until it quits.")
                    .arg(filePath, reason);
    std::fprintf(stderr, "kavelo: %s\n", m_problem.toLocal8Bit().constData());
}

QSettingsUserDefaults::~QSettingsUserDefaults() = default;

QVariant QSettingsUserDefaults::value(std::string_view key) const
{
    return m_settings ? m_settings->value(settingsKey(key)) : m_memory.value(settingsKey(key));
}

void QSettingsUserDefaults::setValue(std::string_view key, const QVariant& value)
{
    if (!m_settings) {
        m_memory.insert(settingsKey(key), value);
        return;
    }
    m_settings->setValue(settingsKey(key), value);
    m_settings->sync();
}

std::optional<std::string> QSettingsUserDefaults::data(std::string_view key)
{
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    const QByteArray bytes = stored.toByteArray();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

void QSettingsUserDefaults::setData(std::string_view key, std::string_view bytes)
{
    setValue(key, QByteArray(bytes.data(), qsizetype(bytes.size())));
}

std::optional<bool> QSettingsUserDefaults::boolean(std::string_view key)
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // A Boolean read back from the file is the text "true" or "false".
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

void QSettingsUserDefaults::setBoolean(std::string_view key, bool value)
{
    setValue(key, value);
}

void QSettingsUserDefaults::remove(std::string_view key)
{
    if (!m_settings) {
        m_memory.remove(settingsKey(key));
        return;
    }
    m_settings->remove(settingsKey(key));
    m_settings->sync();
}

} // namespace kavelo::platform::linuxos
