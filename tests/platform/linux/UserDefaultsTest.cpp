#include "platform/linux/QSettingsUserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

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
