#pragma once

#include "platform/system/UserDefaults.h"

#include <QSettings>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <memory>

namespace kavelo::platform::linuxos {

// The user's defaults in QSettings' native format for organisation "Kavelo"
// (~/.config/Kavelo/Kavelo.conf). Data values are stored as byte arrays, Booleans as Booleans;
// every write is flushed to the file at once (QSettings' sync, which reads the file again
// before it writes; reads are answered from memory).
//
// The file is read only when it is a regular file (or missing) of at most maxFileSize bytes: a
// pipe, a device, a folder or an outsized file under its name would block the program or fill
// the memory. The check runs at the start and again before every write's sync, and before a
// write it checks the lock QSettings takes beside the file too: a lock that is no small regular
// file (a pipe, a folder, a link), or that another program holds for longer than lockWait, would
// hold the write for ever. When a check fails at the start, the defaults start empty; when one
// fails later, they keep the values of the run so far. Either way they are kept in memory for
// this run and never written over what is there, and the reason is said once on the standard
// error stream (see problem()) and once to the write-failure handler (at the refusal, or at the
// first write after a refusal at the start; when no handler is set yet, at the first write once
// one is), as is every write QSettings could not make (a full disk, a folder that cannot be
// written), judged by that write alone.
class QSettingsUserDefaults final : public UserDefaults {
public:
    static constexpr std::int64_t maxFileSize = std::int64_t { 8 } << 20;
    // A lock QSettings writes holds a process number and a few names.
    static constexpr std::int64_t maxLockFileSize = 64 << 10;
    // How long a write waits for the lock another writer of the file holds.
    static constexpr std::chrono::milliseconds lockWait { 500 };

    QSettingsUserDefaults();
    // The defaults kept in one file (tests).
    explicit QSettingsUserDefaults(const QString& filePath);
    ~QSettingsUserDefaults() override;

    // The file the defaults are kept in: Kavelo/Kavelo.conf in the user's configuration folder, the
    // file QSettings picks for organisation and application "Kavelo".
    static QString standardFilePath();

    // Why the file is not used, or empty when it is.
    const QString& problem() const { return m_problem; }

    std::optional<std::string> data(std::string_view key) override;
    void setData(std::string_view key, std::string_view bytes) override;

    std::optional<bool> boolean(std::string_view key) override;
    void setBoolean(std::string_view key, bool value) override;

    void remove(std::string_view key) override;

private:
    QVariant value(std::string_view key) const;
    void setValue(std::string_view key, const QVariant& value);
    // Whether the file is still used: checks it again, and when it is refused now, keeps the
    // values in memory from here on and tells why.
    bool fileStillUsable();
    // Writes the file; a write that fails is told.
    void sync();
    // After a sync that left an error, a new QSettings with the values of this run (see the
    // definition).
    void renewAfterFailure();

    QString m_path;
    QString m_problem;
    bool m_renew = false; // the last sync left QSettings with an error
    bool m_problemTold = false; // the write-failure handler knows why the file is not used
    std::unique_ptr<QSettings> m_settings; // none when the file is not used
    QVariantMap m_memory; // the values of this run when the file is not used
};

} // namespace kavelo::platform::linuxos
