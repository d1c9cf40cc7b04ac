/*
 * Tests XdgAutostartLoginItem, which writes, reads and removes an autostart desktop entry under a
 * given configuration folder. Each test gets a fresh temporary folder holding an executable
 * script, while the `config` folder inside it is left uncreated. Entries are read back as text,
 * their Exec value is pulled out, and they are run through desktop-file-validate. Other tests
 * check how executable paths are escaped, which executables count as missing, how a blocked folder
 * is reported, and how the configuration folder is chosen from the environment.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "OpenedUrls.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kavelo::platform::LoginItemStatus;
using kavelo::platform::linuxos::XdgAutostartLoginItem;

namespace {

class LoginItemTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The file carries a shebang and owner-only execute permission, so it counts as an
        // existing executable.
        m_executable = makeExecutable(QStringLiteral("bin/kavelo"));
    }

    // This folder is not created here; AFolderThatCannotBeMadeIsAReadableError relies on that to
    // put a file in its place.
    QString configHome() const { return m_folder.filePath(QStringLiteral("config")); }

    QString makeExecutable(const QString& relativePath)
    {
        const QString path = m_folder.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    static QString read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Returns the text after "Exec=" on the first line that has it, or an empty string when no
    // line does.
    static QString execLine(const QString& entry)
    {
        for (const QString& line : entry.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("Exec=")))
                return line.mid(5);
        }
        return {};
    }

    QTemporaryDir m_folder;
    QString m_executable;
};

TEST_F(LoginItemTest, RegisteringWritesAValidEntryAndUnregisteringRemovesIt)
{
    XdgAutostartLoginItem item(configHome(), m_executable);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    EXPECT_EQ(item.entryPath(), configHome() + QStringLiteral("/autostart/kavelo.desktop"));
    const QString entry = read(item.entryPath());
    EXPECT_TRUE(entry.startsWith(QLatin1String("[Desktop Entry]\n"))) << entry.toStdString();
    EXPECT_EQ(execLine(entry), m_executable);

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty()) << "desktop-file-validate is missing (scripts/setup installs it)";
    QProcess validate;
    validate.start(validator, { item.entryPath() });
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    // The validator reports warnings on standard output even when it exits with 0, so empty output
    // means the entry is free of warnings too.
    EXPECT_TRUE(validate.readAllStandardOutput().trimmed().isEmpty()); // no warnings either

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    // A second unregister, with the entry already gone, still succeeds.
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
}

TEST_F(LoginItemTest, ExecutablePathsAreQuotedAndEscapedForTheEntry)
{
    struct Case {
        QString path;
        QString exec;
    };
    // Exec quoting and then the desktop entry string escaping both apply. A space or an apostrophe
    // only needs double quotes. A % is doubled even without quotes. Take a " inside quotes: it
    // becomes \" for Exec, then the backslash is doubled as a string escape, giving \\" in the
    // file. A single backslash in the path ends up as four, and a newline becomes the two
    // characters \n.
    const std::vector<Case> cases {
        { QStringLiteral("/opt/kavelo/bin/kavelo"), QStringLiteral("/opt/kavelo/bin/kavelo") },
        { QStringLiteral("/home/a b/kavelo"), QStringLiteral("\"/home/a b/kavelo\"") },
        { QStringLiteral("/x/100%/kavelo"), QStringLiteral("/x/100%%/kavelo") },
        { QStringLiteral("/x/it's/kavelo"), QStringLiteral("\"/x/it's/kavelo\"") },
        { QStringLiteral("/x/\"q\" $HOME `c`/kavelo"),
            QStringLiteral("\"/x/\\\\\"q\\\\\" \\\\$HOME \\\\`c\\\\`/kavelo\"") },
        { QStringLiteral("/x/back\\slash/kavelo"), QStringLiteral("\"/x/back\\\\\\\\slash/kavelo\"") },
        { QStringLiteral("/x/new\nline/kavelo"), QStringLiteral("\"/x/new\\nline/kavelo\"") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(XdgAutostartLoginItem::execValue(c.path), c.exec) << c.path.toStdString();
}

TEST_F(LoginItemTest, AnAwkwardExecutablePathStillGivesAValidEntry)
{
    const QString executable = makeExecutable(QStringLiteral("My App \"v2\" $HOME 100% \\x/kavelo"));
    XdgAutostartLoginItem item(configHome(), executable);
    ASSERT_EQ(item.registerItem(), std::nullopt);
    QProcess validate;
    validate.start(QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")), { item.entryPath() });
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    EXPECT_EQ(execLine(read(item.entryPath())), XdgAutostartLoginItem::execValue(executable));
}

TEST_F(LoginItemTest, WithoutTheProgramsExecutableTheItemIsNotFoundAndCannotRegister)
{
    // An empty path, a path that does not exist, a relative path and a folder each count as no
    // executable.
    for (const QString& executable : { QString(), m_folder.filePath(QStringLiteral("bin/gone")),
             QStringLiteral("relative/kavelo"), m_folder.filePath(QStringLiteral("bin")) }) {
        XdgAutostartLoginItem item(configHome(), executable);
        EXPECT_EQ(item.status(), LoginItemStatus::notFound) << executable.toStdString();
        const auto error = item.registerItem();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->localizedDescription, "The program's executable could not be found.");
        EXPECT_FALSE(QFile::exists(item.entryPath()));
    }
}

TEST_F(LoginItemTest, AnEntrySwitchedOffByTheDesktopIsNotRegisteredUntilRegisteredAgain)
{
    XdgAutostartLoginItem item(configHome(), m_executable);
    QDir().mkpath(configHome() + QStringLiteral("/autostart"));
    QFile entry(item.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // Hidden=true marks an entry as switched off, so an entry that exists but is hidden still
    // reads as notRegistered.
    entry.write("[Desktop Entry]\nType=Application\nName=Kavelo\nExec=/old/kavelo\nHidden=true\n");
    entry.close();
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    // Registering again rewrites the entry with the current executable in place of /old/kavelo.
    EXPECT_EQ(execLine(read(item.entryPath())), m_executable);
}

TEST_F(LoginItemTest, AFolderThatCannotBeMadeIsAReadableError)
{
    // Since a file takes the place of the folder, making the autostart folder beneath it fails.
    QFile blocker(configHome()); // a file where the configuration folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartLoginItem item(configHome(), m_executable);
    const auto error = item.registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->localizedDescription,
        "The folder " + (configHome() + QStringLiteral("/autostart")).toStdString() + " could not be created.");
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

TEST_F(LoginItemTest, TheConfigurationFolderFollowsTheXdgRules)
{
    // Both the value and whether the variable was set at all are saved, so the environment can be
    // put back as it was at the end.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    EXPECT_EQ(XdgAutostartLoginItem::userConfigHome(), configHome());
    qputenv("XDG_CONFIG_HOME", "relative/config"); // not absolute: ignored
    EXPECT_EQ(XdgAutostartLoginItem::userConfigHome(), QDir::homePath() + QStringLiteral("/.config"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(XdgAutostartLoginItem::userConfigHome(), QDir::homePath() + QStringLiteral("/.config"));
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(LoginItemTest, TheSettingsPageIsTheAutostartFolder)
{
    kavelo::test::OpenedUrls opened;
    XdgAutostartLoginItem item(configHome(), m_executable);
    // Opens the autostart folder as a file address through QDesktopServices, which the OpenedUrls
    // default "file" handler records, and the folder has to exist afterwards.
    item.openSystemSettingsLoginItems();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.front(), QUrl::fromLocalFile(configHome() + QStringLiteral("/autostart")));
    EXPECT_TRUE(QFileInfo(configHome() + QStringLiteral("/autostart")).isDir());
}

} // namespace
