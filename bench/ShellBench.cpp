// What a person waits for when a window or a panel of the program opens: the program's own shell
// (`ui::Shell`, its real QML on one engine) with the real model over a data folder of workspaces,
// with Qt Quick's software renderer, its windows shown on X11 when run under
// tests/support/x11-session (offscreen otherwise). Each measure is real time, as manual time, from
// the action a key or a click starts to the end of the first frame that shows what it opened
// ("<name>_real_ms"), with the process's CPU time (all threads) beside it ("<name>_ms"), each the
// median of the openings after the first with "_p90", "_min" and "_max" its spread; "first_ms" and
// "first_real_ms" the first opening in the process.
//
// BM_SwitcherOpen/<workspaces>: the switcher's global key (`Shell::toggleSwitcher`, what the
// key's action calls) to the switcher panel's first frame that shows the list's first workspace in
// its first row, closed again by Escape between openings; before each opening a workspace from
// the middle of the list is saved again and comes to its top, so the hidden list has a change to
// catch up with (untimed). Target: 30 ms at 10, 1,000 and 10,000
// workspaces. "rss_before_mb" is the resident memory before the first opening (the library in, the panels' files read
// ahead and the switcher's window made and drawn, hidden, as the program has them a second after its library is in),
// "rss_after_escape_mb" after the last Escape, "rss_growth_mb" the difference (target: 10 MB or
// less). "first_toggle_ms" is the part of the first opening spent in the toggle itself (the
// panel readied, placed and shown); the rest is its first frame.
//
// BM_SettingsOpen, BM_DetailOpen, BM_RestorePanelOpen/<workspaces> (the main window open over
// 10 workspaces, the restore panel's over 10 and 10,000): a click on the toolbar's "Settings"
// button to the first frame of the main window that shows any of the settings screen (it fades
// in; the frame at the end of the fade is "settled_real_ms"); a click on a card's preview (the
// argument is how many workspaces are opened in turn, of two kinds that differ in every row the
// sheet shows) to the detail sheet's first frame showing it; a click on a card's "Restore" button
// to the restore panel's frame that shows its first row. Targets:
// 30 ms after the first opening in a run, 100 ms the first time. The benchmark's time is real
// time; each opening's CPU is beside it ("<name>_ms"), every spread with its 90th percentile
// ("_p90"). "action_ms" is the median of the part spent in the action itself (the rest is the
// frame).
//
// BM_SortOrderChange/10000, BM_DeleteFromGrid/10000, BM_DeleteEverything/<workspaces>,
// BM_CaptureReviewSave/10000, BM_ImportToCard/10000, BM_TrayWindowOpen/<workspaces>: the other
// waits a person meets in the
// windows, each from the click or key to the frame that shows its result, the model on the
// program's executor and folder watcher: a click on the other order in the sort menu to the grid
// showing that order's first three cards; a click on the delete confirmation's Delete to the grid
// showing the next card in the deleted one's place; a click on "Delete Everything" in the
// Privacy pane's confirmation to the toast that says all was deleted (a library of its own for
// each wait); Ctrl+S to the review sheet showing the
// captured applications, then a click on its "Save Workspace" to the grid showing the new card;
// Open in the import dialog to the grid showing the imported card; the tray icon's click to the
// tray window's frame with its shelf of workspaces. Real time is the benchmark's time; the first
// wait in the process is apart ("<name>_first_real_ms"), then the median and spread of the
// others ("<name>_real_ms", "_p90"), with the process's CPU ("<name>_cpu_ms") and the main
// thread's ("<name>_main_ms") beside them.
//
// Yardsticks (support/PlainViews.h): the settings, the detail sheet, the restore panel and the
// waits above each run, alternately with the program's wait, the same wait in plain Qt Quick windows of the same kind
// on the same engine that do no more than the wait must (a list model re-sorted or given a row,
// a window or a page made ahead and shown, the capture's platform calls, a durable write of the
// same file), from the same click, key or call to the frame that shows the same result:
// "<name>_plain_real_ms" with its spread, and the program's median and 90th percentile as
// multiples of the yardstick's ("<name>_to_plain", "<name>_to_plain_p90"). Each yardstick's
// window is in front for its own waits, the main window for the program's. The switcher has none:
// its memory figures would count the yardstick's window; nor have the library's own changes
// below, whose target is the main thread's CPU.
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
#include "engine/store/WorkspaceFile.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/AccessibilityAPI.h"
#include "platform/Platform.h"
#include "platform/RunningApplications.h"
#include "platform/linux/InotifyFolderWatcher.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/system/SimSystemServices.h"
#include "support/BenchMain.h"
#include "support/BenchWorkspaces.h"
#include "support/PlainViews.h"
#include "support/ProgramAllocator.h"
#include "support/Spread.h"
#include "ui/library/LibraryResultsModel.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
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
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace kavelo;
using namespace std::chrono_literals;

namespace {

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
// asked, so that looking costs the measure nothing). `act`, when given, runs once the frames are
// watched: an action that shows `window` may draw its first frame before it returns.
bool frameShowing(
    QQuickWindow* window, const std::function<bool()>& shows = [] { return true; }, Clocks* at = nullptr,
    std::chrono::milliseconds timeout = 5s, Frames frames = Frames::asked, const std::function<void()>& act = {})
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
    if (act)
        act();
    if (shown)
        return true;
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

// The item named `name` under `root` in the tree of items (where a view's delegates are) that is
// shown, or null.
QQuickItem* shownUnder(QQuickItem* root, const QString& name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name && root->width() > 0 && root->height() > 0)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = shownUnder(child, name))
            return found;
    }
    return nullptr;
}

// The item named `name` in `window` (its popups' items too) that is shown, or null.
QQuickItem* shownItem(QQuickWindow* window, const QString& name)
{
    return window ? shownUnder(window->contentItem(), name) : nullptr;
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
        // Applications running on the simulated desktop, three windows each, for a capture to
        // find.
        int applications = 0;
        // The workspaces folder a link to a folder beside it ("linked"), where the workspaces are.
        bool linkedFolder = false;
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
        if (options.linkedFolder) {
            std::filesystem::create_directories(data / "linked");
            std::filesystem::create_directory_symlink(data / "linked", data / "workspaces");
        }
        const WorkspaceStore store(data / "workspaces");
        std::mt19937 random(7);
        for (int i = 0; i < options.count; ++i)
            store.save(options.mixed && i % 2 == 1 ? bench::capturedWorkspace(i, random) : bench::libraryWorkspace(i));
        desk.addDisplay({ .frame = Rect(0, 0, 1440, 900) });
        for (int a = 0; a < options.applications; ++a) {
            const std::string name = "App " + std::to_string(a);
            const auto pid = desk.addApplication({ .bundleIdentifier = "com.example.app" + std::to_string(a),
                                                     .name = name,
                                                     .bundleURL = Url::parse("file:///Applications/App.app/") })
                                 .pid;
            for (int w = 0; w < 3; ++w)
                desk.addWindow({ .pid = pid,
                    .frame = Rect(40.0 + 30.0 * a + 7.0 * w, 60.0 + 5.0 * w, 900, 600),
                    .title = name + " window " + std::to_string(w),
                    .document = w == 0
                        ? std::optional<std::string>("file:///home/demo/Notes%20" + std::to_string(a) + ".txt")
                        : std::nullopt });
        }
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
        // The switcher lists the workspaces in the list's order: the one saved again first.
        const QString top = list->at(0).name();
        const Clocks start = Clocks::now();
        lib.shell->toggleSwitcher();
        toggled = Clocks::now().process - start.process;
        Clocks at;
        if (!frameShowing(
                lib.shell->panel(QStringLiteral("switcher")),
                [&] {
                    QQuickItem* row
                        = shownItem(lib.shell->panel(QStringLiteral("switcher")), QStringLiteral("switcherRow0"));
                    return row && row->property("text").toString() == top;
                },
                &at))
            return Clocks { -1, -1, -1 };
        const Clocks elapsed = at - start;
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
    const Clocks first = open();
    if (first.real < 0) {
        state.SkipWithError("the switcher showed no frame");
        return;
    }
    openings.first = first.process;
    openings.firstReal = first.real;
    // Of the first opening: the toggle itself (the panel readied, placed and shown), the rest
    // being its first frame.
    state.counters["first_toggle_ms"] = toggled * 1e3;
    for (auto _ : state) {
        const Clocks elapsed = open();
        state.SetIterationTime(std::max(elapsed.real, 0.0));
        openings.times.push_back(elapsed.process);
        openings.real.push_back(elapsed.real);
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

void profiling(bool on);

// Measures `open` to the first frame of the window `shown()` gives after which `showing()` holds,
// then `close` (untimed), the first time and in each iteration: the process's CPU time as the
// benchmark's time, real time beside it.
void opening(benchmark::State& state, const std::function<void()>& open, const std::function<QQuickWindow*()>& shown,
    const std::function<bool()>& showing, const std::function<void()>& close, const std::string& name,
    Frames frames = Frames::asked, std::vector<double>* realTimes = nullptr, std::optional<double>* firstReal = nullptr)
{
    std::vector<double> actions;
    const auto once = [&]() -> std::optional<Clocks> {
        profiling(true);
        const Clocks start = Clocks::now();
        open();
        actions.push_back(Clocks::now().process - start.process);
        // A window the action makes later (the restore panel, once the writes asked for before it
        // are done) is waited for, from the same start.
        QQuickWindow* window = shown();
        const auto madeBy = std::chrono::steady_clock::now() + 5s;
        while (!window && std::chrono::steady_clock::now() < madeBy) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            window = shown();
        }
        Clocks at;
        if (!frameShowing(window, showing, &at, 5s, frames)) {
            profiling(false);
            return std::nullopt;
        }
        profiling(false);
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
        state.SetIterationTime(elapsed->real);
        openings.times.push_back(elapsed->process);
        openings.real.push_back(elapsed->real);
    }
    openings.report(state, name);
    if (realTimes)
        *realTimes = openings.real;
    if (firstReal)
        *firstReal = openings.firstReal;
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

// Waits once before the iterations (the first wait, which the records keep apart) and then once
// in each; `once` answers null, or why the wait failed, which ends the benchmark with that reason.
bool eachWait(benchmark::State& state, const std::function<const char*()>& once)
{
    if (const char* error = once()) {
        state.SkipWithError(error);
        return false;
    }
    for (auto _ : state) {
        if (const char* error = once()) {
            state.SkipWithError(error);
            return false;
        }
    }
    return true;
}

void key(QWindow& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&window, &release);
}

// The waits of one benchmark: the first in the process apart ("first_real_ms"), then each
// iteration's real time (the benchmark's time, unless these are a yardstick's waits), the
// process's CPU time and the main thread's.
struct Waits {
    // Whether each wait is the iteration's time; a yardstick's waits are only beside it.
    bool iterationTime = true;
    std::optional<Clocks> first;
    std::vector<double> real;
    std::vector<double> process;
    std::vector<double> main;

    static Waits yardstick()
    {
        Waits waits;
        waits.iterationTime = false;
        return waits;
    }
    void add(benchmark::State& state, const Clocks& spent)
    {
        if (!first) {
            first = spent;
            return;
        }
        if (iterationTime)
            state.SetIterationTime(spent.real);
        real.push_back(spent.real);
        process.push_back(spent.process);
        main.push_back(spent.thread);
    }
    void report(benchmark::State& state, const std::string& name) const
    {
        if (first) {
            state.counters[name + "_first_real_ms"] = first->real * 1e3;
            state.counters[name + "_first_cpu_ms"] = first->process * 1e3;
        }
        spread(state, name + "_real_ms", real, 1e3);
        spread(state, name + "_cpu_ms", process, 1e3);
        spread(state, name + "_main_ms", main, 1e3);
    }
};

// The median and the 90th percentile of `times`, as spread() reports them.
std::pair<double, double> medianAndP90(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const auto ninth = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(times.size()))) - 1;
    return { times[times.size() / 2], times[std::min(ninth, times.size() - 1)] };
}

// A wait's real times against its yardstick's, run alternately with it: the yardstick's waits
// ("<name>_plain_*"), and the wait's median and 90th percentile as multiples of the yardstick's
// ("<name>_to_plain", "<name>_to_plain_p90"; the first waits in the process, "_first_to_plain").
void againstPlain(benchmark::State& state, const std::string& name, const std::vector<double>& real,
    std::optional<double> firstReal, const Waits& plain)
{
    plain.report(state, name + "_plain");
    if (real.empty() || plain.real.empty())
        return;
    const auto [median, p90] = medianAndP90(real);
    const auto [plainMedian, plainP90] = medianAndP90(plain.real);
    state.counters[name + "_to_plain"] = median / plainMedian;
    state.counters[name + "_to_plain_p90"] = p90 / plainP90;
    if (firstReal && plain.first)
        state.counters[name + "_first_to_plain"] = *firstReal / plain.first->real;
}

void againstPlain(benchmark::State& state, const std::string& name, const Waits& waits, const Waits& plain)
{
    againstPlain(state, name, waits.real, waits.first ? std::optional(waits.first->real) : std::nullopt, plain);
}

// The yardstick of the main window's waits (support/PlainViews.h): a plain window of the main
// window's size and place, its grid where the library's grid is with cells as large, over the
// same workspaces in the grid's first order ("Recently used"), on the program's engine. Its writes
// go to a folder beside the library's, which the program does not watch. It is shown only for
// its own waits, in front of the main window, as the main window is in front for its own.
struct PlainLibrary {
    MainWindowLibrary& lib;
    bench::PlainRequests requests;
    std::unique_ptr<bench::PlainCards> cards;
    std::unique_ptr<QQuickWindow> window;
    std::filesystem::path folder;
    // A workspace file of the library, for the yardstick's files of that size.
    std::string fileBytes;

    static bench::PlainCards::Card cardOf(const QString& id, const QString& name, Timestamp saved, Timestamp used)
    {
        return { id, name,
            QDateTime::fromMSecsSinceEpoch(saved.unixMicroseconds() / 1000).toString(QStringLiteral("d MMM yyyy")),
            used.unixMicroseconds(), saved.unixMicroseconds() };
    }

    explicit PlainLibrary(MainWindowLibrary& library)
        : lib(library)
        , folder(library.data / "plain")
    {
        std::filesystem::create_directories(folder);
        auto* list = lib.model->workspaces();
        std::vector<bench::PlainCards::Card> all;
        all.reserve(static_cast<std::size_t>(list->count()));
        for (int row = 0; row < list->count(); ++row) {
            const app::WorkspaceRef workspace = list->at(row);
            const Workspace& record = workspace.get();
            all.push_back(cardOf(
                workspace.id(), workspace.name(), record.updatedAt, record.lastRestoredAt.value_or(record.updatedAt)));
        }
        cards = std::make_unique<bench::PlainCards>(std::move(all));
        cards->sort(0);
        window.reset(bench::makePlainWindow(lib.engine, QStringLiteral("main"), requests, cards.get()));
        auto* grid = lib.library->findChild<QQuickItem*>(QStringLiteral("workspaceGrid"));
        if (!window || !grid)
            std::abort();
        const QPointF at = grid->mapToScene(QPointF(0, 0));
        window->setProperty("gridX", at.x());
        window->setProperty("gridY", at.y());
        window->setProperty("gridWidth", grid->width());
        window->setProperty("gridHeight", grid->height());
        window->setProperty("cellWidth", grid->property("cellWidth"));
        window->setProperty("cellHeight", grid->property("cellHeight"));
        window->setGeometry(lib.window->geometry());
        for (const auto& entry : std::filesystem::directory_iterator(lib.data / "workspaces")) {
            if (entry.path().extension() == ".json") {
                std::ifstream in(entry.path(), std::ios::binary);
                fileBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                break;
            }
        }
    }
    ~PlainLibrary()
    {
        window.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    PlainLibrary(const PlainLibrary&) = delete;
    PlainLibrary& operator=(const PlainLibrary&) = delete;

    // `shown` in front, active and drawn.
    static void bringForward(QQuickWindow* shown)
    {
        shown->show();
        shown->raise();
        shown->requestActivate();
        const auto focusBy = std::chrono::steady_clock::now() + 2s;
        while (QGuiApplication::focusWindow() != shown && std::chrono::steady_clock::now() < focusBy)
            spin(10ms);
        frameShowing(shown);
        spin(100ms);
    }
    void show() { bringForward(window.get()); }
    // The plain window hidden, the main window in front again and drawn.
    void hide()
    {
        window->hide();
        bringForward(lib.window);
    }
    // The plain grid's card of the workspace `id`, or null.
    // The plain grid's card whose `property` is `value`, or null (a view's delegates are in the
    // tree of items, not among the grid's children).
    QQuickItem* cardWith(const char* property, const QString& value) const
    {
        auto* grid = window->findChild<QQuickItem*>(QStringLiteral("plainGrid"));
        auto* content = grid ? grid->property("contentItem").value<QQuickItem*>() : nullptr;
        if (!content)
            return nullptr;
        for (QQuickItem* card : content->childItems()) {
            if (card->objectName() == QLatin1String("plainCard") && card->isVisible()
                && card->property(property).toString() == value)
                return card;
        }
        return nullptr;
    }
    QQuickItem* card(const QString& id) const { return cardWith("cardId", id); }
    bool showsNamed(const QString& name) const { return cardWith("name", name) != nullptr; }
    // A new card first in the plain grid for the workspace file `bytes`, written durably into the
    // plain folder.
    bool addFile(const QString& name, std::string_view bytes)
    {
        const std::string id = Uuid::random().toLowerString();
        if (!bench::writeDurably(folder / (id + ".json"), bytes))
            return false;
        cards->insertFirst(cardOf(QString::fromStdString(id), name, Timestamp::now(), Timestamp::now()));
        return true;
    }
};

void BM_SettingsOpen(benchmark::State& state)
{
    MainWindowLibrary lib;
    // The screen fades in: its first frame in the scene draws it fully transparent, and the wait
    // ends with the first frame that shows any of it. The frame at the end of the fade (the
    // screen wholly there) is measured beside it ("settled_real_ms").
    const auto host = [&] { return lib.window->findChild<QQuickItem*>(QStringLiteral("settingsHost")); };
    const auto settings = [&] {
        auto* view = lib.window->findChild<QQuickItem*>(QStringLiteral("settingsView"));
        QQuickItem* shown = host();
        return view && view->isVisible() && shown && shown->isVisible() && shown->opacity() > 0;
    };
    std::vector<double> settled;
    Clocks clicked;
    // The yardstick, after each opening: a click on the plain window's "Settings" button to its
    // first frame that shows its settings page (made ahead, shown at the click).
    PlainLibrary plain(lib);
    Waits plainWaits = Waits::yardstick();
    std::vector<double> real;
    std::optional<double> firstReal;
    const auto plainOpening = [&] {
        plain.show();
        auto* page = plain.window->findChild<QQuickItem*>(QStringLiteral("plainSettings"));
        auto* button = plain.window->findChild<QQuickItem*>(QStringLiteral("plainSettingsButton"));
        if (!page || !button)
            return;
        const Clocks start = Clocks::now();
        click(button);
        Clocks at;
        if (frameShowing(
                plain.window.get(), [&] { return page->isVisible(); }, &at, 5s, Frames::awaited))
            plainWaits.add(state, at - start);
        page->setVisible(false);
        frameShowing(plain.window.get());
        plain.hide();
    };
    opening(
        state,
        [&] {
            // A click on the toolbar's "Settings" button.
            clicked = Clocks::now();
            if (auto* button = lib.window->findChild<QQuickItem*>(QStringLiteral("settingsButton")))
                click(button);
        },
        [&] { return lib.window; }, settings,
        [&] {
            Clocks at;
            if (frameShowing(
                    lib.window, [&] { return host() && host()->opacity() >= 1; }, &at, 5s, Frames::awaited))
                settled.push_back((at - clicked).real);
            lib.model->setShowingSettings(false);
            frameShowing(lib.window);
            spin(300ms);
            plainOpening();
        },
        "settings", Frames::awaited, &real, &firstReal);
    spread(state, "settled_real_ms", settled, 1e3);
    againstPlain(state, "settings", real, firstReal, plainWaits);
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

    // The yardstick, after each opening: a click on the plain grid's card of the same workspace
    // to the first frame of a plain sheet (made ahead, of the detail sheet's size) that shows its
    // name and a row for each of its applications with its windows' count.
    PlainLibrary plain(lib);
    std::unique_ptr<QQuickWindow> plainSheet(
        bench::makePlainWindow(lib.engine, QStringLiteral("review"), plain.requests));
    if (!plainSheet) {
        state.SkipWithError("the plain sheet did not load");
        return;
    }
    plain.requests.on(QStringLiteral("detail"), [&](const QVariant& id) {
        auto* list = lib.model->workspaces();
        for (int row = 0; row < list->count(); ++row) {
            const app::WorkspaceRef workspace = list->at(row);
            if (workspace.id() != id.toString())
                continue;
            QStringList rows;
            for (const auto& application : workspace.get().snapshot.applications)
                rows << QStringLiteral("%1 (%2 windows)")
                            .arg(QString::fromStdString(application.name))
                            .arg(application.windows.size());
            plainSheet->setProperty("name", workspace.name());
            plainSheet->setProperty("rows", rows);
            break;
        }
        plainSheet->show();
    });
    Waits plainWaits = Waits::yardstick();
    bool sized = false;
    const auto plainOpening = [&] {
        plain.show();
        QQuickItem* card = plain.card(opened.id());
        if (!card)
            return;
        Clocks start;
        Clocks at;
        if (frameShowing(
                plainSheet.get(),
                [&] {
                    auto* name = shownItem(plainSheet.get(), QStringLiteral("plainReviewName"));
                    auto* list = shownItem(plainSheet.get(), QStringLiteral("plainReviewList"));
                    return name && list && name->property("text").toString() == opened.name()
                        && list->property("count").toInt() > 0;
                },
                &at, 5s, Frames::awaited,
                [&] {
                    start = Clocks::now();
                    click(card);
                }))
            plainWaits.add(state, at - start);
        plainSheet->hide();
        plain.hide();
    };
    std::vector<double> real;
    std::optional<double> firstReal;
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
            if (!sized) {
                if (QQuickWindow* window = sheet())
                    plainSheet->resize(window->size());
                sized = true;
            }
            if (QQuickWindow* window = sheet())
                window->close();
            spin(300ms);
            plainOpening();
        },
        "detail", Frames::awaited, &real, &firstReal);
    againstPlain(state, "detail", real, firstReal, plainWaits);
}

void BM_RestorePanelOpen(benchmark::State& state)
{
    // The restore runs as in the program, in real time on the simulated desktop: its rows come as
    // it goes.
    MainWindowLibrary lib(ShellLibrary::Options { .count = static_cast<int>(state.range(0)), .asTheProgram = true });
    // The grid's second card at each opening (the first row holds two at the main window's first
    // size): the workspace restored comes first, so the openings take two workspaces in turn,
    // each with other applications than the other.
    auto* results = lib.library->property("results").value<ui::LibraryResultsModel*>();
    if (!results) {
        state.SkipWithError("no results");
        return;
    }
    const int clicked = std::min(1, results->count() - 1);
    // The panel shows the restore when its first row (the first application's) is drawn.
    const auto panel = [&] { return lib.shell->panel(QStringLiteral("restore")); };
    const auto firstRow = [&] {
        QQuickItem* row = shownItem(panel(), QStringLiteral("restoreItem_0"));
        QQuickItem* text = shownUnder(row, QStringLiteral("itemText"));
        return text && !text->property("text").toString().isEmpty();
    };

    // The yardstick, after each opening: a click on the plain grid's card's "Restore" (the first
    // and the second card in turn) to the first frame of a plain panel (made ahead, at
    // the restore panel's place and size) that shows the workspace's applications as rows.
    PlainLibrary plain(lib);
    std::unique_ptr<QQuickWindow> plainPanel(
        bench::makePlainWindow(lib.engine, QStringLiteral("panel"), plain.requests));
    if (!plainPanel) {
        state.SkipWithError("the plain panel did not load");
        return;
    }
    plain.requests.on(QStringLiteral("restore"), [&](const QVariant& id) {
        auto* list = lib.model->workspaces();
        QStringList rows;
        const auto uuid = Uuid::parse(id.toString().toStdString());
        if (const int row = uuid ? list->rowOf(*uuid) : -1; row >= 0) {
            for (const auto& application : list->at(row).get().snapshot.applications)
                rows << QString::fromStdString(application.name);
        }
        plainPanel->setProperty("rows", rows);
        plainPanel->show();
    });
    Waits plainWaits = Waits::yardstick();
    int plainTurn = 0;
    const auto plainOpening = [&] {
        plain.show();
        const QString id = plain.cards->at(plainTurn++ % (clicked + 1)).id;
        QQuickItem* card = plain.card(id);
        auto* button = card ? card->findChild<QQuickItem*>(QStringLiteral("plainCardRestore")) : nullptr;
        if (!button)
            return;
        Clocks start;
        Clocks at;
        if (frameShowing(
                plainPanel.get(),
                [&] {
                    QQuickItem* row = shownItem(plainPanel.get(), QStringLiteral("plainPanelRow0"));
                    return row && !row->property("text").toString().isEmpty();
                },
                &at, 5s, Frames::awaited,
                [&] {
                    start = Clocks::now();
                    QTest::mouseClick(plain.window.get(), Qt::LeftButton, Qt::NoModifier,
                        button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
                }))
            plainWaits.add(state, at - start);
        plainPanel->hide();
        plain.hide();
    };
    std::vector<double> real;
    std::optional<double> firstReal;
    bool placed = false;
    opening(
        state,
        [&] {
            // A click on the card's "Restore" button.
            QQuickItem* card = cardOf(lib.library, results->at(clicked).id());
            auto* button = card ? card->findChild<QQuickItem*>(QStringLiteral("cardRestore")) : nullptr;
            if (button)
                QTest::mouseClick(lib.window, Qt::LeftButton, Qt::NoModifier,
                    button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        },
        panel, firstRow,
        [&] {
            if (!placed && panel()) {
                plainPanel->setGeometry(panel()->geometry());
                placed = true;
            }
            if (app::RestoreRun* run = lib.model->restoreRun())
                run->cancel();
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (lib.model->restoreRunning() && std::chrono::steady_clock::now() < deadline)
                spin(10ms);
            lib.shell->closeRestorePanel();
            frameShowing(lib.window);
            spin(300ms);
            plainOpening();
        },
        "restore_panel", Frames::asked, &real, &firstReal);
    againstPlain(state, "restore_panel", real, firstReal, plainWaits);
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
    explicit ChangingLibrary(Options options)
        : MainWindowLibrary(options)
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

// Runs the event loop until `window` is the window with the keyboard focus, the one the window
// manager gives it to; false after `timeout` without. (A sheet's `QWindow::isActive` holds as soon
// as the window it is transient for has the focus.)
bool focusComes(QWindow* window, std::chrono::milliseconds timeout = 5s)
{
    if (QGuiApplication::focusWindow() == window)
        return true;
    QEventLoop loop;
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, &loop, [&](QWindow* focused) {
        if (focused == window)
            loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return QGuiApplication::focusWindow() == window;
}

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
        // The window manager gives the shown sheet the focus, which can come after its first
        // frame; until then the main window has it, and keys sent to the sheet reach none of its
        // items. A person's click and keys come once the sheet is in front with the focus.
        if (!focusComes(sheet)) {
            state.SkipWithError("the detail sheet did not get the focus");
            return;
        }
        const QString name = QStringLiteral("Renamed %1").arg(++renames);
        // Typed: all of the old name selected, then the new one in one key (an edit the sheet
        // stores on Return; a text set from outside is no edit of the person's).
        field->forceActiveFocus();
        key(*sheet, Qt::Key_A, Qt::ControlModifier);
        key(*sheet, 0, Qt::NoModifier, name);
        if (field->property("text").toString() != name) {
            std::cerr << "rename " << renames << ": the field held \""
                      << field->property("text").toString().toStdString() << "\", focus " << field->hasActiveFocus()
                      << ", the focus in "
                      << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName().toStdString()
                                                         : std::string("no window"))
                      << '\n';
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

// Whether the grid of the main window shows a card named `name`.
bool showsCardNamed(QQuickItem* library, const QString& name)
{
    auto* grid = library->findChild<QQuickItem*>(QStringLiteral("workspaceGrid"));
    if (!grid)
        return false;
    for (auto* card : grid->findChildren<QQuickItem*>(QStringLiteral("workspaceCard"))) {
        auto* text = card->findChild<QQuickItem*>(QStringLiteral("cardName"));
        if (card->parentItem() && card->isVisible() && text && text->property("text").toString() == name)
            return true;
    }
    return false;
}

// The library's sort order changed from its menu at 10,000 workspaces: the sort button clicked
// and the menu drawn (untimed), then a click on the other order, from which the wait is measured
// until the frame of the main window whose grid shows the first three workspaces of that order.
// "Recently used" and "Last saved" alternate, so that every change brings other cards to the top.
void BM_SortOrderChange(benchmark::State& state)
{
    ChangingLibrary lib(static_cast<int>(state.range(0)));
    auto* results = lib.library->property("results").value<ui::LibraryResultsModel*>();
    auto* sortButton = lib.window->findChild<QQuickItem*>(QStringLiteral("sortButton"));
    if (!results || !sortButton) {
        state.SkipWithError("no results or no sort button");
        return;
    }
    Waits waits;
    int order = results->order();
    // One untimed-away first change is not made: the first change in the process counts, apart.
    const auto change = [&]() -> bool {
        const int next = order == 2 ? 0 : 2;
        click(sortButton);
        QQuickItem* item = nullptr;
        const auto menuItem = [&]() -> QQuickItem* {
            auto* menu = lib.library->findChild<QObject*>(QStringLiteral("sortMenu"));
            QQuickItem* found = nullptr;
            if (menu && menu->property("visible").toBool() && menu->property("opened").toBool())
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, next));
            return found && found->isVisible() ? found : nullptr;
        };
        frameShowing(
            lib.window, [&] { return (item = menuItem()); }, nullptr, 5s);
        if (!item)
            return false;
        spin(300ms); // the menu's opening transition
        const QString before = results->at(0).id();
        profiling(true);
        const Clocks start = Clocks::now();
        click(item);
        Clocks at;
        const bool shown = frameShowing(
            lib.window,
            [&] {
                if (results->order() != next || results->count() < 3)
                    return false;
                for (int row = 0; row < 3; ++row) {
                    if (!cardOf(lib.library, results->at(row).id()))
                        return false;
                }
                return true;
            },
            &at, 10s, Frames::awaited);
        profiling(false);
        if (!shown || results->at(0).id() == before)
            return false;
        waits.add(state, at - start);
        order = next;
        spin(300ms); // the menu's closing transition
        return true;
    };
    // The yardstick, after each change: the same clicks in the plain window, whose grid of as
    // many cards is re-sorted by the order's time and reset.
    PlainLibrary plain(lib);
    plain.requests.on(QStringLiteral("sort"), [&](const QVariant& order) { plain.cards->sort(order.toInt()); });
    Waits plainWaits = Waits::yardstick();
    int plainOrder = 0;
    const auto plainChange = [&]() -> bool {
        const int next = plainOrder == 2 ? 0 : 2;
        plain.show();
        auto* button = plain.window->findChild<QQuickItem*>(QStringLiteral("plainSortButton"));
        if (!button)
            return false;
        click(button);
        QQuickItem* item = nullptr;
        const auto menuItem = [&]() -> QQuickItem* {
            auto* menu = plain.window->findChild<QObject*>(QStringLiteral("plainSortMenu"));
            QQuickItem* found = nullptr;
            if (menu && menu->property("visible").toBool() && menu->property("opened").toBool())
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, next));
            return found && found->isVisible() ? found : nullptr;
        };
        frameShowing(
            plain.window.get(), [&] { return (item = menuItem()); }, nullptr, 5s);
        if (!item)
            return false;
        spin(300ms);
        const QString before = plain.cards->at(0).id;
        const Clocks start = Clocks::now();
        click(item);
        Clocks at;
        const bool shown = frameShowing(
            plain.window.get(),
            [&] {
                if (plain.cards->order() != next || plain.cards->count() < 3)
                    return false;
                for (int row = 0; row < 3; ++row) {
                    if (!plain.card(plain.cards->at(row).id))
                        return false;
                }
                return true;
            },
            &at, 10s, Frames::awaited);
        if (!shown || plain.cards->at(0).id == before)
            return false;
        plainWaits.add(state, at - start);
        plainOrder = next;
        spin(300ms);
        plain.hide();
        return true;
    };
    if (!eachWait(state, [&]() -> const char* {
            if (!change())
                return "the order's first cards were not shown, or were the same";
            return plainChange() ? nullptr : "the plain grid's first cards were not shown, or were the same";
        }))
        return;
    waits.report(state, "sort");
    againstPlain(state, "sort", waits, plainWaits);
}

// A workspace deleted from the grid at 10,000 workspaces: the first card's confirmation asked
// for (its menu's "Delete…", untimed), then a click on the confirmation's Delete, from which the
// wait is measured until the frame of the main window whose grid no longer shows the card and
// shows the next workspace in its place. Each deletion takes another workspace.
void BM_DeleteFromGrid(benchmark::State& state)
{
    ChangingLibrary lib(static_cast<int>(state.range(0)));
    auto* results = lib.library->property("results").value<ui::LibraryResultsModel*>();
    if (!results) {
        state.SkipWithError("no results");
        return;
    }
    Waits waits;
    const auto remove = [&]() -> bool {
        const app::WorkspaceRef gone = results->at(0);
        const QString next = results->at(1).id();
        QQuickItem* card = cardOf(lib.library, gone.id());
        if (!card)
            return false;
        const QPointF place = card->mapToScene(QPointF(0, 0));
        QMetaObject::invokeMethod(lib.library, "askDelete", Q_ARG(QVariant, QVariant::fromValue(gone)));
        QQuickItem* confirm = nullptr;
        frameShowing(
            lib.window, [&] { return (confirm = shownItem(lib.window, QStringLiteral("deleteConfirmationConfirm"))); },
            nullptr, 5s);
        if (!confirm)
            return false;
        spin(300ms); // the confirmation's opening transition
        profiling(true);
        const Clocks start = Clocks::now();
        click(confirm);
        Clocks at;
        const bool shown = frameShowing(
            lib.window,
            [&] {
                QQuickItem* after = cardOf(lib.library, next);
                return !cardOf(lib.library, gone.id()) && after && after->mapToScene(QPointF(0, 0)) == place;
            },
            &at, 10s, Frames::awaited);
        profiling(false);
        if (!shown)
            return false;
        waits.add(state, at - start);
        lib.settle();
        spin(300ms);
        return true;
    };
    // The yardstick, after each deletion: the plain grid's first card's confirmation asked for
    // (untimed, its file of the size of a workspace's written into the plain folder), then a click
    // on its Delete, which removes the file durably (unlinked, the folder flushed) and the card's
    // row, until the plain grid shows the next card in its place.
    PlainLibrary plain(lib);
    bool removed = true;
    plain.requests.on(QStringLiteral("delete"), [&](const QVariant& id) {
        removed = bench::removeDurably(plain.folder / (id.toString().toStdString() + ".json"))
            && plain.cards->remove(id.toString());
    });
    Waits plainWaits = Waits::yardstick();
    const auto plainRemove = [&]() -> bool {
        plain.show();
        const QString gone = plain.cards->at(0).id;
        const QString next = plain.cards->at(1).id;
        std::ofstream(plain.folder / (gone.toStdString() + ".json"), std::ios::binary) << plain.fileBytes;
        QQuickItem* card = plain.card(gone);
        if (!card)
            return false;
        const QPointF place = card->mapToScene(QPointF(0, 0));
        QMetaObject::invokeMethod(plain.window.get(), "askDelete", Q_ARG(QVariant, QVariant(gone)));
        QQuickItem* confirm = nullptr;
        frameShowing(
            plain.window.get(),
            [&] { return (confirm = shownItem(plain.window.get(), QStringLiteral("plainConfirmDelete"))); }, nullptr,
            5s);
        if (!confirm)
            return false;
        spin(300ms);
        const Clocks start = Clocks::now();
        click(confirm);
        Clocks at;
        const bool shown = frameShowing(
            plain.window.get(),
            [&] {
                QQuickItem* after = plain.card(next);
                return !plain.card(gone) && after && after->mapToScene(QPointF(0, 0)) == place;
            },
            &at, 10s, Frames::awaited);
        if (!shown || !removed)
            return false;
        plainWaits.add(state, at - start);
        spin(300ms);
        plain.hide();
        return true;
    };
    if (!eachWait(state, [&]() -> const char* {
            if (!remove())
                return "the deleted card's place was not taken";
            return plainRemove() ? nullptr : "the plain grid's deleted card's place was not taken";
        }))
        return;
    waits.report(state, "delete");
    againstPlain(state, "delete", waits, plainWaits);
    if (lib.model->workspaces()->count() != state.range(0) - static_cast<int>(state.iterations()) - 1)
        state.SkipWithError("the library did not lose one workspace per deletion");
}

// "Delete Everything" in a library of 1,000 or 10,000 workspaces (the second argument 1: the
// workspaces folder is a link to the folder that holds them): the settings screen's Privacy pane
// shown and its "Delete…" asked for (untimed), then a click on the confirmation's "Delete
// Everything", from which the wait is measured until the main window's frame that shows the toast
// "Deleted all workspace data" (the files, the folder or the link, and the session history gone).
// Each wait has a library of its own, made and shown before it.
void BM_DeleteEverything(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool linked = state.range(1) != 0;
    Waits waits;
    Waits plainWaits = Waits::yardstick();
    bool allGone = true;
    const auto once = [&]() -> const char* {
        ChangingLibrary lib(ShellLibrary::Options { .count = count, .asTheProgram = true, .linkedFolder = linked });
        // The yardstick's grid and files, made before the library's files go.
        PlainLibrary plain(lib);
        lib.model->setShowingSettings(true);
        QQuickItem* pane = nullptr;
        frameShowing(
            lib.window, [&] { return (pane = shownItem(lib.window, QStringLiteral("panePrivacy"))); }, nullptr, 5s);
        if (!pane)
            return "the settings screen showed no Privacy pane";
        click(pane);
        QQuickItem* ask = nullptr;
        frameShowing(
            lib.window, [&] { return (ask = shownItem(lib.window, QStringLiteral("deleteAllData"))); }, nullptr, 5s);
        if (!ask)
            return "the Privacy pane showed no \"Delete…\"";
        spin(300ms);
        click(ask);
        QQuickItem* confirm = nullptr;
        frameShowing(
            lib.window, [&] { return (confirm = shownItem(lib.window, QStringLiteral("confirmDeleteAllConfirm"))); },
            nullptr, 5s);
        if (!confirm)
            return "no confirmation was shown";
        spin(300ms); // the confirmation's opening transition
        profiling(true);
        const Clocks start = Clocks::now();
        click(confirm);
        Clocks at;
        const bool shown = frameShowing(
            lib.window,
            [&] {
                QQuickItem* toast = shownItem(lib.window, QStringLiteral("toastText"));
                return toast && toast->property("text").toString() == QStringLiteral("Deleted all workspace data");
            },
            &at, 60s, Frames::awaited);
        profiling(false);
        if (!shown)
            return "the toast saying that all was deleted was not shown";
        waits.add(state, at - start);
        allGone = allGone && !std::filesystem::exists(std::filesystem::symlink_status(lib.data / "workspaces"))
            && lib.model->workspaces()->count() == 0 && (!linked || std::filesystem::is_empty(lib.data / "linked"));

        // The yardstick: the plain window's settings page shown and its "Delete…" asked for
        // (untimed, as many files of a workspace's size written into the plain folder and
        // flushed to the disk), then a
        // click on its confirmation's "Delete Everything", which removes every file and the
        // folder durably (each unlinked, the folder removed, its parent flushed), empties the grid
        // and sets the toast, until the plain window's frame that shows the toast.
        for (int i = 0; i < count; ++i)
            std::ofstream(plain.folder / (plain.cards->at(i).id.toStdString() + ".json"), std::ios::binary)
                << plain.fileBytes;
        // On the disk, as the library's files are (each saved durably): a file still only in the
        // cache is cheaper to remove.
        ::sync();
        bool removed = false;
        plain.requests.on(QStringLiteral("deleteAll"), [&](const QVariant&) {
            removed = bench::removeFolderDurably(plain.folder);
            plain.cards->clear();
            plain.window->setProperty("toast", QStringLiteral("Deleted all workspace data"));
        });
        plain.show();
        auto* page = plain.window->findChild<QQuickItem*>(QStringLiteral("plainSettings"));
        if (!page)
            return "the plain window has no settings page";
        page->setVisible(true);
        QQuickItem* plainAsk = nullptr;
        frameShowing(
            plain.window.get(),
            [&] { return (plainAsk = shownItem(plain.window.get(), QStringLiteral("plainDeleteAll"))); }, nullptr, 5s);
        if (!plainAsk)
            return "the plain settings page showed no \"Delete…\"";
        spin(300ms);
        click(plainAsk);
        QQuickItem* plainConfirm = nullptr;
        frameShowing(
            plain.window.get(),
            [&] {
                return (plainConfirm = shownItem(plain.window.get(), QStringLiteral("plainConfirmDeleteAllDelete")));
            },
            nullptr, 5s);
        if (!plainConfirm)
            return "the plain window showed no confirmation";
        spin(300ms);
        const Clocks plainStart = Clocks::now();
        click(plainConfirm);
        Clocks plainAt;
        const bool plainShown = frameShowing(
            plain.window.get(),
            [&] {
                QQuickItem* toast = shownItem(plain.window.get(), QStringLiteral("plainToastText"));
                return toast && toast->property("text").toString() == QStringLiteral("Deleted all workspace data");
            },
            &plainAt, 60s, Frames::awaited);
        if (!plainShown || !removed)
            return "the plain window's toast was not shown, or its files were not removed";
        plainWaits.add(state, plainAt - plainStart);
        plain.hide();
        return nullptr;
    };
    if (!eachWait(state, once))
        return;
    waits.report(state, "delete_all");
    againstPlain(state, "delete_all", waits, plainWaits);
    if (!allGone)
        state.SkipWithError("a workspace or the workspaces folder was left");
}

// A capture reviewed and saved, in a library of 10,000 workspaces with six applications of three
// windows each on the desktop: Ctrl+S in the main window, from which the wait is measured until the
// review sheet's frame that shows the captured applications' rows ("review_*"); then a new name
// typed into the sheet (untimed) and a click on "Save Workspace", from which the wait is measured
// until the frame of the main window whose grid shows the new workspace's card ("save_*", the
// benchmark's time).
void BM_CaptureReviewSave(benchmark::State& state)
{
    ChangingLibrary lib(
        ShellLibrary::Options { .count = static_cast<int>(state.range(0)), .asTheProgram = true, .applications = 6 });
    const auto sheet = [] { return topLevel(QStringLiteral("reviewSheet")); };
    Waits review;
    Waits save;
    static int saves = 0;
    const auto once = [&]() -> const char* {
        lib.window->requestActivate();
        spin(50ms);
        profiling(true);
        Clocks start = Clocks::now();
        // Through the platform's path, so that the window's shortcuts see it.
        QTest::keyClick(lib.window, Qt::Key_S, Qt::ControlModifier);
        // The sheet is shown once the capture is in and its content made: its window comes then.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!sheet() && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        Clocks at;
        const bool reviewed = frameShowing(
            sheet(),
            [&] {
                QQuickWindow* window = sheet();
                auto* list = shownItem(window, QStringLiteral("reviewList"));
                return list && list->property("count").toInt() > 0 && shownItem(window, QStringLiteral("reviewSave"));
            },
            &at, 10s, Frames::awaited);
        profiling(false);
        if (!reviewed)
            return "the review sheet did not show the capture";
        review.add(state, at - start);

        QQuickWindow* window = sheet();
        auto* field = shownItem(window, QStringLiteral("reviewName"));
        auto* button = shownItem(window, QStringLiteral("reviewSave"));
        if (!field || !button)
            return "no name field or save button";
        const QString name = QStringLiteral("Reviewed %1").arg(++saves);
        window->requestActivate();
        const auto focusBy = std::chrono::steady_clock::now() + 2s;
        while (QGuiApplication::focusWindow() != window && std::chrono::steady_clock::now() < focusBy)
            spin(10ms);
        field->forceActiveFocus();
        key(*window, Qt::Key_A, Qt::ControlModifier);
        key(*window, 0, Qt::NoModifier, name);
        if (field->property("text").toString() != name)
            return "the new name was not typed into the review's name field";
        frameShowing(window);
        spin(300ms);
        profiling(true);
        start = Clocks::now();
        click(button);
        const bool saved = frameShowing(
            lib.window, [&] { return showsCardNamed(lib.library, name); }, &at, 10s, Frames::awaited);
        profiling(false);
        if (!saved)
            return "the saved workspace's card was not shown";
        save.add(state, at - start);
        lib.settle();
        spin(300ms);
        return nullptr;
    };
    // The yardstick, after each capture: Ctrl+S in the plain window, whose handler lists the
    // running applications and their windows' titles through the platform (as a capture reads
    // them) and shows a plain sheet (made ahead, of the review sheet's size) with a row for each,
    // until its frame that shows them; then a name typed (untimed) and a click on its "Save
    // Workspace", which writes the file the program has just saved, durably, into the plain
    // folder and puts a card first in the plain grid, until the frame that shows it.
    PlainLibrary plain(lib);
    std::unique_ptr<QQuickWindow> plainSheet(
        bench::makePlainWindow(lib.engine, QStringLiteral("review"), plain.requests));
    if (!plainSheet) {
        state.SkipWithError("the plain sheet did not load");
        return;
    }
    std::string savedBytes;
    bool written = true;
    plain.requests.on(QStringLiteral("capture"), [&](const QVariant&) {
        platform::Platform& desktop = platform::current();
        platform::AccessibilityAPI& ax = desktop.accessibility();
        QStringList rows;
        for (const auto& running : desktop.applications().runningApplications()) {
            const auto application = ax.createApplication(running.processIdentifier);
            const auto list = ax.copyAttributeValue(application, "AXWindows");
            const auto* windows = list.as<std::vector<platform::AXUIElement>>();
            if (!windows || windows->empty())
                continue;
            for (const auto element : *windows)
                benchmark::DoNotOptimize(ax.copyAttributeValue(element, "AXTitle"));
            rows << QStringLiteral("%1 (%2 windows)")
                        .arg(QString::fromStdString(running.localizedName.value_or("")))
                        .arg(windows->size());
        }
        plainSheet->setProperty("rows", rows);
        plainSheet->show();
    });
    plain.requests.on(QStringLiteral("save"), [&](const QVariant& name) {
        written = plain.addFile(name.toString(), savedBytes);
        plainSheet->hide();
    });
    Waits plainReview = Waits::yardstick();
    Waits plainSave = Waits::yardstick();
    bool sized = false;
    const auto plainOnce = [&]() -> const char* {
        // The file the program has just written: the newest in its folder.
        std::filesystem::path newest;
        std::filesystem::file_time_type newestTime;
        for (const auto& entry : std::filesystem::directory_iterator(lib.data / "workspaces")) {
            if (entry.path().extension() == ".json" && (newest.empty() || entry.last_write_time() > newestTime)) {
                newest = entry.path();
                newestTime = entry.last_write_time();
            }
        }
        std::ifstream in(newest, std::ios::binary);
        savedBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!sized) {
            if (QQuickWindow* real = sheet())
                plainSheet->resize(real->size());
            sized = true;
        }
        plain.show();
        Clocks start;
        Clocks at;
        const bool reviewed = frameShowing(
            plainSheet.get(),
            [&] {
                auto* list = shownItem(plainSheet.get(), QStringLiteral("plainReviewList"));
                return list && list->property("count").toInt() > 0
                    && shownItem(plainSheet.get(), QStringLiteral("plainReviewSave"));
            },
            &at, 10s, Frames::awaited,
            [&] {
                start = Clocks::now();
                QTest::keyClick(plain.window.get(), Qt::Key_S, Qt::ControlModifier);
            });
        if (!reviewed)
            return "the plain sheet did not show the rows";
        plainReview.add(state, at - start);

        auto* field = shownItem(plainSheet.get(), QStringLiteral("plainReviewName"));
        auto* button = shownItem(plainSheet.get(), QStringLiteral("plainReviewSave"));
        if (!field || !button)
            return "no plain name field or save button";
        const QString name = QStringLiteral("Plain reviewed %1").arg(saves);
        PlainLibrary::bringForward(plainSheet.get());
        field->forceActiveFocus();
        key(*plainSheet, Qt::Key_A, Qt::ControlModifier);
        key(*plainSheet, 0, Qt::NoModifier, name);
        if (field->property("text").toString() != name)
            return "the new name was not typed into the plain sheet's name field";
        frameShowing(plainSheet.get());
        spin(300ms);
        start = Clocks::now();
        click(button);
        const bool saved = frameShowing(
            plain.window.get(), [&] { return plain.showsNamed(name); }, &at, 10s, Frames::awaited);
        if (!saved || !written)
            return "the plain grid did not show the saved card";
        plainSave.add(state, at - start);
        spin(300ms);
        plain.hide();
        return nullptr;
    };
    if (!eachWait(state, [&]() -> const char* {
            if (const char* error = once())
                return error;
            return plainOnce();
        }))
        return;
    review.report(state, "review");
    save.report(state, "save");
    againstPlain(state, "review", review, plainReview);
    againstPlain(state, "save", save, plainSave);
}

// Chooses `file` in the file dialog named `dialog` (run modally) once it is shown and has read its
// folder, and presses Open: the wait begins then (`start`). A dialog that has not yet listed the
// file takes no choice: it is tried again every 20 ms, after a second with the file typed into its
// name field, for five seconds, then rejected. `profiled`:
// the profiler records from there (see profiling()).
struct FileChoice {
    Clocks start;
    bool seen = false; // the dialog was shown
    bool chosen = false;
    int attempts = 0;
    QTimer poll;

    FileChoice(const QString& dialogName, const std::filesystem::path& file, bool profiled = true)
    {
        const QString path = QString::fromStdString(file.string());
        QObject::connect(&poll, &QTimer::timeout, &poll, [this, dialogName, path, profiled] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                if (!dialog || !dialog->isVisible() || dialog->objectName() != dialogName)
                    continue;
                seen = true;
                dialog->selectFile(path);
                // A dialog whose listing has not caught up after a second takes the file's name
                // typed into its name field, as a person would type it.
                auto* typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (dialog->selectedFiles().value(0) != path && attempts >= 50 && typed)
                    typed->setText(path);
                if (dialog->selectedFiles().value(0) != path) {
                    if (++attempts == 250)
                        dialog->reject();
                    return;
                }
                poll.stop();
                if (profiled)
                    profiling(true);
                start = Clocks::now();
                chosen = true;
                static_cast<QDialog*>(dialog)->accept(); // Open pressed
                return;
            }
        });
        poll.start(20);
    }
    FileChoice(const FileChoice&) = delete;
    FileChoice& operator=(const FileChoice&) = delete;
};

// A workspace file imported at 10,000 workspaces: "Import Workspace…" (Ctrl+I) opens the file
// dialog (untimed), a file is chosen in it and Open pressed, from which the wait is measured until
// the frame of the main window whose grid shows the imported workspace's card. Each import is
// another file, a workspace named after it.
void BM_ImportToCard(benchmark::State& state)
{
    ChangingLibrary lib(static_cast<int>(state.range(0)));
    const std::filesystem::path files = lib.data / "to-import";
    std::filesystem::create_directories(files);
    // The files, written before the first dialog lists their folder (a dialog's listing of a
    // folder it has read before does not show a file written since at once).
    constexpr int fileCount = 40;
    for (int number = 1; number <= fileCount; ++number) {
        Workspace workspace = bench::libraryWorkspace(900000 + number);
        workspace.name = "Imported file " + std::to_string(number);
        // Named so that no name begins another: with "workspace-1.json" in the folder, the dialog
        // took no choice of "workspace-10.json".
        std::ofstream(files / QStringLiteral("workspace-%1.json").arg(number, 3, 10, QLatin1Char('0')).toStdString())
            << WorkspaceFile::encode(workspace);
    }
    int imports = 0;
    Waits waits;
    const auto once = [&]() -> bool {
        const int number = ++imports;
        if (number > fileCount)
            return false;
        const std::filesystem::path file
            = files / QStringLiteral("workspace-%1.json").arg(number, 3, 10, QLatin1Char('0')).toStdString();
        const QString name = QStringLiteral("Imported file %1").arg(number);

        // The dialog is the program's own (a QFileDialog, run modally by the import).
        FileChoice choice(QStringLiteral("importDialog"), file);
        // "Import Workspace…" by its keys (the footer's button can lie under the last import's
        // toast).
        // The keys go to the window with the focus: one that went elsewhere, while the window
        // manager still moved the focus, opened nothing and is sent again (untimed).
        const auto importKeys = [&] {
            for (int tries = 0; tries < 3 && !choice.seen; ++tries) {
                lib.window->requestActivate();
                const auto focusBy = std::chrono::steady_clock::now() + 2s;
                while (QGuiApplication::focusWindow() != lib.window && std::chrono::steady_clock::now() < focusBy)
                    spin(10ms);
                QTest::keyClick(lib.window, Qt::Key_I, Qt::ControlModifier);
            }
        };
        // The frames are followed from before the keys: the test's key events run the event loop
        // after each key, where the frame that shows the card can already come.
        Clocks at;
        const bool shown
            = frameShowing(
                  lib.window, [&] { return showsCardNamed(lib.library, name); }, &at, 10s, Frames::awaited, importKeys)
            && choice.chosen;
        profiling(false);
        if (!shown) {
            std::cerr << "import " << number
                      << (choice.chosen ? ": the file was chosen" : ": the file was never chosen") << '\n';
            return false;
        }
        waits.add(state, at - choice.start);
        lib.settle();
        spin(300ms);
        return true;
    };
    // The yardstick, after each import: Ctrl+I in the plain window opens a file dialog of the
    // program's kind on the files' folder; the same file is chosen and Open pressed, from which
    // the wait is measured: the file read and parsed, written durably into the plain folder and
    // its card put first in the plain grid, until the frame that shows it.
    std::optional<PlainLibrary> plainOpt;
    std::filesystem::path plainFile;
    bool imported = true;
    std::optional<FileChoice> plainChoice;
    const auto onImport = [&](const QVariant&) {
        QFileDialog dialog(nullptr, QStringLiteral("Import Workspace"), QString::fromStdString(files.string()),
            QStringLiteral("JSON files (*.json)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setObjectName(QStringLiteral("plainImportDialog"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        QFile chosen(dialog.selectedFiles().constFirst());
        const QByteArray bytes = chosen.open(QIODevice::ReadOnly) ? chosen.readAll() : QByteArray();
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        imported = document.isObject()
            && plainOpt->addFile(document.object().value(QStringLiteral("name")).toString(),
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    };
    Waits plainWaits = Waits::yardstick();
    const auto plainOnce = [&]() -> bool {
        if (!plainOpt) {
            plainOpt.emplace(lib);
            plainOpt->requests.on(QStringLiteral("import"), onImport);
        }
        PlainLibrary& plain = *plainOpt;
        const QString name = QStringLiteral("Imported file %1").arg(imports);
        plainChoice.emplace(QStringLiteral("plainImportDialog"), plainFile, false);
        const auto importKeys = [&] {
            for (int tries = 0; tries < 3 && !plainChoice->seen; ++tries) {
                plain.show();
                QTest::keyClick(plain.window.get(), Qt::Key_I, Qt::ControlModifier);
            }
        };
        Clocks at;
        const bool shown
            = frameShowing(
                  plain.window.get(), [&] { return plain.showsNamed(name); }, &at, 10s, Frames::awaited, importKeys)
            && plainChoice->chosen;
        if (!shown || !imported) {
            std::cerr << "plain import " << imports
                      << (!plainChoice->chosen ? ": the file was never chosen"
                                 : !imported   ? ": the file was not written"
                                               : ": the file was chosen")
                      << '\n';
            return false;
        }
        plainWaits.add(state, at - plainChoice->start);
        spin(300ms);
        plain.hide();
        return true;
    };
    if (!eachWait(state, [&]() -> const char* {
            if (!once())
                return "the imported workspace's card was not shown";
            plainFile = files / QStringLiteral("workspace-%1.json").arg(imports, 3, 10, QLatin1Char('0')).toStdString();
            return plainOnce() ? nullptr : "the plain grid did not show the imported card";
        }))
        return;
    waits.report(state, "import");
    againstPlain(state, "import", waits, plainWaits);
}

// The tray's window (the menu-bar window): from the tray icon's click (`Shell::toggleMenuBarWindow`,
// what the click calls) to the window's first frame that shows its view with the shelf of
// workspaces; closed again by a second click between openings. Each opening shows a fresh window:
// the shell makes the next one, hidden, a moment after the last closed, so the 300 ms between
// openings times the one made ahead; a click sooner after a close makes it at the click, as the
// record says. Without a compositor, as under Xvfb and openbox: opaque and square.
void BM_TrayWindowOpen(benchmark::State& state)
{
    ShellLibrary lib(static_cast<int>(state.range(0)));
    lib.shell->setCompositingCheck([] { return false; });
    const QRect icon(1400, 0, 24, 24);
    auto* list = lib.model->workspaces();
    // While the window is closed, a workspace in the middle of the list is saved again and comes
    // to its top (untimed), so that each opening's shelf begins with another workspace.
    int saves = 0;
    const auto saveAgain = [&] {
        ++saves;
        list->put(list->at(list->count() / 2).edited([&](Workspace& w) {
            w.updatedAt = Timestamp::fromUnixSeconds(1'900'000'000 + saves);
        }));
        spin(10ms);
        return list->at(0);
    };
    // The shelf's first row, showing `name`.
    const auto firstRowShows = [](QQuickWindow* window, const QString& row, const QString& field, const char* property,
                                   const QString& name) {
        QQuickItem* first = shownItem(window, row);
        auto* text = !first || field.isEmpty() ? first : first->findChild<QQuickItem*>(field);
        return text && text->property(property).toString() == name;
    };
    Waits waits;
    QRect realGeometry;
    bool placed = false;
    const auto once = [&]() -> bool {
        const QString name = saveAgain().name();
        profiling(true);
        const Clocks start = Clocks::now();
        lib.shell->toggleMenuBarWindow(icon);
        Clocks at;
        const bool shown = frameShowing(
            lib.shell->menuBarWindow(),
            [&] {
                QQuickWindow* window = lib.shell->menuBarWindow();
                return shownItem(window, QStringLiteral("menuBarView"))
                    && firstRowShows(
                        window, QStringLiteral("shelfRow0"), QStringLiteral("shelfRowButton"), "text", name);
            },
            &at, 5s, Frames::awaited);
        profiling(false);
        if (!shown)
            return false;
        waits.add(state, at - start);
        if (!placed)
            realGeometry = lib.shell->menuBarWindow()->geometry();
        lib.shell->toggleMenuBarWindow(icon);
        spin(300ms);
        return true;
    };

    // The yardstick, after each opening: a plain frameless window (made ahead, at the tray
    // window's place and size) with a shelf over as many workspaces, shown from the same call's
    // place, until its frame that shows the shelf's first row with the workspace saved again.
    bench::PlainRequests requests;
    std::vector<bench::PlainCards::Card> all;
    const auto plainCard = [](const app::WorkspaceRef& workspace) {
        const Timestamp saved = workspace.get().updatedAt;
        return bench::PlainCards::Card { workspace.id(), workspace.name(),
            QDateTime::fromMSecsSinceEpoch(saved.unixMicroseconds() / 1000).toString(QStringLiteral("d MMM yyyy")),
            saved.unixMicroseconds(), saved.unixMicroseconds() };
    };
    for (int row = 0; row < list->count(); ++row)
        all.push_back(plainCard(list->at(row)));
    bench::PlainCards shelf(std::move(all));
    std::unique_ptr<QQuickWindow> plainTray(
        bench::makePlainWindow(lib.engine, QStringLiteral("tray"), requests, &shelf));
    if (!plainTray) {
        state.SkipWithError("the plain tray window did not load");
        return;
    }
    Waits plainWaits = Waits::yardstick();
    const auto plainOnce = [&]() -> bool {
        if (!placed) {
            plainTray->setGeometry(realGeometry);
            placed = true;
        }
        const app::WorkspaceRef top = saveAgain();
        shelf.remove(top.id());
        shelf.insertFirst(plainCard(top));
        Clocks start;
        Clocks at;
        const bool shown = frameShowing(
            plainTray.get(),
            [&] {
                return firstRowShows(plainTray.get(), QStringLiteral("plainShelfRow0"), QString(), "name", top.name());
            },
            &at, 5s, Frames::awaited,
            [&] {
                start = Clocks::now();
                plainTray->show();
            });
        if (!shown)
            return false;
        plainWaits.add(state, at - start);
        plainTray->hide();
        spin(300ms);
        return true;
    };
    if (!eachWait(state, [&]() -> const char* {
            if (!once())
                return "the tray's window did not show its shelf";
            return plainOnce() ? nullptr : "the plain tray window did not show its shelf";
        }))
        return;
    waits.report(state, "tray");
    againstPlain(state, "tray", waits, plainWaits);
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
BENCHMARK(BM_SortOrderChange)
    ->Arg(kavelo::bench::fixedSize(10000, 100))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(20));
BENCHMARK(BM_DeleteFromGrid)
    ->Arg(kavelo::bench::fixedSize(10000, 100))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(20));
BENCHMARK(BM_DeleteEverything)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(6))
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (const int linked : { 0, 1 }) {
            b->Args({ kavelo::bench::fixedSize(1000, 100), linked });
            if (!kavelo::bench::smoke())
                b->Args({ 10000, linked });
        }
    });
BENCHMARK(BM_CaptureReviewSave)
    ->Arg(kavelo::bench::fixedSize(10000, 100))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(15));
BENCHMARK(BM_ImportToCard)
    ->Arg(kavelo::bench::fixedSize(10000, 100))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(15));
BENCHMARK(BM_TrayWindowOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(15))
    ->Apply(kavelo::bench::sizes<10, 10000>);
BENCHMARK(BM_RestorePanelOpen)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(15))
    ->Apply(kavelo::bench::sizes<10, 10000>);

int main(int argc, char** argv)
{
    // The views allocate as they do in the program.
    if (!bench::runWithProgramAllocator(argv))
        return 127;
    // A person sees these windows on X11, where the program runs: under tests/support/x11-session
    // (QT_QPA_PLATFORM=xcb) they are shown there, with the window system's frames and flushes.
    // Offscreen otherwise (the smoke run), said in the output's context.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    benchmark::AddCustomContext("platform", QGuiApplication::platformName().toStdString());
    if (QGuiApplication::platformName() != QLatin1String("xcb") && !kavelo::bench::smoke())
        std::cerr << "offscreen: not the windows a person waits for (run under tests/support/x11-session --wm)\n";
    return kavelo::bench::runBenchmarks(argc, argv);
}
