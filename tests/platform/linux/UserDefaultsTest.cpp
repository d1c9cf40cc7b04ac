#include "platform/linux/QSettingsUserDefaults.h"

#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using kavelo::platform::linuxos::QSettingsUserDefaults;

namespace {

class UserDefaultsTest : public testing::Test {
protected:
    QString path() const { return m_folder.filePath(QStringLiteral("Kavelo.conf")); }

    QTemporaryDir m_folder;
};

TEST_F(UserDefaultsTest, ValuesSurviveANewInstanceOnTheSameFile)
{
    const std::string bytes("{\"a\":1}\0\xff\n=[x]", 13);
    {
        QSettingsUserDefaults defaults(path());
        defaults.setData("settings", bytes);
        defaults.setBoolean("launchAtLoginDefaultConfigured", true);
        defaults.setBoolean("off", false);
        defaults.setData("gone", "x");
        defaults.remove("gone");
        EXPECT_EQ(defaults.data("settings"), bytes); // at once, before any reload
    }
    QSettingsUserDefaults reopened(path());
    EXPECT_EQ(reopened.data("settings"), bytes);
    EXPECT_EQ(reopened.boolean("launchAtLoginDefaultConfigured"), true);
    EXPECT_EQ(reopened.boolean("off"), false);
    EXPECT_EQ(reopened.data("gone"), std::nullopt);
}

TEST_F(UserDefaultsTest, AMissingKeyOrAnotherKindOfValueReadsAsNone)
{
    QSettingsUserDefaults defaults(path());
    defaults.setData("bytes", "true");
    defaults.setBoolean("flag", true);
    EXPECT_EQ(defaults.data("missing"), std::nullopt);
    EXPECT_EQ(defaults.boolean("missing"), std::nullopt);
    EXPECT_EQ(defaults.boolean("bytes"), std::nullopt);
    EXPECT_EQ(defaults.data("flag"), std::nullopt);

    QSettingsUserDefaults reopened(path());
    EXPECT_EQ(reopened.boolean("bytes"), std::nullopt);
    EXPECT_EQ(reopened.data("flag"), std::nullopt);
}

TEST_F(UserDefaultsTest, AnEmptyDataValueIsStillAValue)
{
    {
        QSettingsUserDefaults defaults(path());
        defaults.setData("settings", "");
    }
    EXPECT_EQ(QSettingsUserDefaults(path()).data("settings"), std::string());
}

} // namespace

// A settings file that is no regular file, or is outsized, is never read nor written over: the
// start does not wait, the defaults start empty and live in memory for this run, and the reason
// is given.
TEST_F(UserDefaultsTest, AFileThatIsNoRegularFileOrTooLargeIsNeitherReadNorReplaced)
{
    const std::string name = path().toStdString();
    const struct {
        const char* kind;
        std::function<void()> make;
        std::filesystem::file_type type;
    } cases[] {
        { "pipe", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }, std::filesystem::file_type::fifo },
        { "folder", [&] { std::filesystem::create_directory(name); }, std::filesystem::file_type::directory },
        { "link to a pipe",
            [&] {
                ASSERT_EQ(::mkfifo((name + ".pipe").c_str(), 0600), 0);
                std::filesystem::create_symlink(name + ".pipe", name);
            },
            std::filesystem::file_type::symlink },
        { "outsized file",
            [&] {
                std::ofstream { name };
                std::filesystem::resize_file(name, std::uintmax_t(QSettingsUserDefaults::maxFileSize) + 1);
            },
            std::filesystem::file_type::regular },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::filesystem::remove_all(name);
        std::filesystem::remove_all(name + ".pipe");
        c.make();
        QSettingsUserDefaults defaults(path());
        defaults.setBoolean("before anyone listens", true);
        std::vector<std::string> told;
        defaults.setWriteFailureHandler([&](const std::string& reason) { told.push_back(reason); });
        EXPECT_FALSE(defaults.problem().isEmpty());
        EXPECT_TRUE(defaults.problem().contains(path()));
        EXPECT_EQ(defaults.data("settings"), std::nullopt);
        EXPECT_TRUE(told.empty()); // reading tells nothing
        defaults.setData("settings", "{}");
        defaults.setBoolean("flag", true);
        // The first change tells why it is not kept beyond this run; the others add nothing.
        EXPECT_EQ(told, std::vector<std::string> { defaults.problem().toStdString() });
        EXPECT_EQ(defaults.data("settings"), "{}");
        EXPECT_EQ(defaults.boolean("flag"), true);
        defaults.remove("flag");
        EXPECT_EQ(defaults.boolean("flag"), std::nullopt);
        EXPECT_EQ(std::filesystem::symlink_status(name).type(), c.type);
    }
}

// The program's own start: the file in the configuration folder is the one QSettings uses, and a
// pipe there is refused as above.
TEST_F(UserDefaultsTest, TheStandardFileIsQSettingsOwnAndAPipeThereIsRefused)
{
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_folder.path().toLocal8Bit());
    const QString file = m_folder.filePath(QStringLiteral("Kavelo/Kavelo.conf"));
    EXPECT_EQ(QSettingsUserDefaults::standardFilePath(), file);
    EXPECT_EQ(
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kavelo"), QStringLiteral("Kavelo"))
            .fileName(),
        file);
    std::filesystem::create_directories(m_folder.filePath(QStringLiteral("Kavelo")).toStdString());
    ASSERT_EQ(::mkfifo(file.toLocal8Bit().constData(), 0600), 0);
    QSettingsUserDefaults defaults;
    EXPECT_TRUE(defaults.problem().contains(QStringLiteral("not a regular file")));
    EXPECT_EQ(defaults.data("settings"), std::nullopt);
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
}

namespace {

// Releases a write stuck on the file or its lock: unless done() comes first, after a while it runs
// `release` (which ends the wait: opens a pipe for writing, removes a folder, ...) and remembers
// that it had to.
class StuckWriteGuard {
public:
    explicit StuckWriteGuard(std::function<void()> release)
        : m_release(std::move(release))
        , m_thread([this] {
            std::unique_lock lock(m_mutex);
            if (m_condition.wait_for(lock, std::chrono::seconds(20), [this] { return m_done; }))
                return;
            m_released = true;
            m_release();
        })
    {
    }
    ~StuckWriteGuard() { done(); }
    StuckWriteGuard(const StuckWriteGuard&) = delete;
    StuckWriteGuard& operator=(const StuckWriteGuard&) = delete;

    // Whether the write had to be released.
    bool done()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_condition.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_released;
    }

private:
    std::function<void()> m_release;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
    bool m_released = false;
    std::thread m_thread;
};

// Ends a read waiting on the pipe `path` for a writer; `remove`: and removes the pipe meanwhile.
void releasePipe(const std::string& path, bool remove = false)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (remove)
        std::filesystem::remove(path);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

// The file is checked again before every write, not only at the start: one that has become a pipe,
// a folder or an outsized file since is neither read (a pipe would hold the write for ever) nor
// written. The values of the run stay in memory, and the change is told once.
TEST_F(UserDefaultsTest, AFileThatStopsBeingUsableAfterTheStartIsNeitherReadNorWritten)
{
    const std::string name = path().toStdString();
    const std::uintmax_t outsized = std::uintmax_t(QSettingsUserDefaults::maxFileSize) + 1;
    const struct {
        const char* kind;
        std::function<void()> make;
        std::filesystem::file_type type;
    } cases[] {
        { "pipe", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }, std::filesystem::file_type::fifo },
        { "folder", [&] { std::filesystem::create_directory(name); }, std::filesystem::file_type::directory },
        { "outsized file",
            [&] {
                std::ofstream { name };
                std::filesystem::resize_file(name, outsized);
            },
            std::filesystem::file_type::regular },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::filesystem::remove_all(name);
        QSettingsUserDefaults defaults(path());
        std::vector<std::string> told;
        defaults.setWriteFailureHandler([&](const std::string& reason) { told.push_back(reason); });
        defaults.setData("settings", "{\"a\":1}");
        defaults.setBoolean("flag", true);
        ASSERT_TRUE(told.empty());

        std::filesystem::remove_all(name);
        c.make();
        StuckWriteGuard guard([&] { releasePipe(name); });
        defaults.setData("settings", "{}");
        defaults.remove("flag");
        defaults.setBoolean("other", false);
        EXPECT_FALSE(guard.done()) << "the write waited on the pipe";

        EXPECT_EQ(defaults.data("settings"), "{}");
        EXPECT_EQ(defaults.boolean("flag"), std::nullopt);
        EXPECT_EQ(defaults.boolean("other"), false);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(name), std::string::npos) << told[0];
        EXPECT_EQ(defaults.problem().toStdString(), told[0]);
        EXPECT_EQ(std::filesystem::symlink_status(name).type(), c.type);
        if (c.type == std::filesystem::file_type::regular) {
            EXPECT_EQ(std::filesystem::file_size(name), outsized);
        }
    }
}

// A write that cannot be made (here a folder that cannot be made: a file is where it would be)
// is told each time, the value still reads back, and writes are kept again once they can be.
TEST_F(UserDefaultsTest, AWriteThatCannotBeMadeIsToldAndTheValueStays)
{
    const std::string blocker = m_folder.filePath(QStringLiteral("Kavelo")).toStdString();
    std::ofstream(blocker) << "a file where the folder would be";
    const QString file = m_folder.filePath(QStringLiteral("Kavelo/Kavelo.conf"));
    QSettingsUserDefaults defaults(file);
    EXPECT_TRUE(defaults.problem().isEmpty());
    std::vector<std::string> told;
    defaults.setWriteFailureHandler([&](const std::string& reason) { told.push_back(reason); });

    defaults.setData("settings", "{}");
    defaults.setBoolean("flag", true);
    EXPECT_EQ(defaults.data("settings"), "{}");
    EXPECT_EQ(defaults.boolean("flag"), true);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "Could not write the settings file " + file.toStdString() + ".");

    std::filesystem::remove(blocker);
    std::filesystem::create_directory(blocker);
    told.clear();
    defaults.setData("settings", "{\"b\":2}");
    EXPECT_TRUE(told.empty());
    QSettingsUserDefaults reopened(file);
    EXPECT_EQ(reopened.data("settings"), "{\"b\":2}");
    EXPECT_EQ(reopened.boolean("flag"), true);
}

namespace {

// A lock whose process is gone: QSettings removes it as stale before it writes.
void writeStaleLock(const std::string& path)
{
    std::ofstream(path) << "2147483646\nKavelo\n\n";
}

} // namespace

// QSettings takes a lock beside the file before it writes and waits until it has it. A lock that
// would keep it waiting for ever (no regular file, or one another program holds) is refused before
// the write: the write returns, the values of the run stay in memory, the refusal is told once and
// names the lock, and the lock is left as it is. A stale lock is removed and the write kept.
TEST_F(UserDefaultsTest, ALockThatWouldHoldTheWriteForEverIsRefusedAndTold)
{
    const std::string name = path().toStdString();
    const std::string lock = name + ".lock";
    const std::string removal = lock + ".rmlock";
    std::optional<QLockFile> held;
    const struct {
        const char* kind;
        std::function<void()> make;
        std::function<void()> release; // what ends the wait of a write that is not refused
        std::string refused; // the name told, or empty when the write is kept
        std::filesystem::file_type type; // of the name told, after the write
    } cases[] {
        { "pipe", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, [&] { releasePipe(lock, true); }, lock,
            std::filesystem::file_type::fifo },
        { "folder", [&] { std::filesystem::create_directory(lock); }, [&] { std::filesystem::remove_all(lock); }, lock,
            std::filesystem::file_type::directory },
        { "link to nothing", [&] { std::filesystem::create_symlink(name + ".nowhere", lock); },
            [&] { std::filesystem::remove(lock); }, lock, std::filesystem::file_type::symlink },
        { "held by another writer",
            [&] {
                held.emplace(QString::fromStdString(lock));
                ASSERT_TRUE(held->tryLock());
            },
            [&] { held->unlock(); }, lock, std::filesystem::file_type::regular },
        { "stale lock, pipe where its removal locks",
            [&] {
                writeStaleLock(lock);
                ASSERT_EQ(::mkfifo(removal.c_str(), 0600), 0);
            },
            [&] { releasePipe(removal, true); }, removal, std::filesystem::file_type::fifo },
        { "stale lock", [&] { writeStaleLock(lock); }, [] {}, {}, std::filesystem::file_type::not_found },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::filesystem::remove_all(name);
        std::filesystem::remove_all(lock);
        std::filesystem::remove_all(removal);
        QSettingsUserDefaults defaults(path());
        std::vector<std::string> told;
        defaults.setWriteFailureHandler([&](const std::string& reason) { told.push_back(reason); });
        defaults.setData("settings", "{\"a\":1}");
        ASSERT_TRUE(told.empty());

        c.make();
        StuckWriteGuard guard(c.release);
        defaults.setData("settings", "{}");
        defaults.setBoolean("flag", true);
        EXPECT_FALSE(guard.done()) << "the write waited on the lock";

        EXPECT_EQ(defaults.data("settings"), "{}");
        EXPECT_EQ(defaults.boolean("flag"), true);
        if (c.refused.empty()) {
            EXPECT_TRUE(told.empty());
            EXPECT_EQ(QSettingsUserDefaults(path()).data("settings"), "{}");
        } else {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find(c.refused), std::string::npos) << told[0];
            EXPECT_EQ(QSettingsUserDefaults(path()).data("settings"), "{\"a\":1}");
        }
        EXPECT_EQ(std::filesystem::symlink_status(c.refused.empty() ? lock : c.refused).type(), c.type);
        held.reset();
    }
}

// A file read with a format error leaves QSettings with that error for good; each write is still
// judged by its own outcome: one that fails is told, and once writes can be made again they keep
// the values of the run.
TEST_F(UserDefaultsTest, AFileReadWithAFormatErrorStillTellsEachWriteThatFails)
{
    const std::string folder = m_folder.filePath(QStringLiteral("Kavelo")).toStdString();
    const QString file = m_folder.filePath(QStringLiteral("Kavelo/Kavelo.conf"));
    const auto blockWrites = [&] {
        std::filesystem::remove_all(folder);
        std::ofstream(folder) << "a file where the folder would be";
    };
    const auto allowWrites = [&] {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
    };
    std::filesystem::create_directory(folder);
    std::ofstream(file.toStdString()) << "[General\nflag=true\n";
    QSettingsUserDefaults defaults(file);
    ASSERT_TRUE(defaults.problem().isEmpty());
    EXPECT_EQ(defaults.boolean("flag"), true);
    std::vector<std::string> told;
    defaults.setWriteFailureHandler([&](const std::string& reason) { told.push_back(reason); });
    const std::vector<std::string> notWritten { "Could not write the settings file " + file.toStdString() + "." };

    blockWrites();
    defaults.setData("settings", "{}");
    EXPECT_EQ(told, notWritten);
    EXPECT_EQ(defaults.data("settings"), "{}");

    told.clear();
    allowWrites();
    defaults.setBoolean("other", true);
    EXPECT_TRUE(told.empty());
    {
        QSettingsUserDefaults reopened(file);
        EXPECT_EQ(reopened.data("settings"), "{}");
        EXPECT_EQ(reopened.boolean("other"), true);
    }

    // Written again in a sound form, the file still has its failed writes told.
    blockWrites();
    defaults.setData("settings", "{\"b\":2}");
    EXPECT_EQ(told, notWritten);
    EXPECT_EQ(defaults.data("settings"), "{\"b\":2}");
}
