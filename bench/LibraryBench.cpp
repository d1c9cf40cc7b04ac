// The library window with 1,000 and 10,000 workspaces.
//
// BM_Keystroke*/<workspaces>: one keystroke in the search field without the view, that is, the
// filter of the library's results (each order keeps its sorted index) over workspaces of eight
// applications each, for each order, through the list model the grid reads, and the rows it
// changes.
//
// BM_KeystrokeInView/<workspaces>: one keystroke in the real library view (offscreen, software
// rendering), from the query to the frame that shows it: the filter, the grid's changed rows, the
// cards made for them, their pictures and the frame. CPU time of the process per keystroke
// (manual time); targets: 8 ms at 1,000 workspaces, 16 ms at 10,000. "keystroke_ms_min" and
// "keystroke_ms_max" give the spread.
//
// BM_ChangeBehindTheBackWithResults/10000 and BM_RenameWithResults/10000: the library's own
// changes with the library window's results model attached to the list (as the window has it,
// the "Recent" order, no query), in main-thread CPU time (manual time). A change behind the
// program's back: one workspace's file saved by another program, from the rescan its folder
// watcher starts to the results showing the new name (the scan, the list forms and the comparison
// with the rows run on the library's threads; the main thread applies the one row changed and the
// results follow). A rename: from the call (the unique name chosen, the write queued) to its
// return, plus applying its outcome (the row and the results) once the write has ended. Targets:
// 5 ms or less (the change's median, the rename's 90th percentile); "main_ms_p50", "main_ms_p90"
// and "main_ms_max" give the spread.
//
// BM_FirstFrame: the time from creating the library view to its first frame, for a library of
// 1,000 workspaces and one of 10, in turn in the same run; "first_frame_ratio" is the first over
// the second (target: 1.5 or less — the grid builds only the cards in view). Runs offscreen.

#include "app/AppModel.h"
#include "async/VirtualExecutor.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/sim/system/SimSystemServices.h"
#include "support/BenchWorkspaces.h"
#include "support/ModelLibrary.h"
#include "ui/QmlModules.h"
#include "ui/library/LibraryResultsModel.h"

#include <thread>

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(Kavelo_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_ReviewPlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_SettingsPlugin)

using namespace kavelo;

namespace {

// A library of `count` workspaces, removed at exit, and the model over it, once it has read them.
struct Library : bench::ModelLibrary {
    explicit Library(int count)
        : ModelLibrary("kavelo-library-bench", count, bench::libraryWorkspace)
    {
        executor.runFor(std::chrono::milliseconds(100));
        if (model->workspaces()->count() != count)
            std::abort();
    }
};

Library& large()
{
    static Library instance(1000);
    return instance;
}

Library& huge()
{
    static Library instance(10000);
    return instance;
}

Library& library(std::int64_t count)
{
    return count >= 10000 ? huge() : large();
}

Library& small()
{
    static Library instance(10);
    return instance;
}

// One keystroke: the query grows by one letter (and shrinks back), the results are filtered and
// sorted again.
void keystroke(benchmark::State& state, int order)
{
    ui::LibraryResultsModel results;
    results.setSource(library(state.range(0)).model->workspaces());
    results.setOrder(order);
    const QString queries[]
        = { QStringLiteral("Pro"), QStringLiteral("Proj"), QStringLiteral("fig"), QStringLiteral("figm") };
    std::size_t i = 0;
    for (auto _ : state) {
        results.setQuery(queries[i++ % 4]);
        benchmark::DoNotOptimize(results.count());
    }
}

void BM_KeystrokeRecent(benchmark::State& state)
{
    keystroke(state, 0);
}
void BM_KeystrokeName(benchmark::State& state)
{
    keystroke(state, 1);
}
void BM_KeystrokeSaved(benchmark::State& state)
{
    keystroke(state, 2);
}

// The process's CPU time (the render loop's threads included).
double cpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void BM_KeystrokeInView(benchmark::State& state)
{
    Library& lib = library(state.range(0));
    QQmlEngine engine;
    ui::prepareEngine(engine, nullptr);
    QQmlComponent component(&engine);
    component.setData("import Kavelo.Library\nLibraryView {}\n", QUrl(QStringLiteral("bench.qml")));
    QQuickWindow window;
    window.resize(1000, 700);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        { { QStringLiteral("model"), QVariant::fromValue(lib.model.get()) } }, engine.rootContext()));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    auto* results = item ? item->property("results").value<ui::LibraryResultsModel*>() : nullptr;
    if (!results) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(1000, 700));
    // The next frame (the window is asked for one, in case the query changed nothing it shows).
    const auto nextFrame = [&window] {
        QEventLoop loop;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        window.update();
        loop.exec();
    };
    window.show();
    nextFrame();
    const QString queries[]
        = { QStringLiteral("Pro"), QStringLiteral("Proj"), QStringLiteral("fig"), QStringLiteral("figm") };
    // One round untimed: every query's cards and pictures made once, as a person's first pass does.
    for (const auto& query : queries) {
        results->setQuery(query);
        nextFrame();
    }
    std::vector<double> times;
    std::size_t i = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        results->setQuery(queries[i++ % 4]);
        nextFrame();
        const double elapsed = cpuSeconds() - start;
        state.SetIterationTime(elapsed);
        times.push_back(elapsed * 1e3);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["keystroke_ms"] = times[times.size() / 2];
        state.counters["keystroke_ms_min"] = times.front();
        state.counters["keystroke_ms_max"] = times.back();
    }
}

double threadCpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void reportSpread(benchmark::State& state, std::vector<double> times)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    const auto at = [&](double fraction) {
        return times[std::min(
            times.size() - 1, static_cast<std::size_t>(fraction * static_cast<double>(times.size())))];
    };
    state.counters["main_ms_p50"] = at(0.5);
    state.counters["main_ms_p90"] = at(0.9);
    state.counters["main_ms_max"] = times.back();
}

void BM_ChangeBehindTheBackWithResults(benchmark::State& state)
{
    Library& lib = library(state.range(0));
    auto& model = *lib.model;
    ui::LibraryResultsModel results;
    results.setSource(model.workspaces());
    // A file changed within the last second is always read again: let the files settle, then let
    // one rescan note them all.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto rescanUntil = [&](auto shown) {
        model.rescan();
        while (!shown())
            lib.executor.runFor(std::chrono::milliseconds(1));
        lib.executor.runFor(std::chrono::milliseconds(1));
    };
    rescanUntil([] { return true; });
    const WorkspaceStore store(lib.data / "workspaces");
    const auto middle = model.workspaces()->count() / 2;
    const QString id = model.workspaces()->at(middle).id();
    Workspace changed = model.wholeWorkspace(model.workspaces()->at(middle)).get();
    std::vector<double> times;
    static int i = 0; // each name new, across repetitions too
    for (auto _ : state) {
        changed.name = "Changed elsewhere " + std::to_string(i++);
        store.save(changed);
        const double start = threadCpuSeconds();
        // (The list's row, looked at cheaply; the results follow it in the same call.)
        rescanUntil([&] { return model.workspaces()->at(middle).get().name == changed.name; });
        const double spent = threadCpuSeconds() - start;
        const int row = results.rowOf(id);
        if (row < 0 || results.at(row).get().name != changed.name)
            state.SkipWithError("the results did not follow the change");
        state.SetIterationTime(spent);
        times.push_back(spent * 1e3);
    }
    if (model.workspaces()->count() != state.range(0) || results.count() != state.range(0))
        state.SkipWithError("the change did not keep the list");
    reportSpread(state, std::move(times));
}

void BM_RenameWithResults(benchmark::State& state)
{
    Library& lib = library(state.range(0));
    auto& model = *lib.model;
    ui::LibraryResultsModel results;
    results.setSource(model.workspaces());
    std::vector<double> times;
    static int i = 0; // each name new, across repetitions too
    for (auto _ : state) {
        const auto workspace = model.workspaces()->at(model.workspaces()->count() / 2);
        const QString name = QStringLiteral("Renamed %1").arg(i++);
        const double asked = threadCpuSeconds();
        model.rename(workspace, name);
        const double returned = threadCpuSeconds();
        // Meanwhile the main thread would run its event loop; the write runs on its own thread.
        model.waitForWrites();
        const double written = threadCpuSeconds();
        lib.executor.runReady(); // the outcome, posted by the write, applied
        const double applied = threadCpuSeconds();
        const int row = results.rowOf(workspace.id());
        if (model.writing() || row < 0 || results.at(row).get().name != name.toStdString())
            state.SkipWithError("the rename was not applied");
        const double spent = (returned - asked) + (applied - written);
        state.SetIterationTime(spent);
        times.push_back(spent * 1e3);
    }
    reportSpread(state, std::move(times));
}

// Creates the library view over `library` in a new window and waits for its first frame; gives
// the time that took.
std::chrono::duration<double> firstFrame(QQmlEngine& engine, QQmlComponent& component, Library& library)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    QQuickWindow window;
    window.resize(1000, 700);
    QObject* object = component.createWithInitialProperties(
        { { QStringLiteral("model"), QVariant::fromValue(library.model.get()) } }, engine.rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item)
        std::abort();
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(1000, 700));
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    window.show();
    loop.exec();
    const auto elapsed = Clock::now() - start;
    delete object;
    return elapsed;
}

void BM_FirstFrame(benchmark::State& state)
{
    QQmlEngine engine;
    ui::prepareEngine(engine, nullptr);
    QQmlComponent component(&engine);
    component.setData("import Kavelo.Library\nLibraryView {}\n", QUrl(QStringLiteral("bench.qml")));
    if (component.isError()) {
        state.SkipWithError(component.errorString().toStdString().c_str());
        return;
    }
    // Warm up both (the component's types, the images, the fonts).
    firstFrame(engine, component, small());
    firstFrame(engine, component, large());
    std::chrono::duration<double> smallTime {};
    std::chrono::duration<double> largeTime {};
    for (auto _ : state) {
        smallTime += firstFrame(engine, component, small());
        largeTime += firstFrame(engine, component, large());
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["first_frame_10_ms"] = smallTime.count() * 1e3 / iterations;
    state.counters["first_frame_1000_ms"] = largeTime.count() * 1e3 / iterations;
    state.counters["first_frame_ratio"] = largeTime.count() / smallTime.count();
}

} // namespace

BENCHMARK(BM_KeystrokeRecent)->Unit(benchmark::kMicrosecond)->Arg(1000)->Arg(10000);
BENCHMARK(BM_KeystrokeName)->Unit(benchmark::kMicrosecond)->Arg(1000)->Arg(10000);
BENCHMARK(BM_KeystrokeSaved)->Unit(benchmark::kMicrosecond)->Arg(1000)->Arg(10000);
BENCHMARK(BM_KeystrokeInView)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(1000)->Arg(10000);
BENCHMARK(BM_ChangeBehindTheBackWithResults)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Arg(10000)
    ->Iterations(30);
BENCHMARK(BM_RenameWithResults)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(10000)->Iterations(50);
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
