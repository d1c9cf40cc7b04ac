// The library window with 1,000 workspaces.
//
// BM_Keystroke*: one keystroke in the search field, that is, the filter and the sort of the
// library's results over 1,000 workspaces of eight applications each (target: under 2 ms, so that
// typing never drops a frame), for each order, through the list model the grid reads.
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

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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
    results.setSource(large().model->workspaces());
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

BENCHMARK(BM_KeystrokeRecent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeSaved)->Unit(benchmark::kMicrosecond);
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
