// The real program under Xvfb with a window manager: one instance per person, and a program that
// lives on when its last window closes.
#include "XdoTool.h"
#include "support/QtWait.h"
#include "support/TemporaryFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

class ProgramSessionTest : public ::testing::Test {
protected:
    ~ProgramSessionTest() override
    {
        for (auto* program : { &first, &second }) {
            if (program->state() != QProcess::NotRunning) {
                program->terminate();
                if (!program->waitForFinished(10000))
                    program->kill();
                program->waitForFinished(5000);
            }
        }
    }

    void start(QProcess& program)
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KAVELO_DATA_DIR", QString::fromStdString((home.path() / "data").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home.path() / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((home.path() / "share").string()));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(KAVELO_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }

    // The visible windows titled as the main window is.
    static QStringList mainWindows()
    {
        const QString found = xdotool({ "search", "--onlyvisible", "--name", "^Kavelo$" });
        return found.isEmpty() ? QStringList() : found.split('\n');
    }

    static bool waitForMainWindow(bool shown)
    {
        return test::waitUntil([&] { return mainWindows().isEmpty() != shown; }, 30s);
    }

    // Closes the main window as a person does: the window manager's close key on the active window.
    static void closeMainWindow()
    {
        const QStringList windows = mainWindows();
        ASSERT_EQ(windows.size(), 1);
        xdotool({ "windowactivate", "--sync", windows.first() });
        xdotool({ "key", "alt+F4" });
    }

    TemporaryFolder home;
    QProcess first;
    QProcess second;
};

TEST_F(ProgramSessionTest, ClosingTheLastWindowKeepsTheProgramRunning)
{
    start(first);
    ASSERT_TRUE(waitForMainWindow(true));
    closeMainWindow();
    ASSERT_TRUE(waitForMainWindow(false));
    test::runEventLoopFor(1500ms);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProgramSessionTest, ASecondStartOpensTheFirstOnesMainWindowAndLeaves)
{
    start(first);
    ASSERT_TRUE(waitForMainWindow(true));
    closeMainWindow();
    ASSERT_TRUE(waitForMainWindow(false));

    start(second);
    ASSERT_TRUE(test::waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30s));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    ASSERT_TRUE(waitForMainWindow(true));
    EXPECT_EQ(mainWindows().size(), 1);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProgramSessionTest, WithoutADisplayItSaysSoAndFails)
{
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KAVELO_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_NE(program.exitCode(), 0);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(said.contains("needs a graphical display")) << said.toStdString();
    EXPECT_TRUE(said.contains("xvfb-run -a scripts/run")) << said.toStdString();
}

} // namespace
} // namespace kavelo::testing
