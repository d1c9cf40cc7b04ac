// The whole program as a person uses it, driven from outside: the real kavelo runs as its own
// process under Xvfb with a window manager and a tray host, on the demo desktop with the
// simulated desktop's window beside it, and is reached only through synthetic input (xdotool),
// what the screen shows and what it writes to disk. One run: the onboarding by clicks, a save by
// the global shortcut, a scramble in the simulated desktop's window, a restore from the switcher,
// a second save under another name; the two stored workspaces must place the same windows alike.
// Then the tray menu quits it.
#include "XdoTool.h"
#include "support/QtWait.h"
#include "support/TemporaryFolder.h"

#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

// ---- What the screen shows -------------------------------------------------------------------

// The visible windows whose name matches `pattern` (a regular expression), as xdotool names them.
QStringList visibleWindows(const QString& pattern)
{
    const QString found = xdotool({ "search", "--onlyvisible", "--name", pattern });
    return found.isEmpty() ? QStringList() : found.split('\n');
}

std::optional<QString> theWindow(const QString& pattern)
{
    const QStringList found = visibleWindows(pattern);
    if (found.size() != 1)
        return std::nullopt;
    return found.first();
}

// A window's place on the screen (its client area, in root coordinates), as xwininfo reports it.
QRect screenRect(const QString& window)
{
    QProcess process;
    process.start(QStringLiteral("xwininfo"), { "-id", window });
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    const auto field = [&](const char* name) {
        const QRegularExpression pattern(QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"));
        const auto match = pattern.match(info);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

// A window's place once the window manager has done with it: two looks 250 ms apart agree (a
// window just mapped or activated may still be placed, decorated or moved by the program). The
// last look when they never do within the time-out.
QRect placedRect(const QString& window)
{
    QRect last = screenRect(window);
    for (int look = 0; look < 40; ++look) {
        test::runEventLoopFor(250ms);
        const QRect next = screenRect(window);
        if (next == last && !next.isEmpty())
            return next;
        last = next;
    }
    return last;
}

// Every X window below `window` (its children, theirs, ...), by id, as xwininfo lists them.
QStringList descendants(const QString& window)
{
    QProcess process;
    process.start(QStringLiteral("xwininfo"), { "-tree", "-id", window });
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    QStringList found;
    const QRegularExpression id(QStringLiteral("^\\s+(0x[0-9a-f]+) "));
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    for (const QString& line : lines) {
        if (const auto match = id.match(line); match.hasMatch())
            found << QString::number(match.captured(1).toULongLong(nullptr, 16));
    }
    return found;
}

// What the screen shows, for a failure's message: the focused window, and every visible window's
// name and place.
std::string describeScreen()
{
    std::ostringstream out;
    const QString active = xdotool({ "getactivewindow" });
    out << "; the focus is on "
        << (active.isEmpty() ? QStringLiteral("nothing") : xdotool({ "getwindowname", active })).toStdString()
        << "; visible:";
    for (const QString& window :
        xdotool({ "search", "--onlyvisible", "--name", ".*" }).split('\n', Qt::SkipEmptyParts)) {
        const QRect rect = screenRect(window);
        out << " \"" << xdotool({ "getwindowname", window }).toStdString() << "\" (" << rect.x() << ", " << rect.y()
            << ", " << rect.width() << ", " << rect.height() << ")";
    }
    return out.str();
}

QImage screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Writes the screens taken at moments of a failing step into the test's working folder, as
// "EndToEndTest-<step>-<ms>.png", and names them for the failure's message.
std::string keptLooks(const char* step, const std::vector<std::pair<std::chrono::milliseconds, QImage>>& looks)
{
    std::ostringstream out;
    for (const auto& [after, look] : looks) {
        if (look.isNull())
            continue;
        const auto file = std::filesystem::current_path()
            / ("EndToEndTest-" + std::string(step) + "-" + std::to_string(after.count()) + "ms.png");
        if (look.save(QString::fromStdString(file.string())))
            out << "; the screen " << after.count() << " ms after: " << file.string();
    }
    return out.str();
}

// Which window the window manager says has the focus, each change as it comes with the time since
// the timeline started, for a failure's message: it tells a focus the window manager moved from one
// window to another from a panel that closed itself (the focus going to no window first).
class FocusTimeline {
public:
    FocusTimeline()
    {
        m_started.start();
        QObject::connect(&m_spy, &QProcess::readyReadStandardOutput, [this] { take(); });
        m_spy.start(QStringLiteral("xprop"), { "-root", "-spy", "_NET_ACTIVE_WINDOW" });
    }
    ~FocusTimeline()
    {
        m_spy.kill();
        m_spy.waitForFinished(5000);
    }
    FocusTimeline(const FocusTimeline&) = delete;
    FocusTimeline& operator=(const FocusTimeline&) = delete;

    std::string describe()
    {
        take();
        std::ostringstream out;
        out << "; the focus since the shortcut:";
        for (const auto& [at, window] : m_changes) {
            const QString name
                = window == 0 ? QStringLiteral("no window") : xdotool({ "getwindowname", QString::number(window) });
            out << " +" << at << " ms " << (name.isEmpty() ? QString::number(window) : name).toStdString() << ";";
        }
        return out.str();
    }

private:
    void take()
    {
        const QRegularExpression id(QStringLiteral("window id # (0x[0-9a-f]+)"));
        while (m_spy.canReadLine()) {
            const QString line = QString::fromUtf8(m_spy.readLine());
            if (const auto match = id.match(line); match.hasMatch())
                m_changes.emplace_back(m_started.elapsed(), match.captured(1).toULongLong(nullptr, 16));
        }
    }

    QProcess m_spy;
    QElapsedTimer m_started;
    std::vector<std::pair<qint64, qulonglong>> m_changes;
};

// The part of the screen inside `area`, once two looks 250 ms apart agree (animations done), or
// the last look when they never do within the time-out.
QImage settled(const QRect& area)
{
    QImage last = screen().copy(area);
    for (int look = 0; look < 40; ++look) {
        test::runEventLoopFor(250ms);
        QImage next = screen().copy(area);
        if (next == last)
            return next;
        last = std::move(next);
    }
    return last;
}

bool near(QRgb pixel, QRgb wanted, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(wanted)) <= tolerance && std::abs(qGreen(pixel) - qGreen(wanted)) <= tolerance
        && std::abs(qBlue(pixel) - qBlue(wanted)) <= tolerance;
}

// The filled buttons of the program's views are painted flat in its accent colour (light and
// dark); the brand picture's gradient passes through that colour only for a few rows.
bool accent(QRgb pixel)
{
    return near(pixel, qRgb(0x58, 0x64, 0xf4), 2) || near(pixel, qRgb(0x58, 0x65, 0xf2), 2);
}

// The lowest filled button in `image`: the lowest band of rows, between 20 and 60 pixels high, in
// which each row's accent pixels span at least 40 pixels (rows through the button's text hold
// fewer accent pixels, but its padding on both sides). An empty rectangle when there is none.
QRect lowestFilledButton(const QImage& image)
{
    QRect found;
    int bandTop = -1;
    const auto closeBand = [&](int end) {
        if (bandTop < 0)
            return;
        const int height = end - bandTop;
        if (height >= 20 && height <= 60) {
            const int middle = bandTop + height / 2;
            int left = image.width();
            int right = -1;
            for (int x = 0; x < image.width(); ++x) {
                if (accent(image.pixel(x, middle))) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            found = QRect(QPoint(left, bandTop), QPoint(right, end - 1));
        }
        bandTop = -1;
    };
    for (int y = 0; y < image.height(); ++y) {
        int count = 0;
        int left = image.width();
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (accent(image.pixel(x, y))) {
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        if (count >= 8 && right - left >= 40) {
            if (bandTop < 0)
                bandTop = y;
        } else {
            closeBand(y);
        }
    }
    closeBand(image.height());
    return found;
}

// The first thing drawn below `above` (a text link under a button, say): the first band of rows
// under it, within its columns widened by 60 on each side, with pixels that differ from the
// background, which is the colour at the image's top left corner.
QRect firstThingBelow(const QImage& image, const QRect& above)
{
    const QRgb background = image.pixel(2, 2);
    const int left = std::max(0, above.left() - 60);
    const int right = std::min(image.width() - 1, above.right() + 60);
    int top = -1;
    int minX = image.width();
    int maxX = -1;
    for (int y = above.bottom() + 3; y < image.height(); ++y) {
        bool drawn = false;
        for (int x = left; x <= right; ++x) {
            if (!near(image.pixel(x, y), background, 24)) {
                drawn = true;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
        }
        if (drawn && top < 0)
            top = y;
        if (!drawn && top >= 0)
            return QRect(QPoint(minX, top), QPoint(maxX, y - 1));
    }
    return {};
}

// Whether two buttons found on the screen are different ones: an edge more than 2 pixels apart.
// A button that fades and slides in or out of a step is found only while it is nearly opaque (its
// colour must be the accent's), and then it is within a pixel of where it rests.
bool anotherButton(const QRect& a, const QRect& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() != b.isEmpty();
    return std::abs(a.left() - b.left()) > 2 || std::abs(a.top() - b.top()) > 2 || std::abs(a.right() - b.right()) > 2
        || std::abs(a.bottom() - b.bottom()) > 2;
}

// ---- Input -----------------------------------------------------------------------------------

void clickAt(QPoint point, const char* button = "1")
{
    xdotool({ "mousemove", "--sync", QString::number(point.x()), QString::number(point.y()) });
    xdotool({ "click", button });
}

bool activate(const QString& window)
{
    xdotool({ "windowactivate", "--sync", window });
    return test::waitUntil([&] { return xdotool({ "getactivewindow" }) == window; }, 10s);
}

void press(const QString& keys)
{
    xdotool({ "key", "--clearmodifiers", keys });
}

// ---- What it writes to disk ------------------------------------------------------------------

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One window of a stored workspace as the comparison sees it.
struct Placed {
    std::string application;
    std::string display;
    std::optional<std::string> desktop; // its desktop's key; none for a full-screen window
    Rect frame;
    bool minimized = false;
    bool fullscreen = false;
};

std::string describe(const Placed& p)
{
    std::ostringstream out;
    out << p.application << " on " << p.display.substr(0, 8) << " desktop "
        << (p.desktop ? p.desktop->substr(p.desktop->rfind('#') + 1) : "-") << " (" << p.frame.origin.x << ", "
        << p.frame.origin.y << ", " << p.frame.size.width << ", " << p.frame.size.height << ")"
        << (p.minimized ? " minimized" : "") << (p.fullscreen ? " full screen" : "");
    return out.str();
}

std::vector<Placed> placed(const Workspace& workspace)
{
    std::vector<Placed> windows;
    for (const auto& application : workspace.snapshot.applications) {
        for (const auto& window : application.windows) {
            windows.push_back({ application.bundleIdentifier, window.displayID.value_or("-"),
                window.desktop ? std::optional(window.desktop->id()) : std::nullopt, window.frame, window.isMinimized,
                window.isFullscreen });
        }
    }
    return windows;
}

// The restore puts a window back within this many points per coordinate.
constexpr double frameTolerance = 2.0;

// The same application's window on the same display, in the same state and frame. The desktops
// are compared apart: a desktop that was removed comes back as a new one, which may take another
// position on its display.
bool samePlace(const Placed& a, const Placed& b)
{
    const auto close = [](double x, double y) { return std::fabs(x - y) <= frameTolerance; };
    return a.application == b.application && a.display == b.display && a.desktop.has_value() == b.desktop.has_value()
        && a.minimized == b.minimized && a.fullscreen == b.fullscreen && close(a.frame.origin.x, b.frame.origin.x)
        && close(a.frame.origin.y, b.frame.origin.y) && close(a.frame.size.width, b.frame.size.width)
        && close(a.frame.size.height, b.frame.size.height);
}

// ---- The run ---------------------------------------------------------------------------------

class EndToEndTest : public ::testing::Test {
protected:
    ~EndToEndTest() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
    }

    std::filesystem::path workspaces() const { return home.path() / "data" / "workspaces"; }

    std::vector<std::filesystem::path> workspaceFiles() const
    {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(workspaces(), error)) {
            if (entry.path().extension() == ".json")
                files.push_back(entry.path());
        }
        return files;
    }

    // Whether the settings file says the onboarding is done.
    bool onboarded() const
    {
        const QString file = QString::fromStdString((home.path() / "config" / "Kavelo" / "Kavelo.conf").string());
        if (!QFile::exists(file))
            return false;
        const QSettings settings(file, QSettings::IniFormat);
        const auto stored = QJsonDocument::fromJson(settings.value("settings").toByteArray());
        return stored.object().value("onboarded").toBool();
    }

    // The processes that belong to this run (they carry its data folder in their environment).
    QStringList processesOfTheRun() const
    {
        const QByteArray marker = "KAVELO_DATA_DIR=" + QByteArray::fromStdString((home.path() / "data").string());
        QStringList found;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            bool number = false;
            entry.toInt(&number);
            if (!number)
                continue;
            QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
            if (!environ.open(QIODevice::ReadOnly))
                continue;
            if (environ.readAll().split('\0').contains(marker))
                found << entry;
        }
        return found;
    }

    // The settled picture of `area` once it shows a filled button other than the one the last
    // step clicked (each step's button differs in place or size from the one before). The steps
    // slide and fade in: on a loaded machine a look may settle while the next step is still half
    // drawn, its button not yet in the accent colour, so the looks go on until the button is there.
    std::optional<std::pair<QImage, QRect>> nextButton(const QRect& area)
    {
        std::optional<std::pair<QImage, QRect>> found;
        test::waitUntil(
            [&] {
                QImage look = settled(area);
                const QRect button = lowestFilledButton(look);
                if (button.isEmpty() || !anotherButton(button, lastButton))
                    return false;
                found.emplace(std::move(look), button);
                return true;
            },
            60s);
        return found;
    }

    // Clicks the lowest filled button of `window` once the window has settled and shows the
    // step's button, then waits until the settled window no longer shows it (a pressed button's
    // brief shrinking is not taken for the next step).
    ::testing::AssertionResult clickFilledButton(const QString& window, const char* step)
    {
        if (!activate(window))
            return ::testing::AssertionFailure()
                << step << ": the main window did not take the focus" << describeScreen();
        const QRect area = placedRect(window);
        const auto shown = nextButton(area);
        if (!shown)
            return ::testing::AssertionFailure() << step << ": no filled button in the main window";
        const QRect button = shown->second;
        clickAt(area.topLeft() + button.center());
        lastButton = button;
        if (!test::waitUntil([&] { return anotherButton(lowestFilledButton(settled(area)), button); }, 30s))
            return ::testing::AssertionFailure() << step << ": the main window did not change after the click";
        return ::testing::AssertionSuccess();
    }

    TemporaryFolder home;
    QProcess program;
    QRect lastButton; // the filled button the last onboarding step clicked
};

TEST_F(EndToEndTest, SaveScrambleRestoreFromTheSwitcherAndSaveAgainGiveTheSameDesktop)
{
    // Start with fresh data and settings, the simulated desktop's window beside the program.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KAVELO_DATA_DIR", QString::fromStdString((home.path() / "data").string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString((home.path() / "config").string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home.path() / "share").string()));
    // Its caches (the library's index among them) of its own, not the folder the tests running
    // beside it share.
    environment.insert("XDG_CACHE_HOME", QString::fromStdString((home.path() / "cache").string()));
    // Full stacks for the leak check, so that its suppressions name the frames that own what Qt
    // keeps at exit (lsan-program.supp) rather than whole libraries.
    // Also when the test is run without the preset's options (ctest --test-dir): without full
    // stacks the suppressions name no frame and Qt's blocks are reported as leaks.
    environment.insert("ASAN_OPTIONS",
        environment.value("ASAN_OPTIONS", QStringLiteral("detect_leaks=1")) + ":fast_unwind_on_malloc=0");
    QString leaks = environment.value("LSAN_OPTIONS");
    leaks.remove(QRegularExpression("(^|:)suppressions=[^:]*"));
    if (!leaks.isEmpty())
        leaks += QLatin1Char(':');
    environment.insert("LSAN_OPTIONS", leaks + QStringLiteral("suppressions=" KAVELO_PROGRAM_LEAKS));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(KAVELO_PROGRAM), { "--show-desktop" });
    ASSERT_TRUE(program.waitForStarted(10000)) << "start: kavelo did not start";

    std::optional<QString> main;
    ASSERT_TRUE(test::waitUntil([&] { return (main = theWindow("^Kavelo$")).has_value(); }, 60s))
        << "start: the main window did not appear";
    std::optional<QString> desktop;
    ASSERT_TRUE(test::waitUntil([&] { return (desktop = theWindow("^Simulated Desktop$")).has_value(); }, 60s))
        << "start: the simulated desktop's window did not appear";

    // The onboarding, by clicks: Continue; Open System Settings (the simulated desktop grants the
    // permission a moment later); Continue; Continue; then "Skip for now", the link under the
    // last step's button, so that the first save is the global shortcut's.
    ASSERT_TRUE(clickFilledButton(*main, "onboarding, welcome"));
    ASSERT_TRUE(clickFilledButton(*main, "onboarding, asking for the permission"));
    ASSERT_TRUE(clickFilledButton(*main, "onboarding, permission granted"));
    ASSERT_TRUE(clickFilledButton(*main, "onboarding, shortcuts"));
    {
        ASSERT_TRUE(activate(*main)) << "onboarding, first save: the main window did not take the focus";
        const QRect area = placedRect(*main);
        const auto shown = nextButton(area);
        ASSERT_TRUE(shown) << "onboarding, first save: no filled button";
        const auto& [step, button] = *shown;
        const QRect skip = firstThingBelow(step, button);
        ASSERT_FALSE(skip.isEmpty()) << "onboarding, first save: nothing under the save button";
        clickAt(area.topLeft() + skip.center());
    }
    ASSERT_TRUE(test::waitUntil([&] { return onboarded(); }, 30s))
        << "onboarding: the settings never said the onboarding was done";

    // Save the demo desktop: the global save shortcut, then Return in the review.
    const auto saveWithTheShortcut = [&](const char* step, const QString& newName) -> ::testing::AssertionResult {
        const auto filesBefore = workspaceFiles().size();
        press("super+alt+ctrl+s");
        std::optional<QString> review;
        if (!test::waitUntil([&] { return (review = theWindow("^Review$")).has_value(); }, 60s))
            return ::testing::AssertionFailure() << step << ": the review sheet did not appear" << describeScreen();
        if (!test::waitUntil([&] { return xdotool({ "getactivewindow" }) == *review; }, 20s) && !activate(*review))
            return ::testing::AssertionFailure() << step << ": the review sheet did not take the focus";
        settled(screenRect(*review));
        if (!newName.isEmpty()) {
            press("ctrl+a");
            xdotool({ "type", "--delay", "40", newName });
        }
        press("Return");
        if (!test::waitUntil([&] { return workspaceFiles().size() == filesBefore + 1; }, 30s))
            return ::testing::AssertionFailure() << step << ": no new workspace file after Return in the review";
        if (!test::waitUntil([&] { return visibleWindows("^Review$").isEmpty(); }, 30s))
            return ::testing::AssertionFailure() << step << ": the review sheet stayed open after saving";
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(saveWithTheShortcut("first save", {}));
    const auto firstFile = workspaceFiles().at(0);
    const Workspace first = WorkspaceFile::decode(readAll(firstFile));
    ASSERT_FALSE(first.name.empty()) << "first save: the workspace has no name";
    ASSERT_FALSE(placed(first).empty()) << "first save: the workspace holds no window";

    // Scramble through the simulated desktop's window: its "Scramble" button sits at the right
    // end of the window's top row, inside a 12-pixel margin. The displays' drawings below that row
    // must change.
    ASSERT_TRUE(activate(*desktop)) << "scramble: the simulated desktop's window did not take the focus"
                                    << describeScreen();
    {
        const QRect area = placedRect(*desktop);
        const QRect drawings = area.adjusted(0, 60, 0, 0);
        const QImage before = settled(drawings);
        clickAt(area.topLeft() + QPoint(area.width() - 12 - 24, 12 + 14));
        ASSERT_TRUE(test::waitUntil([&] { return screen().copy(drawings) != before; }, 30s))
            << "scramble: the simulated desktop did not change";
        settled(area);
    }

    // Restore from the switcher: its global shortcut, the workspace's name, Return.
    FocusTimeline focus;
    press("super+alt+ctrl+r");
    std::optional<QString> switcher;
    ASSERT_TRUE(test::waitUntil([&] { return (switcher = theWindow("^Switcher$")).has_value(); }, 30s))
        << "restore: the switcher did not open" << describeScreen();
    ASSERT_TRUE(test::waitUntil([&] { return xdotool({ "getactivewindow" }) == *switcher; }, 20s))
        << "restore: the switcher did not take the focus" << describeScreen() << focus.describe();
    xdotool({ "type", "--delay", "40", QString::fromStdString(first.name) });
    settled(screenRect(*switcher));
    // The switcher closes itself when it loses the focus, and then the name and Return went to
    // another window: that is told apart from a Return that started nothing.
    ASSERT_TRUE(theWindow("^Switcher$") == switcher && xdotool({ "getactivewindow" }) == *switcher)
        << "restore: the switcher closed or lost the focus before Return" << describeScreen() << focus.describe();
    press("Return");
    {
        // What the screen showed a moment after Return, kept for a failure: the switcher closing,
        // a panel shown only briefly, a toast (gone again long before the wait below gives up).
        QElapsedTimer sinceReturn;
        sinceReturn.start();
        std::vector<std::pair<std::chrono::milliseconds, QImage>> looks { { 1000ms, {} }, { 2500ms, {} } };
        const bool shown = test::waitUntil(
            [&] {
                for (auto& [after, look] : looks) {
                    if (look.isNull() && std::chrono::milliseconds(sinceReturn.elapsed()) >= after)
                        look = screen();
                }
                return !visibleWindows("^Restore progress$").isEmpty();
            },
            30s);
        ASSERT_TRUE(shown) << "restore: the restore panel did not appear after Return in the switcher"
                           << (visibleWindows("^Switcher$").isEmpty() ? "" : ", which is still open")
                           << describeScreen() << keptLooks("restore", looks);
    }
    EXPECT_TRUE(visibleWindows("^Switcher$").isEmpty()) << "restore: the switcher stayed open";
    ASSERT_TRUE(test::waitUntil([&] { return visibleWindows("^Restore progress$").isEmpty(); }, 180s))
        << "restore: the restore panel did not close";

    // A window that went back into full screen took its display to its own full-screen space, as
    // the platform does; the person shows the main display's first desktop again in the simulated
    // desktop's window (its first tab: the second thing drawn under the top row, after the
    // display's name), where the Safari window is, since the capture keeps only the Safari windows
    // it can check on the desktops shown.
    ASSERT_TRUE(activate(*desktop))
        << "showing the first desktop: the simulated desktop's window did not take the focus";
    {
        const QRect area = placedRect(*desktop);
        const QImage window = settled(area);
        const QRect name = firstThingBelow(window, QRect(12, 0, 30, 55));
        const QRect tab = name.isEmpty() ? QRect() : firstThingBelow(window, QRect(12, name.top(), 30, name.height()));
        ASSERT_FALSE(tab.isEmpty()) << "showing the first desktop: the main display's tabs were not found";
        clickAt(area.topLeft() + QPoint(12 + 20, tab.center().y()));
        settled(area);
    }

    // Save again, under another name.
    ASSERT_TRUE(saveWithTheShortcut("second save", QStringLiteral("After the restore")));
    const auto files = workspaceFiles();
    ASSERT_EQ(files.size(), 2u);
    const auto secondFile = files.at(0) == firstFile ? files.at(1) : files.at(0);
    const Workspace second = WorkspaceFile::decode(readAll(secondFile));
    EXPECT_EQ(second.name, "After the restore");

    // Quit from the tray menu: a right click on the icon in the tray host, then its last item.
    {
        std::optional<QString> tray;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const QString found = xdotool({ "search", "--onlyvisible", "--class", "^trayer$" });
                if (!found.isEmpty())
                    tray = found.split('\n').first();
                return tray.has_value();
            },
            10s))
            << "quit: the tray host's panel was not found";
        // The icon is a window of the program's that the tray host takes into its panel (XEmbed)
        // some time after the program asked: click only once it is there and the panel has
        // taken its size.
        const QString pid = QString::number(program.processId());
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const QStringList inside = descendants(*tray);
                const QStringList ours = xdotool({ "search", "--pid", pid }).split('\n', Qt::SkipEmptyParts);
                return std::any_of(ours.begin(), ours.end(), [&](const QString& w) { return inside.contains(w); });
            },
            30s))
            << "quit: the program's tray icon never went into the tray host's panel" << describeScreen();
        const QStringList before = visibleWindows(".*");
        clickAt(placedRect(*tray).center(), "3");
        QStringList opened;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                opened.clear();
                for (const QString& window : visibleWindows(".*")) {
                    if (!before.contains(window))
                        opened << window;
                }
                return opened.size() == 1;
            },
            20s))
            << "quit: the tray icon's menu did not open" << describeScreen();
        const QRect menu = screenRect(opened.first());
        ASSERT_GE(menu.height(), 20) << "quit: the tray icon's menu is empty";
        settled(menu);
        clickAt(QPoint(menu.center().x(), menu.top() + menu.height() * 3 / 4));
    }
    ASSERT_TRUE(program.waitForFinished(60000)) << "quit: kavelo still runs after Quit Kavelo";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "quit: kavelo crashed";
    EXPECT_EQ(program.exitCode(), 0) << "quit: kavelo's exit status";
    EXPECT_TRUE(test::waitUntil([&] { return processesOfTheRun().isEmpty(); }, 10s))
        << "quit: still running: " << processesOfTheRun().join(' ').toStdString();

    // The two stored workspaces place the same windows on the same displays, desktops and frames.
    EXPECT_EQ(second.snapshot.displays, first.snapshot.displays);
    // Windows that shared a desktop share one again, and windows on different desktops are on
    // different desktops again: the desktops of the two saves correspond one to one.
    std::vector<Placed> after = placed(second);
    std::map<std::string, std::string> desktopNow;
    std::map<std::string, std::string> desktopBefore;
    for (const Placed& want : placed(first)) {
        const auto found
            = std::find_if(after.begin(), after.end(), [&](const Placed& got) { return samePlace(got, want); });
        if (found == after.end()) {
            std::string said;
            for (const auto& note : second.snapshot.notes.value_or(std::vector<std::string> {}))
                said += " " + note;
            ADD_FAILURE() << "not placed again: " << describe(want) << " (the second save's notes:" << said << ")";
            continue;
        }
        if (want.desktop) {
            const auto [now, newDesktop] = desktopNow.emplace(*want.desktop, *found->desktop);
            const auto [before, newNow] = desktopBefore.emplace(*found->desktop, *want.desktop);
            EXPECT_TRUE(now->second == *found->desktop && before->second == *want.desktop)
                << "not on the desktop it shared with the others: " << describe(want) << " is now " << describe(*found);
        }
        after.erase(found);
    }
    for (const Placed& extra : after)
        ADD_FAILURE() << "a window the first save did not hold: " << describe(extra);
}

} // namespace
} // namespace kavelo::testing
