// What a person waits for when a window or a panel of the program opens: the program's own shell
// (`ui::Shell`, its real QML on one engine) with the real model over a data folder of workspaces,
// offscreen with Qt Quick's software renderer. Each measure is the process's CPU time (all
// threads), as manual time, from the action a key or a click starts to the end of the first frame
// that shows what it opened; "<name>_ms" is the median of the openings after the first,
// "<name>_ms_min" and "<name>_ms_max" their spread, "first_ms" the first opening in the process.
//
// BM_SwitcherOpen/<workspaces>: the switcher's global key (`Shell::toggleSwitcher`, what the
// key's action calls) to the switcher panel's first frame, closed again by Escape between
// openings; before each opening a workspace from the middle of the list is saved again and comes
// to its top, so the hidden list has a change to catch up with (untimed). Target: 30 ms at 10, 1,000 and 10,000
// workspaces. "rss_before_mb" is the resident memory before the first opening (the library in, the panels' files read
// ahead and the switcher's window made and drawn, hidden, as the program has them a second after its library is in),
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
// "action_ms" is the median of the part spent in the action itself (the rest is the frame). The
// detail sheet opens from a click on the card's preview; each opening's real time is beside its
// CPU ("<name>_real_ms"), and every spread has its 90th percentile ("_p90").
//
// BM_RenameInSheet/10000, BM_ChangeBehindTheBackInView/10000: the library's own changes as the
// library window shows them, the model on the program's executor and folder watcher: Return in the
// detail sheet's name field, or one file saved by another program, to the main window's frame that
// shows the card with its new name; main-thread CPU time. Target: 5 ms at the 90th percentile.
// "after_ms": the main thread's CPU time in the 600 ms after that frame less the same time with
// nothing changing (the folder watcher's notices of the write and the rescan they ask for).

#include "app/AppModel.h"
#include "app/AppSettings.h"
#include "app/AppSettingsCodec.h"
#include "app/RestoreRun.h"
#include "async/QtExecutor.h"
#include "async/VirtualExecutor.h"
#include "base/Clock.h"
#include "base/Uuid.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/Platform.h"
#include "platform/linux/InotifyFolderWatcher.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/system/SimSystemServices.h"
#include "support/BenchMain.h"
#include "support/BenchWorkspaces.h"
#include "support/ProgramAllocator.h"
#include "support/Spread.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

// The clocks a wait is measured with: real time, the process's CPU time (all threads) and the
// main thread's CPU time, in seconds.
struct Clocks {
    double real = 0;
    double process = 0;
    double thread = 0;

    static Clocks now()
    {
        const auto seconds = [](clockid_t clock) {
            timespec now {};
            ::clock_gettime(clock, &now);
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
        };
        return { seconds(CLOCK_MONOTONIC), seconds(CLOCK_PROCESS_CPUTIME_ID), seconds(CLOCK_THREAD_CPUTIME_ID) };
    }
    Clocks operator-(const Clocks& since) const
    {
        return { real - since.real, process - since.process, thread - since.thread };
    }
};

// Whether a wait for a frame asks the window for frames (one at once, another after each frame
// that does not show what is waited for), or only waits for the frames the program draws itself.
enum class Frames { asked, awaited };

// Runs the event loop until `window` has swapped frames and `shows()` holds after one of them;
// false after `timeout` without. `at`: the clocks at the end of that frame (before `shows()` is
// asked, so that looking costs the measure nothing).
bool frameShowing(
    QQuickWindow* window, const std::function<bool()>& shows = [] { return true; }, Clocks* at = nullptr,
    std::chrono::milliseconds timeout = 5s, Frames frames = Frames::asked)
{
    if (!window)
        return false;
    QEventLoop loop;
    bool shown = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        const Clocks swapped = Clocks::now();
        if (shows()) {
            shown = true;
            if (at)
                *at = swapped;
            loop.quit();
        } else if (frames == Frames::asked) {
            window->update();
        }
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    if (frames == Frames::asked)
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
    struct Options {
        int count = 10;
        // Every other workspace (in the library's order) as a capture makes it instead (two
        // displays, four desktops, 30 windows with tabs, folders and documents), so that two
        // workspaces in a row differ in every row and picture a view shows of them.
        bool mixed = false;
        // The model on the program's own executor (the Qt event loop, real time) with the
        // program's own folder watcher (inotify), as the program runs it: the outcome of a
        // write and a change made behind the program's back reach the views through the event
        // loop. Otherwise the model runs on virtual time, driven by the benchmark.
        bool asTheProgram = false;
    };

    std::filesystem::path data;
    async::VirtualExecutor executor;
    // As the program: the system's clock in force, and the program's executor.
    std::optional<ScopedClock> systemClock;
    std::unique_ptr<async::QtExecutor> programExecutor;
    sim::SimDesktop desk;
    platform::ScopedPlatform scopedPlatform { desk };
    sim::SimSystemServices system;
    platform::linuxos::InotifyFolderWatcher inotify;
    QQmlEngine engine;
    ui::DockPresence dock;
    std::unique_ptr<ui::Shell> shell;
    std::unique_ptr<app::AppModel> model;

    explicit ShellLibrary(int count, bool mixed = false)
        : ShellLibrary(Options { .count = count, .mixed = mixed })
    {
    }
    explicit ShellLibrary(Options options)
        : data(std::filesystem::temp_directory_path() / ("kavelo-shell-bench-" + Uuid::random().toLowerString()))
        // As the program: the desktop's blocking calls really wait, and the time is the system's.
        , desk(sim::SimDesktop::Options { .clock = options.asTheProgram ? nullptr : &executor.manualClock() })
    {
        const WorkspaceStore store(data / "workspaces");
        std::mt19937 random(7);
        for (int i = 0; i < options.count; ++i)
            store.save(options.mixed && i % 2 == 1 ? bench::capturedWorkspace(i, random) : bench::libraryWorkspace(i));
        desk.addDisplay({ .frame = Rect(0, 0, 1440, 900) });
        app::AppSettings settings;
        settings.onboarded = true;
        app::AppSettingsCodec::save(system.defaults, settings);
        ui::prepareShellEngine(engine, nullptr);
        shell = std::make_unique<ui::Shell>(engine, dock);
        if (options.asTheProgram) {
            systemClock.emplace(Clock::system());
            programExecutor = std::make_unique<async::QtExecutor>();
            auto services = system.services();
            const platform::SystemServices program { services.defaults, services.hotKeys, services.loginItem,
                services.updater, services.power, services.desktop, services.random, services.windows, inotify };
            model = std::make_unique<app::AppModel>(*programExecutor, program, data, *shell);
            shell->setModel(model.get());
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while (model->workspaces()->count() != options.count && std::chrono::steady_clock::now() < deadline)
                spin(10ms);
        } else {
            model = std::make_unique<app::AppModel>(executor, system.services(), data, *shell);
            shell->setModel(model.get());
            executor.runFor(100ms);
        }
        if (model->workspaces()->count() != options.count)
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
        programExecutor.reset();
        systemClock.reset();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
    ShellLibrary(const ShellLibrary&) = delete;
    ShellLibrary& operator=(const ShellLibrary&) = delete;
};

// The measures of one benchmark: the first opening, then each iteration's (the process's CPU
// time, and real time beside it).
struct Openings {
    double first = 0;
    double firstReal = 0;
    std::vector<double> times;
    std::vector<double> real;

    void report(benchmark::State& state, const std::string& name)
    {
        state.counters["first_ms"] = first * 1e3;
        state.counters["first_real_ms"] = firstReal * 1e3;
        spread(state, name + "_ms", times, 1e3);
        spread(state, name + "_real_ms", real, 1e3);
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
    int saves = 0;
    const auto open = [&] {
        // While the switcher is hidden, a workspace in the middle of the list is saved again and
        // comes to its top (untimed), so that each opening shows a list that changed meanwhile.
        auto* list = lib.model->workspaces();
        ++saves;
        list->put(list->at(list->count() / 2).edited([&](Workspace& w) {
            w.updatedAt = Timestamp::fromUnixSeconds(1'900'000'000 + saves);
        }));
        spin(10ms);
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
        : MainWindowLibrary(Options { .count = 10, .mixed = mixed })
    {
    }
    explicit MainWindowLibrary(Options options)
        : ShellLibrary(options)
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
// then `close` (untimed), the first time and in each iteration: the process's CPU time as the
// benchmark's time, real time beside it.
void opening(benchmark::State& state, const std::function<void()>& open, const std::function<QQuickWindow*()>& shown,
    const std::function<bool()>& showing, const std::function<void()>& close, const std::string& name,
    Frames frames = Frames::asked)
{
    std::vector<double> actions;
    const auto once = [&]() -> std::optional<Clocks> {
        const Clocks start = Clocks::now();
        open();
        actions.push_back(Clocks::now().process - start.process);
        Clocks at;
        if (!frameShowing(shown(), showing, &at, 5s, frames))
            return std::nullopt;
        close();
        return at - start;
    };
    Openings openings;
    const auto first = once();
    if (!first) {
        state.SkipWithError("nothing was shown");
        return;
    }
    openings.first = first->process;
    openings.firstReal = first->real;
    for (auto _ : state) {
        const auto elapsed = once();
        if (!elapsed) {
            state.SkipWithError("nothing was shown");
            return;
        }
        state.SetIterationTime(elapsed->process);
        openings.times.push_back(elapsed->process);
        openings.real.push_back(elapsed->real);
    }
    openings.report(state, name);
    // The part of the openings after the first spent in the action itself (the rest is the frame).
    std::sort(actions.begin() + 1, actions.end());
    state.counters["action_ms"] = actions[1 + (actions.size() - 1) / 2] * 1e3;
}

// The card of `workspace` in the main window's grid (the cards the grid lets go are kept hidden);
// null when none shows it.
QQuickItem* cardOf(QQuickItem* library, const QString& id)
{
    auto* grid = library->findChild<QQuickItem*>(QStringLiteral("workspaceGrid"));
    if (!grid)
        return nullptr;
    for (auto* card : grid->findChildren<QQuickItem*>(QStringLiteral("workspaceCard"))) {
        if (card->parentItem() && card->isVisible()
            && card->property("workspace").value<app::WorkspaceRef>().id() == id)
            return card;
    }
    return nullptr;
}

// A click of the left button at the middle of `item`, as the platform delivers a person's.
void click(QQuickItem* item)
{
    QQuickWindow* window = item->window();
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QMouseEvent press(
        QEvent::MouseButtonPress, at, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QGuiApplication::sendEvent(window, &release);
}

void key(QWindow& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&window, &release);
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
    app::WorkspaceRef opened;
    const auto sheet = [] { return topLevel(QStringLiteral("workspaceDetailSheet")); };
    opening(
        state,
        [&] {
            // A click on the card's preview.
            opened = lib.model->workspaces()->at(next);
            next = (next + 1) % turns;
            QQuickItem* card = cardOf(lib.library, opened.id());
            auto* preview = card ? card->findChild<QQuickItem*>(QStringLiteral("cardPreview")) : nullptr;
            if (preview)
                click(preview);
        },
        sheet,
        [&] {
            // The sheet shows the workspace clicked: its name, and its record's counts.
            QQuickWindow* window = sheet();
            auto* name = window ? window->findChild<QQuickItem*>(QStringLiteral("detailName")) : nullptr;
            auto* view = window ? window->findChild<QQuickItem*>(QStringLiteral("workspaceDetailView")) : nullptr;
            return name && view && name->property("text").toString() == opened.name()
                && view->property("workspace").value<app::WorkspaceRef>().id() == opened.id();
        },
        [&] {
            if (QQuickWindow* window = sheet())
                window->close();
            spin(300ms);
        },
        "detail", Frames::awaited);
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

// Profiles the measured parts alone: run under `perf record --control fifo:<control>,<ack> -D -1`
// with KAVELO_PERF_CONTROL=<control> and KAVELO_PERF_ACK=<ack>, perf records only between
// profiling(true) and profiling(false); under `valgrind --tool=callgrind --collect-atstart=no`
// (with KAVELO_OWN_GLIBC_TUNABLES set, so that the benchmark does not start itself again),
// callgrind counts only there. Nothing without them.
void profiling(bool on)
{
#if __has_include(<valgrind/callgrind.h>)
    CALLGRIND_TOGGLE_COLLECT;
#endif
    static const QByteArray control = qgetenv("KAVELO_PERF_CONTROL");
    static const QByteArray ack = qgetenv("KAVELO_PERF_ACK");
    if (control.isEmpty())
        return;
    if (std::FILE* fifo = std::fopen(control.constData(), "w")) {
        std::fputs(on ? "enable\n" : "disable\n", fifo);
        std::fclose(fifo);
    }
    if (std::FILE* answer = std::fopen(ack.constData(), "r")) {
        char line[16];
        (void)std::fgets(line, sizeof line, answer);
        std::fclose(answer);
    }
}

// The library's own changes as the library window shows them: a library of `count` workspaces
// with the main window open (the grid at its top, in its first order, "Recently used"), the model
// on the program's executor and folder watcher. `shows(id, name)`: whether the window's grid shows
// the workspace's card with that name.
struct ChangingLibrary : MainWindowLibrary {
    explicit ChangingLibrary(int count)
        : MainWindowLibrary(Options { .count = count, .asTheProgram = true })
    {
    }
    bool shows(const QString& id, const QString& name) const
    {
        QQuickItem* card = cardOf(library, id);
        auto* text = card ? card->findChild<QQuickItem*>(QStringLiteral("cardName")) : nullptr;
        return text && text->isVisible() && text->property("text").toString() == name;
    }
    // The workspace in the middle of the library's list (most recently saved first) that was
    // never restored: saved again, it comes to the top of the grid (its first order, "Recently
    // used", puts a restored workspace by its last restore).
    app::WorkspaceRef middle() const
    {
        auto* list = model->workspaces();
        for (int row = list->count() / 2; row < list->count(); ++row) {
            const app::WorkspaceRef workspace = list->at(row);
            if (!workspace.get().lastRestoredAt)
                return workspace;
        }
        std::abort();
    }
    // Runs the event loop until no write is asked for or running and the window has drawn what
    // followed.
    void settle()
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (model->writing() && std::chrono::steady_clock::now() < deadline)
            spin(5ms);
        frameShowing(window);
        spin(50ms);
    }
};

// How long the main thread's work is followed after the frame that shows a change: the folder
// watcher's notices of the write, its 300 ms quiet wait and the rescan it asks for, applied.
constexpr auto afterFrame = 600ms;

// The main thread's CPU time while the event loop runs for `time`.
double mainThreadCpu(std::chrono::milliseconds time)
{
    const Clocks start = Clocks::now();
    spin(time);
    return (Clocks::now() - start).thread;
}

// The measures of a change: the main thread's CPU time (the benchmark's time), the process's, and
// real time; and the main thread's CPU time in the `afterFrame` after the frame, less what the
// same time costs it with nothing changing ("after_ms": the work the change causes after its
// frame, which the benchmark's time leaves out).
struct ChangeTimes {
    std::vector<double> main;
    std::vector<double> process;
    std::vector<double> real;
    std::vector<double> after;

    void add(benchmark::State& state, const Clocks& spent)
    {
        state.SetIterationTime(spent.thread);
        main.push_back(spent.thread);
        process.push_back(spent.process);
        real.push_back(spent.real);
    }
    void report(benchmark::State& state)
    {
        spread(state, "main_ms", main, 1e3);
        spread(state, "process_ms", process, 1e3);
        spread(state, "real_ms", real, 1e3);
        spread(state, "after_ms", after, 1e3);
    }
};

// A rename in the detail sheet: the sheet opened (untimed) on a workspace in the middle of the
// list (`middle`), its name field given a new name as typed, then Return, from which the main thread's CPU
// time is measured until the frame of the main window whose grid shows the renamed card (the
// rename saves the workspace now, so it moves to the top of the grid). The sheet is closed between
// renames (untimed). Target: 5 ms of main-thread CPU at the 90th percentile at 10,000 workspaces.
void BM_RenameInSheet(benchmark::State& state)
{
    ChangingLibrary lib(static_cast<int>(state.range(0)));
    static int renames = 0; // each name new, across repetitions too
    ChangeTimes times;
    const auto sheetWindow = [] { return topLevel(QStringLiteral("workspaceDetailSheet")); };
    for (auto _ : state) {
        const app::WorkspaceRef workspace = lib.middle();
        QMetaObject::invokeMethod(lib.library, "openDetail", Q_ARG(QVariant, QVariant::fromValue(workspace)));
        QQuickWindow* sheet = sheetWindow();
        auto* field = sheet ? sheet->findChild<QQuickItem*>(QStringLiteral("detailName")) : nullptr;
        if (!field || !frameShowing(sheet)) {
            state.SkipWithError("the detail sheet did not open");
            return;
        }
        const QString name = QStringLiteral("Renamed %1").arg(++renames);
        // Typed: all of the old name selected, then the new one in one key (an edit the sheet
        // stores on Return; a text set from outside is no edit of the person's).
        field->forceActiveFocus();
        key(*sheet, Qt::Key_A, Qt::ControlModifier);
        key(*sheet, 0, Qt::NoModifier, name);
        if (field->property("text").toString() != name) {
            state.SkipWithError("the new name was not typed into the name field");
            return;
        }
        frameShowing(sheet);
        spin(20ms);
        // What the main thread spends with nothing changing, the sheet open (its cursor blinks).
        const double idle = mainThreadCpu(afterFrame);

        profiling(true);
        const Clocks start = Clocks::now();
        key(*sheet, Qt::Key_Return);
        Clocks at;
        const bool shown = frameShowing(
            lib.window, [&] { return lib.shows(workspace.id(), name); }, &at, 10s, Frames::awaited);
        profiling(false);
        if (!shown) {
            state.SkipWithError("the renamed card was not shown");
            return;
        }
        times.add(state, at - start);
        times.after.push_back(mainThreadCpu(afterFrame) - idle);

        sheet->close();
        lib.settle();
    }
    times.report(state);
    if (!lib.model->workspaces()->at(0).name().startsWith(QStringLiteral("Renamed")))
        state.SkipWithError("the renamed workspace did not come first");
}

// A change behind the program's back: one workspace's file (one in the middle of the list, `middle`)
// saved by another program under a new name and time (a sync tool bringing the version another
// computer saved), from the moment it is written, through the folder watcher's notice, the quiet
// time it waits for (300 ms without another change, by design), the rescan on the library's
// threads and its rows applied, to the frame of the main window whose grid shows the changed card
// at its top. The main thread's CPU time is the benchmark's time; real time (the quiet time in it)
// beside it. Target: 5 ms of main-thread CPU at the 90th percentile at 10,000 workspaces.
void BM_ChangeBehindTheBackInView(benchmark::State& state)
{
    ChangingLibrary lib(static_cast<int>(state.range(0)));
    // A file changed within the last second is always read again: let the files settle, then let
    // one rescan note them all.
    spin(1100ms);
    lib.model->rescan();
    spin(2s);
    const WorkspaceStore elsewhere(lib.data / "workspaces");
    static int changes = 0;
    ChangeTimes times;
    // What the main thread spends with nothing changing.
    std::vector<double> idle;
    for (int i = 0; i < 3; ++i)
        idle.push_back(mainThreadCpu(afterFrame));
    std::sort(idle.begin(), idle.end());
    for (auto _ : state) {
        const app::WorkspaceRef listed = lib.middle();
        Workspace changed = elsewhere.load(Uuid::parse(listed.id().toStdString()).value());
        const QString name = QStringLiteral("Changed elsewhere %1").arg(++changes);
        changed.name = name.toStdString();
        changed.updatedAt = Timestamp::now();
        elsewhere.save(changed);

        profiling(true);
        const Clocks start = Clocks::now();
        Clocks at;
        const bool shown = frameShowing(
            lib.window, [&] { return lib.shows(listed.id(), name); }, &at, 10s, Frames::awaited);
        profiling(false);
        if (!shown) {
            state.SkipWithError("the changed card was not shown");
            return;
        }
        times.add(state, at - start);
        times.after.push_back(mainThreadCpu(afterFrame) - idle[1]);
        // The file settles (a file changed within the last second is read again by every scan).
        spin(1100ms - afterFrame);
    }
    times.report(state);
}

} // namespace

BENCHMARK(BM_SwitcherOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(15))
    ->Apply(kavelo::bench::sizes<10, 1000, 10000>);
BENCHMARK(BM_SettingsOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kavelo::bench::iterations(15));
BENCHMARK(BM_DetailOpen)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(30));
BENCHMARK(BM_RenameInSheet)
    ->Arg(kavelo::bench::fixedSize(10000, 1000))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(30));
BENCHMARK(BM_ChangeBehindTheBackInView)
    ->Arg(kavelo::bench::fixedSize(10000, 1000))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(20));
BENCHMARK(BM_RestorePanelOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(15));

int main(int argc, char** argv)
{
    // The views allocate as they do in the program.
    if (!bench::runWithProgramAllocator(argv))
        return 127;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    return kavelo::bench::runBenchmarks(argc, argv);
}
