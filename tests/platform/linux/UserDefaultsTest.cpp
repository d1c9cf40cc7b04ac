#include "platform/linux/QSettingsUserDefaults.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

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
        EXPECT_FALSE(defaults.problem().isEmpty());
        EXPECT_TRUE(defaults.problem().contains(path()));
        EXPECT_EQ(defaults.data("settings"), std::nullopt);
        defaults.setData("settings", "{}");
        defaults.setBoolean("flag", true);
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
