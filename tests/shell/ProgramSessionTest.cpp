// The real program under Xvfb with a window manager: one instance per person, a program that
// lives on when its last window closes, and windows that draw again what another window uncovers.
#include "XdoTool.h"
#include "main/Launch.h"
#include "main/RenderLoop.h"
#include "support/QtWait.h"
#include "support/TemporaryFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocalServer>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>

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

    void start(QProcess& program, const std::map<QString, QString>& variables = {})
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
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

    // The visible main window's area on the screen (empty when there is none).
    static QRect mainWindowArea()
    {
        const QStringList windows = mainWindows();
        if (windows.size() != 1)
            return {};
        std::map<QString, int> values;
        for (const QString& line : xdotool({ "getwindowgeometry", "--shell", windows.first() }).split('\n')) {
            const auto parts = line.split('=');
            if (parts.size() == 2)
                values[parts[0]] = parts[1].toInt();
        }
        return { values["X"], values["Y"], values["WIDTH"], values["HEIGHT"] };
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

// What is on the screen in `area`.
QImage picture(QRect area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// How many pixels of `area` differ from `expected`.
qsizetype differingPixels(const QImage& expected, QRect area)
{
    const QImage now = picture(area);
    if (now.size() != expected.size())
        return expected.width() * expected.height();
    qsizetype differing = 0;
    for (int y = 0; y < now.height(); ++y) {
        for (int x = 0; x < now.width(); ++x)
            differing += now.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    }
    return differing;
}

// A window of another program in one colour, placed exactly where asked (no window manager).
class Cover final : public QRasterWindow {
public:
    explicit Cover(QRect area)
    {
        setFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
        setGeometry(area);
    }
    static constexpr QRgb colour = 0xffff00ff;

protected:
    void paintEvent(QPaintEvent* /*event*/) override { QPainter(this).fillRect(QRect(QPoint(), size()), colour); }
};

// A window over the main window that closes (another program's here; the program's own sheets and
// panels alike) leaves the main window to draw that area again: under the software renderer, with
// the threaded render loop asked for too, the program runs the basic loop, whose frame after the
// expose flushes the whole window (the threaded one of Qt 6.4 left the other window's pixels).
TEST_F(ProgramSessionTest, TheMainWindowDrawsAgainWhatAWindowThatClosesOverItUncovers)
{
    ASSERT_EQ(qgetenv("QT_QUICK_BACKEND"), "software"); // the session's
    start(first, { { "QSG_RENDER_LOOP", "threaded" } });
    ASSERT_TRUE(waitForMainWindow(true));
    QRect area;
    ASSERT_TRUE(test::waitUntil([&] { return !(area = mainWindowArea()).isEmpty(); }, 30s));
    // The onboarding's first page once it has settled (it fades in).
    QImage before = picture(area);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            test::runEventLoopFor(300ms);
            const QImage last = std::exchange(before, picture(area));
            return last == before;
        },
        30s));

    const QRect middle(area.x() + area.width() / 4, area.y() + area.height() / 4, area.width() / 2, area.height() / 2);
    {
        Cover cover(middle);
        cover.show();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const QImage covered = picture(middle);
                return covered.pixel(0, 0) == Cover::colour
                    && covered.pixel(covered.width() - 1, covered.height() - 1) == Cover::colour;
            },
            30s));
    }
    EXPECT_TRUE(test::waitUntil([&] { return differingPixels(before, area) == 0; }, 10s))
        << differingPixels(before, area) << " pixels of the main window differ from before";
}

// Qt Quick's software renderer is asked for as Qt reads it, and only with it does the program ask
// for the basic loop in place of the threaded one; a hardware driver's loop is Qt's choice.
TEST(ProgramRenderLoop, TheBasicLoopIsAskedForOnlyInPlaceOfTheSoftwareRenderersThreadedLoop)
{
    struct Case {
        const char* device; // QMLSCENE_DEVICE; nullptr: unset
        const char* backend; // QT_QUICK_BACKEND
        const char* loop; // QSG_RENDER_LOOP
        const char* expected;
    };
    const Case cases[] = {
        { nullptr, "software", "threaded", "basic" }, { nullptr, "softwarecontext", "threaded", "basic" },
        { "software", nullptr, "threaded", "basic" }, { "", "software", "threaded", "basic" },
        { "software", "rhi", "threaded", "basic" }, // the older variable wins when set
        { "rhi", "software", "threaded", "threaded" },
        { nullptr, "Software", "threaded", "threaded" }, // not a name Qt knows
        { nullptr, nullptr, "threaded", "threaded" }, // a hardware driver's loop
        { nullptr, "software", "basic", "basic" },
        { nullptr, "software", nullptr, nullptr }, // Qt's default for it: the basic loop
    };
    const char* const names[] = { "QMLSCENE_DEVICE", "QT_QUICK_BACKEND", "QSG_RENDER_LOOP" };
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* value = std::getenv(names[i]))
            saved[i] = value;
    }
    for (const Case& c : cases) {
        const char* const values[] = { c.device, c.backend, c.loop };
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        rendering::chooseRenderLoop();
        const char* loop = std::getenv("QSG_RENDER_LOOP");
        EXPECT_EQ(std::string(loop ? loop : "(unset)"), std::string(c.expected ? c.expected : "(unset)"))
            << (c.device ? c.device : "(unset)") << " " << (c.backend ? c.backend : "(unset)") << " "
            << (c.loop ? c.loop : "(unset)");
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

// With the software renderer and the threaded loop asked for, the program's own windows run the
// basic loop, and what it starts afterwards (a file manager, a browser) gets the threaded loop the
// person asked for. Qt chooses its loop once per process, so a process of its own does it: this
// test program started again for this test alone.
TEST(ProgramRenderLoop, WhatTheProgramStartsGetsThePersonsLoopWhileItsOwnWindowsRunTheBasicOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const names[] = { "QMLSCENE_DEVICE", "QT_QUICK_BACKEND", "QSG_RENDER_LOOP" };
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* value = std::getenv(names[i]))
            saved[i] = value;
    }
    unsetenv("QMLSCENE_DEVICE");
    setenv("QT_QUICK_BACKEND", "software", 1);
    setenv("QSG_RENDER_LOOP", "threaded", 1);
    // As the program does: the choice before its first window, kept once the application is made.
    const auto program = [] {
        rendering::keepRenderLoop(rendering::chooseRenderLoop());
        const char* inherited = std::getenv("QSG_RENDER_LOOP");
        QQuickWindow window;
        window.resize(200, 100);
        std::atomic<bool> onMainThread = false;
        std::atomic<bool> drawn = false;
        QObject::connect(
            &window, &QQuickWindow::beforeRendering, &window,
            [&] {
                onMainThread = QThread::currentThread() == qApp->thread();
                drawn = true;
            },
            Qt::DirectConnection);
        window.show();
        test::waitUntil([&] { return drawn.load(); }, 30s);
        std::cerr << "started programs get " << (inherited ? inherited : "(unset)") << "; "
                  << (!drawn                ? "nothing drawn"
                             : onMainThread ? "drawn on the main thread"
                                            : "drawn on a render thread")
                  << '\n';
        std::exit(0);
    };
    EXPECT_EXIT(program(), ::testing::ExitedWithCode(0), "started programs get threaded; drawn on the main thread");
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

// Something holds the program's socket and never answers (a stuck Kavelo): a new start says so and
// fails, and leaves the socket to its holder.
TEST_F(ProgramSessionTest, AStartFindingTheSocketHeldByAProgramThatDoesNotAnswerSaysSoAndFails)
{
    TemporaryFolder runtime;
    const QString name = QString::fromStdString((runtime.path() / "kavelo.socket").string());
    QLocalServer holder; // accepts connections and never reads or answers
    ASSERT_TRUE(holder.listen(name));

    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
    environment.insert("KAVELO_DATA_DIR", QString::fromStdString((home.path() / "data").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home.path() / "config").string()));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KAVELO_PROGRAM), {});
    ASSERT_TRUE(test::waitUntil([&] { return program.state() == QProcess::NotRunning; }, 30s));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);
    const QString said = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(said.contains(name) && said.contains("did not answer")) << said.toStdString();
    EXPECT_TRUE(mainWindows().isEmpty());
    EXPECT_TRUE(holder.isListening());
    EXPECT_TRUE(QFileInfo::exists(name));
}

// The way to look at a program running on a display without a monitor: a picture of the screen,
// taken beside the running program without disturbing it.
TEST_F(ProgramSessionTest, AScreenshotIsSavedOfTheWholeScreenBesideTheRunningProgram)
{
    start(first);
    ASSERT_TRUE(waitForMainWindow(true));
    const QString file = QString::fromStdString((home.path() / "screen.png").string());
    QProcess program;
    program.start(QStringLiteral(KAVELO_PROGRAM), { "--screenshot", file });
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QImage picture(file);
    EXPECT_EQ(picture.size(), QSize(1280, 800));
    EXPECT_EQ(mainWindows().size(), 1); // the running program was not asked for anything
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
    EXPECT_TRUE(said.contains("scripts/run --headless")) << said.toStdString();
}

// The command a person runs, `kavelo`, is a launcher: the process becomes the program beside it,
// with the allocator's settings in the environment it starts with, the person's own after them.
TEST_F(ProgramSessionTest, TheCommandStartsTheProgramWithItsAllocatorSettings)
{
    qputenv("GLIBC_TUNABLES", "glibc.malloc.perturb=0");
    start(first);
    qunsetenv("GLIBC_TUNABLES");
    ASSERT_TRUE(waitForMainWindow(true));
    const QString process = QStringLiteral("/proc/") + QString::number(first.processId());
    EXPECT_EQ(QFileInfo(process + QStringLiteral("/exe")).symLinkTarget(),
        QFileInfo(QStringLiteral(KAVELO_PROGRAM)).absolutePath() + QStringLiteral("/kavelo-program"));
    QFile environ(process + QStringLiteral("/environ"));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    const QList<QByteArray> variables = environ.readAll().split('\0');
    // The C library reads its settings in place at the start, so the first of them is what shows
    // here; the person's own are kept beside them, to be put back.
    EXPECT_TRUE(std::any_of(variables.begin(), variables.end(),
        [](const QByteArray& variable) { return variable.startsWith("GLIBC_TUNABLES=glibc.malloc.hugetlb=1"); }));
    EXPECT_TRUE(variables.contains("KAVELO_OWN_GLIBC_TUNABLES=glibc.malloc.perturb=0"));
    EXPECT_TRUE(
        variables.contains("KAVELO_COMMAND=" + QFileInfo(QStringLiteral(KAVELO_PROGRAM)).canonicalFilePath().toUtf8()));
}

// What the program starts runs with the person's own settings, or none when they had none.
TEST(ProgramEnvironment, TheProgramPutsThePersonsOwnAllocatorSettingsBack)
{
    struct Case {
        const char* own; // nullptr: not started by the launcher
        const char* inherited;
        const char* expected; // nullptr: unset
    };
    const Case cases[] = {
        { "glibc.malloc.perturb=0", launch::programTunables, "glibc.malloc.perturb=0" },
        { "", launch::programTunables, nullptr },
        { nullptr, "glibc.malloc.perturb=0", "glibc.malloc.perturb=0" },
    };
    for (const Case& c : cases) {
        if (c.own)
            setenv(launch::ownTunablesVariable, c.own, 1);
        setenv("GLIBC_TUNABLES", c.inherited, 1);
        launch::restoreEnvironment();
        const char* now = std::getenv("GLIBC_TUNABLES");
        EXPECT_EQ(now ? std::string(now) : std::string("(unset)"), c.expected ? std::string(c.expected) : "(unset)");
        EXPECT_EQ(std::getenv(launch::ownTunablesVariable), nullptr);
        unsetenv("GLIBC_TUNABLES");
    }
    // What the launcher sets, the program puts back: with the person's own settings and without.
    for (const char* own : { "glibc.malloc.perturb=0", static_cast<const char*>(nullptr) }) {
        if (own)
            setenv("GLIBC_TUNABLES", own, 1);
        else
            unsetenv("GLIBC_TUNABLES");
        launch::setProgramEnvironment();
        EXPECT_EQ(std::string(std::getenv("GLIBC_TUNABLES")), launch::tunablesFor(own));
        launch::restoreEnvironment();
        const char* now = std::getenv("GLIBC_TUNABLES");
        EXPECT_EQ(now ? std::string(now) : std::string("(unset)"), own ? std::string(own) : "(unset)");
        unsetenv("GLIBC_TUNABLES");
    }
    EXPECT_EQ(launch::tunablesFor(nullptr), launch::programTunables);
    EXPECT_EQ(launch::tunablesFor(""), launch::programTunables);
    EXPECT_EQ(launch::tunablesFor("a=1"), std::string(launch::programTunables) + ":a=1");
}

} // namespace
} // namespace kavelo::testing
