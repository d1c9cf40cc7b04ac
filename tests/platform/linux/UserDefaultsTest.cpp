#include "platform/linux/QSettingsUserDefaults.h"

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

// Releases a write stuck on a pipe: unless done() comes first, after a while it opens the pipe
// for writing and closes it, which ends a read waiting there, and remembers that it had to.
class PipeGuard {
public:
    explicit PipeGuard(std::string path)
        : m_path(std::move(path))
        , m_thread([this] {
            std::unique_lock lock(m_mutex);
            if (m_condition.wait_for(lock, std::chrono::seconds(20), [this] { return m_done; }))
                return;
            m_released = true;
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        })
    {
    }
    ~PipeGuard() { done(); }
    PipeGuard(const PipeGuard&) = delete;
    PipeGuard& operator=(const PipeGuard&) = delete;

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
    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_done = false;
    bool m_released = false;
    std::thread m_thread;
};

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
        PipeGuard guard(name);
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
