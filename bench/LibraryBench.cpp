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
#include "app/ViewHooks.h"
#include "async/VirtualExecutor.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/sim/system/SimSystemServices.h"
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

Workspace makeWorkspace(int number)
{
    struct App {
        const char* bundle;
        const char* name;
        int windows;
    };
    const App apps[] = { { "com.google.Chrome", "Google Chrome", 4 }, { "com.apple.finder", "Finder", 3 },
        { "com.apple.Terminal", "Terminal", 2 }, { "com.microsoft.VSCode", "Code", 3 }, { "com.apple.mail", "Mail", 1 },
        { "com.apple.Notes", "Notes", 1 }, { "com.figma.Desktop", "Figma", 2 }, { "com.apple.Preview", "Preview", 1 } };
    const DisplaySnapshot display("Main", Rect(0, 0, 1728, 1117), Rect(0, 38, 1728, 1079), 2, true);
    std::vector<ApplicationSnapshot> applications;
    for (const auto& app : apps) {
        std::vector<WindowSnapshot> windows;
        for (int i = 0; i < app.windows; ++i) {
            const Rect frame(40.0 * i + number % 300, 30.0 * i + 40, 900, 700);
            windows.emplace_back(std::string(app.name) + " window " + std::to_string(i), "AXStandardWindow",
                std::nullopt, frame, display.id, std::nullopt, Rect(0, 0, 0.5, 0.6), false, false, true, i);
        }
        applications.emplace_back(app.bundle, app.name, std::nullopt, std::move(windows), std::nullopt);
    }
    Workspace workspace(Uuid::random(), "Project " + std::to_string(number), "square.stack.3d.up", "teal",
        WorkspaceSnapshot(
            Timestamp::fromUnixSeconds(1'740'000'000 + number), { display }, {}, std::move(applications)));
    workspace.updatedAt = Timestamp::fromUnixSeconds(1'740'000'000 + number * 60);
    if (number % 3 == 0)
        workspace.lastRestoredAt = Timestamp::fromUnixSeconds(1'760'000'000 - number * 17);
    return workspace;
}

class NoViews final : public app::ViewHooks {
public:
    bool openMainWindow() override { return true; }
    void showRestorePanel(app::RestoreRun&) override { }
    void closePanel(std::string_view) override { }
    void toggleSwitcher() override { }
    void applyAppearance(app::Appearance) override { }
    void setActivationPolicy(app::ActivationPolicy) override { }
    std::optional<std::filesystem::path> chooseSaveLocation(const std::string&) override { return std::nullopt; }
    std::optional<std::filesystem::path> chooseOpenLocation() override { return std::nullopt; }
};

// A data folder with `count` workspaces, removed at exit, and the model over it.
struct Library {
    std::filesystem::path data;
    async::VirtualExecutor executor;
    sim::SimSystemServices system;
    NoViews views;
    std::unique_ptr<app::AppModel> model;

    explicit Library(int count)
        : data(std::filesystem::temp_directory_path() / ("kavelo-library-bench-" + Uuid::random().toLowerString()))
    {
        const WorkspaceStore store(data / "workspaces");
        for (int i = 0; i < count; ++i)
            store.save(makeWorkspace(i));
        model = std::make_unique<app::AppModel>(executor, system.services(), data, views);
        executor.runFor(std::chrono::milliseconds(100));
        if (model->workspaces()->count() != count)
            std::abort();
    }
    ~Library()
    {
        model.reset();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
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
