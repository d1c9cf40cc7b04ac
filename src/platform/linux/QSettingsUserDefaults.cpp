#include "platform/linux/QSettingsUserDefaults.h"

#include <QByteArray>
#include <QEvent>
#include <QLockFile>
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

// Why QSettings' lock beside the file would hold a write for good, or empty when it would not.
// Before it writes, QSettings takes the lock `<file>.lock` (and, to remove a stale one,
// `<file>.lock.rmlock`) and waits as long as it takes: a lock it can neither read nor remove (a
// pipe waits for a writer, a folder or a link is never stale) would keep it waiting for ever, and
// a lock another program holds, as long as that program does. So each name must be missing or a
// small regular file, and the lock must be free within `wait` (a stale one is removed on the
// way), as it is at once but for another writer of the same file.
QString lockRefusal(const QString& path, std::chrono::milliseconds wait)
{
    const QString lockName = path + QStringLiteral(".lock");
    for (const QString& name : { lockName, lockName + QStringLiteral(".rmlock") }) {
        struct stat info;
        if (::lstat(name.toLocal8Bit().constData(), &info) != 0)
            continue; // missing
        if (!S_ISREG(info.st_mode))
            return QStringLiteral("its lock %1 is not a regular file").arg(name);
        if (info.st_size > QSettingsUserDefaults::maxLockFileSize)
            return QStringLiteral("its lock %1 is larger than a lock is").arg(name);
    }
    QLockFile probe(lockName);
    if (probe.tryLock(wait))
        return {}; // released at once: QSettings takes it again for its write
    if (probe.error() == QLockFile::LockFailedError)
        return QStringLiteral("its lock %1 is held by another program").arg(lockName);
    return {}; // the lock cannot be made: QSettings fails at once, and the write is told
}

// Who the file at `path` is: a write replaces it by a new one, so a write that leaves it the
// same did not happen.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    off_t size = 0;

    static FileIdentity of(const QString& path)
    {
        struct stat info;
        if (::stat(path.toLocal8Bit().constData(), &info) != 0)
            return {};
        return { true, info.st_dev, info.st_ino,
            std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            std::int64_t(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec, info.st_size };
    }
    bool operator==(const FileIdentity&) const = default;
};

// QSettings without its own deferred sync: each write here is synced at once, after the file is
// checked, and the sync QSettings posts for itself would read the file again unchecked.
class CheckedSettings final : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }
};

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
    : m_path(filePath)
{
    const QString reason = refusal(filePath);
    if (reason.isEmpty()) {
        m_settings = std::make_unique<CheckedSettings>(filePath, QSettings::NativeFormat);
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

bool QSettingsUserDefaults::fileStillUsable()
{
    if (!m_settings) {
        // Refused at the start: the first change made once someone listens is where the
        // person learns it.
        if (!m_problemTold)
            m_problemTold = writeFailed(m_problem.toStdString());
        return false;
    }
    QString reason = refusal(m_path);
    if (reason.isEmpty())
        reason = lockRefusal(m_path, lockWait);
    if (reason.isEmpty())
        return true;
    // The values read and written so far stay for this run; the file is left as it is.
    const QSettings& settings = *m_settings;
    for (const QString& key : settings.allKeys())
        m_memory.insert(key, settings.value(key));
    m_settings.reset();
    m_problem = QStringLiteral("The settings file %1 is no longer used: %2. Changes are kept until Kavelo quits.")
                    .arg(m_path, reason);
    std::fprintf(stderr, "kavelo: %s\n", m_problem.toLocal8Bit().constData());
    m_problemTold = writeFailed(m_problem.toStdString());
    return false;
}

void QSettingsUserDefaults::renewAfterFailure()
{
    if (!m_renew)
        return;
    m_renew = false;
    // QSettings keeps its first error for good (a file read with a format error, a write that
    // failed): a new one, read from the file and given the values of this run, starts clean.
    auto renewed = std::make_unique<CheckedSettings>(m_path, QSettings::NativeFormat);
    const QStringList keys = m_settings->allKeys();
    for (const QString& key : renewed->allKeys()) {
        if (!keys.contains(key))
            renewed->remove(key);
    }
    for (const QString& key : keys)
        renewed->setValue(key, m_settings->value(key));
    m_settings = std::move(renewed);
}

void QSettingsUserDefaults::sync()
{
    // Each write is judged by its own outcome. The status tells it only while it is clean: once
    // QSettings has an error (a format error in what it read, here or in this sync's own reading
    // of the file), it keeps that one and never reports a failed write. Then the file tells: a
    // write replaces it by a new file, so one that is the same as before was not written.
    const FileIdentity before = FileIdentity::of(m_path);
    m_settings->sync();
    const QSettings::Status status = m_settings->status();
    const bool failed
        = status == QSettings::AccessError || (status != QSettings::NoError && FileIdentity::of(m_path) == before);
    m_renew = status != QSettings::NoError;
    if (failed)
        writeFailed(QStringLiteral("Could not write the settings file %1.").arg(m_path).toStdString());
}

void QSettingsUserDefaults::setValue(std::string_view key, const QVariant& value)
{
    if (!fileStillUsable()) {
        m_memory.insert(settingsKey(key), value);
        return;
    }
    renewAfterFailure();
    m_settings->setValue(settingsKey(key), value);
    sync();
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
    if (!fileStillUsable()) {
        m_memory.remove(settingsKey(key));
        return;
    }
    renewAfterFailure();
    m_settings->remove(settingsKey(key));
    sync();
}

} // namespace kavelo::platform::linuxos
