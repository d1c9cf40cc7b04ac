// What a person waits for when a window or a panel of the program opens: the program's own shell
// (`ui::Shell`, its real QML on one engine) with the real model over a data folder of workspaces,
// offscreen with Qt Quick's software renderer. Each measure is the process's CPU time (all
// threads), as manual time, from the action a key or a click starts to the end of the first frame
// that shows what it opened; "<name>_ms" is the median of the openings after the first,
// "<name>_ms_min" and "<name>_ms_max" their spread, "first_ms" the first opening in the process.
//
// BM_SwitcherOpen/<workspaces>: the switcher's global key (`Shell::toggleSwitcher`, what the
// key's action calls) to the switcher panel's first frame, closed again by Escape between
// openings. Target: 30 ms at 10, 1,000 and 10,000 workspaces. "rss_before_mb" is the resident
// memory before the first opening (the library in, the panels' files read ahead and the
// switcher's window made and drawn, hidden, as the program has them a second after its library is
// in),
// "rss_after_escape_mb" after the last Escape, "rss_growth_mb" the difference (target: 10 MB or
// less). "first_toggle_ms" is the part of the first opening spent in the toggle itself (the
// panel readied, placed and shown); the rest is its first frame.
//
// BM_SettingsOpen, BM_DetailOpen, BM_RestorePanelOpen (10 workspaces, the main window open): the
// settings screen ("Settings…": `showingSettings` set) to the first frame of the main window
// that has it in its scene; a card's "Preview" (the library view's `openDetail`; the argument
// is how many workspaces are opened in turn, of two kinds that differ in every row the sheet
// shows) to the detail sheet's first frame; a restore (`AppModel::restore`) to the restore
// panel's first frame. Targets: 30 ms after the first opening in a run, 100 ms the first time.
// "action_ms" is the median of the part spent in the action itself (the rest is the frame).

#include "app/AppModel.h"
#include "app/AppSettings.h"
#include "app/AppSettingsCodec.h"
#include "app/RestoreRun.h"
#include "async/VirtualExecutor.h"
#include "base/Uuid.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/system/SimSystemServices.h"
#include "support/BenchWorkspaces.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

using namespace kavelo;
using namespace std::chrono_literals;

namespace {

// The process's CPU time (the render loop's threads included).
double cpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The resident memory of the process, in MB.
double residentMb()
{
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the event loop for `time`.
void spin(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `window` has swapped frames and `shows()` holds after one of them;
// false after five seconds without.
bool frameShowing(
    QQuickWindow* window, const std::function<bool()>& shows = [] { return true; })
{
    if (!window)
        return false;
    QEventLoop loop;
    bool shown = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (shows()) {
            shown = true;
            loop.quit();
        } else {
            window->update();
        }
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    return shown;
}

QQuickWindow* topLevel(const QString& name)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == name && window->isVisible())
            return qobject_cast<QQuickWindow*>(window);
    }
    return nullptr;
}

// A library of `count` workspaces in a temporary data folder, removed at exit, with the model over
// it and the program's shell as its views, on a simulated desktop (one display, trusted) that
// the person has been onboarded on.
struct ShellLibrary {
    std::filesystem::path data;
    async::VirtualExecutor executor;
    sim::SimDesktop desk { sim::SimDesktop::Options { .clock = &executor.manualClock() } };
    platform::ScopedPlatform scopedPlatform { desk };
    sim::SimSystemServices system;
    QQmlEngine engine;
    ui::DockPresence dock;
    std::unique_ptr<ui::Shell> shell;
    std::unique_ptr<app::AppModel> model;

    // The library: `count` workspaces as the library window shows them; with `mixed`, every other
    // one (in the library's order) as a capture makes it instead (two displays, four desktops,
    // 30 windows with tabs, folders and documents), so that two workspaces in a row differ in
    // every row and picture a view shows of them.
    explicit ShellLibrary(int count, bool mixed = false)
        : data(std::filesystem::temp_directory_path() / ("kavelo-shell-bench-" + Uuid::random().toLowerString()))
    {
        const WorkspaceStore store(data / "workspaces");
        std::mt19937 random(7);
        for (int i = 0; i < count; ++i)
            store.save(mixed && i % 2 == 1 ? bench::capturedWorkspace(i, random) : bench::libraryWorkspace(i));
        desk.addDisplay({ .frame = Rect(0, 0, 1440, 900) });
        app::AppSettings settings;
        settings.onboarded = true;
        app::AppSettingsCodec::save(system.defaults, settings);
        ui::prepareShellEngine(engine, nullptr);
        shell = std::make_unique<ui::Shell>(engine, dock);
        model = std::make_unique<app::AppModel>(executor, system.services(), data, *shell);
        shell->setModel(model.get());
        executor.runFor(100ms);
        if (model->workspaces()->count() != count)
            std::abort();
        // As the program does once the library is in; the switcher's window is made ahead a
        // moment later.
        shell->preparePanels();
        spin(std::chrono::milliseconds(ui::Shell::switcherAheadDelayMs) + 300ms);
    }
    ~ShellLibrary()
    {
        shell->closeAll();
        model.reset();
        shell.reset();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
    ShellLibrary(const ShellLibrary&) = delete;
    ShellLibrary& operator=(const ShellLibrary&) = delete;
};

// The measures of one benchmark: the first opening, then each iteration's.
struct Openings {
    double first = 0;
    std::vector<double> times;

    void report(benchmark::State& state, const std::string& name)
    {
        state.counters["first_ms"] = first * 1e3;
        std::sort(times.begin(), times.end());
        if (times.empty())
            return;
        state.counters[name + "_ms"] = times[times.size() / 2] * 1e3;
        state.counters[name + "_ms_min"] = times.front() * 1e3;
        state.counters[name + "_ms_max"] = times.back() * 1e3;
    }
};

void pressEscape(QWindow& window)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

void BM_SwitcherOpen(benchmark::State& state)
{
    ShellLibrary lib(static_cast<int>(state.range(0)));
    const double before = residentMb();
    bool escaped = true;
    // One opening: the key's action to the panel's first frame, its CPU time; then Escape and the
    // moment after it that a toggle takes for closing (untimed).
    double toggled = 0;
    const auto open = [&] {
        const double start = cpuSeconds();
        lib.shell->toggleSwitcher();
        toggled = cpuSeconds() - start;
        if (!frameShowing(lib.shell->panel(QStringLiteral("switcher"))))
            return -1.0;
        const double elapsed = cpuSeconds() - start;
        QQuickWindow* panel = lib.shell->panel(QStringLiteral("switcher"));
        pressEscape(*panel);
        spin(10ms);
        if (lib.shell->panel(QStringLiteral("switcher"))) {
            escaped = false;
            lib.shell->toggleSwitcher();
        }
        spin(450ms);
        return elapsed;
    };
    Openings openings;
    openings.first = open();
    if (openings.first < 0) {
        state.SkipWithError("the switcher showed no frame");
        return;
    }
    // Of the first opening: the toggle itself (the panel readied, placed and shown), the rest
    // being its first frame.
    state.counters["first_toggle_ms"] = toggled * 1e3;
    for (auto _ : state) {
        const double elapsed = open();
        state.SetIterationTime(std::max(elapsed, 0.0));
        openings.times.push_back(elapsed);
    }
    openings.report(state, "open");
    const double after = residentMb();
    state.counters["rss_before_mb"] = before;
    state.counters["rss_after_escape_mb"] = after;
    state.counters["rss_growth_mb"] = after - before;
    state.counters["closed_by_escape"] = escaped ? 1 : 0;
}

// The main window of a library of ten workspaces, drawn, with its first frame's work done.
struct MainWindowLibrary : ShellLibrary {
    QQuickWindow* window = nullptr;
    QQuickItem* library = nullptr;

    explicit MainWindowLibrary(bool mixed = false)
        : ShellLibrary(10, mixed)
    {
        model->openMain();
        window = shell->mainWindow();
        if (!frameShowing(window))
            std::abort();
        // The library view makes its next detail sheet ahead a second after the library is in.
        spin(1500ms);
        library = window->findChild<QQuickItem*>(QStringLiteral("libraryView"));
        if (!library)
            std::abort();
    }
};

// Measures `open` to the first frame of the window `shown()` gives after which `showing()` holds,
// then `close` (untimed), the first time and in each iteration.
void opening(benchmark::State& state, const std::function<void()>& open, const std::function<QQuickWindow*()>& shown,
    const std::function<bool()>& showing, const std::function<void()>& close, const std::string& name)
{
    std::vector<double> actions;
    const auto once = [&] {
        const double start = cpuSeconds();
        open();
        actions.push_back(cpuSeconds() - start);
        if (!frameShowing(shown(), showing))
            return -1.0;
        const double elapsed = cpuSeconds() - start;
        close();
        return elapsed;
    };
    Openings openings;
    openings.first = once();
    if (openings.first < 0) {
        state.SkipWithError("nothing was shown");
        return;
    }
    for (auto _ : state) {
        const double elapsed = once();
        state.SetIterationTime(std::max(elapsed, 0.0));
        openings.times.push_back(elapsed);
    }
    openings.report(state, name);
    // The part of the openings after the first spent in the action itself (the rest is the frame).
    std::sort(actions.begin() + 1, actions.end());
    state.counters["action_ms"] = actions[1 + (actions.size() - 1) / 2] * 1e3;
}

void BM_SettingsOpen(benchmark::State& state)
{
    MainWindowLibrary lib;
    const auto settings = [&] {
        auto* view = lib.window->findChild<QQuickItem*>(QStringLiteral("settingsView"));
        return view && view->isVisible();
    };
    opening(
        state, [&] { lib.model->setShowingSettings(true); }, [&] { return lib.window; }, settings,
        [&] {
            lib.model->setShowingSettings(false);
            frameShowing(lib.window);
            spin(300ms);
        },
        "settings");
}

void BM_DetailOpen(benchmark::State& state)
{
    // The argument: how many workspaces are opened in turn (1: the same one again; 2: each
    // opening shows another workspace than the last, of the other kind: the rows, the picture and
    // the counts all change).
    MainWindowLibrary lib(true);
    const int turns = static_cast<int>(state.range(0));
    int next = 0;
    opening(
        state,
        [&] {
            const app::WorkspaceRef workspace = lib.model->workspaces()->at(next);
            next = (next + 1) % turns;
            QMetaObject::invokeMethod(lib.library, "openDetail", Q_ARG(QVariant, QVariant::fromValue(workspace)));
        },
        [&] { return topLevel(QStringLiteral("workspaceDetailSheet")); }, [] { return true; },
        [&] {
            if (QQuickWindow* sheet = topLevel(QStringLiteral("workspaceDetailSheet")))
                sheet->close();
            spin(300ms);
        },
        "detail");
}

void BM_RestorePanelOpen(benchmark::State& state)
{
    MainWindowLibrary lib;
    const app::WorkspaceRef workspace = lib.model->workspaces()->at(0);
    opening(
        state, [&] { lib.model->restore(workspace); }, [&] { return lib.shell->panel(QStringLiteral("restore")); },
        [] { return true; },
        [&] {
            if (app::RestoreRun* run = lib.model->restoreRun())
                run->cancel();
            // The run ends and its panel closes, in the model's time.
            lib.executor.runFor(30s);
            lib.shell->closeRestorePanel();
            spin(300ms);
        },
        "restore_panel");
}

} // namespace

BENCHMARK(BM_SwitcherOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000);
BENCHMARK(BM_SettingsOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_DetailOpen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_RestorePanelOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
