// The library window with 1,000 and 10,000 workspaces.
//
// BM_Keystroke*/<workspaces>: one keystroke in the search field without the view, that is, the
// filter of the library's results (each order keeps its sorted index) over workspaces of eight
// applications each, for each order, through the list model the grid reads, and the rows it
// changes.
//
// BM_KeystrokeInView/<workspaces>: what a person waits for when typing in the search field of the
// real library view (offscreen, software rendering): from the key, delivered to the window, to the
// frame that shows its results, with keys whose results change (narrowing, widening, and a result
// set that changes wholly). Real time per key; the process's CPU time beside it as counters.
// Targets: 8 ms at 1,000 workspaces, 16 ms at 10,000, and the 90th percentile of each kind of key
// within 16 ms at both. Each "<name>_p90", "<name>_min" and "<name>_max" counter gives the spread
// of "<name>". Beside it, alternately, the same keys in a plain window of its kind
// (support/PlainViews.h: a search field whose edit filters as many cards by name and resets a
// plain grid placed and sized as the view's, shown in the view's window in its place) to its next
// frame: "keystroke_plain_ms", and the
// view's median and 90th percentile as multiples of it ("keystroke_to_plain", "_p90").
//
// BM_KeystrokeInViewSameResults/<workspaces>: the same view with queries that every workspace
// matches, so the grid keeps its cards: the filter, the field and the frame alone. CPU time.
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
// the second (target: 1.5 or less — the grid builds only the cards in view). The first opening of
// each in the process is apart ("first_opening_10_ms", "first_opening_1000_ms").

#include "app/AppModel.h"
#include "async/VirtualExecutor.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/sim/system/SimSystemServices.h"
#include "support/BenchMain.h"
#include "support/BenchWorkspaces.h"
#include "support/ModelLibrary.h"
#include "support/PlainViews.h"
#include "support/ProgramAllocator.h"
#include "support/Spread.h"
#include "ui/QmlModules.h"
#include "ui/library/LibraryResultsModel.h"

#include <thread>

#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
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
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Made with the modules' libraries: the modules this file imports besides the harness's, kept
// linked in (see ui::keepQmlModule).
void qml_register_types_Kavelo_Library();
void qml_register_types_Kavelo_Review();
void qml_register_types_Kavelo_Settings();

namespace {
const bool modulesKept = [] {
    kavelo::ui::keepQmlModule(&qml_register_types_Kavelo_Library);
    kavelo::ui::keepQmlModule(&qml_register_types_Kavelo_Review);
    kavelo::ui::keepQmlModule(&qml_register_types_Kavelo_Settings);
    return true;
}();
} // namespace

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

// Under `valgrind --tool=callgrind --collect-atstart=no` (with KAVELO_OWN_GLIBC_TUNABLES set, so
// that the benchmark does not start itself again), callgrind counts the timed keys alone, from the
// key to its frame, on the main thread, and writes each key's counts apart, named by its kind
// (`counted("narrowing")`). Nothing without it. The toggle is the main thread's alone: a card's
// picture drawn for the first time is drawn on a thread of the pool (`SnapshotPicture`), which
// these counts leave out; add `--toggle-collect='kavelo::ui::SnapshotThumbnail::drawWhole*'` to
// count the drawings too, each in the dump of the key it was drawn for (the first frame's in the
// first key's).
void counting()
{
#if __has_include(<valgrind/callgrind.h>)
    CALLGRIND_TOGGLE_COLLECT;
#endif
}
void counted([[maybe_unused]] const char* kind)
{
    counting();
#if __has_include(<valgrind/callgrind.h>)
    CALLGRIND_DUMP_STATS_AT(kind);
#endif
}

// The real library view over `lib` in an offscreen window of 1,000 × 700, shown and drawn once.
struct ViewFixture {
    QQmlEngine engine;
    QQmlComponent component { &engine };
    QQuickWindow window;
    std::unique_ptr<QObject> object;
    QQuickItem* item = nullptr;
    ui::LibraryResultsModel* results = nullptr;

    explicit ViewFixture(Library& lib)
    {
        ui::prepareEngine(engine, nullptr);
        component.setData("import Kavelo.Library\nLibraryView {}\n", QUrl(QStringLiteral("bench.qml")));
        window.resize(1000, 700);
        object.reset(component.createWithInitialProperties(
            { { QStringLiteral("model"), QVariant::fromValue(lib.model.get()) } }, engine.rootContext()));
        item = qobject_cast<QQuickItem*>(object.get());
        results = item ? item->property("results").value<ui::LibraryResultsModel*>() : nullptr;
        if (!results)
            return;
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(1000, 700));
        window.show();
        window.requestActivate();
        nextFrame();
    }
    QString error() const { return results ? QString() : component.errorString(); }

    // Waits for the next frame (the window is asked for one, in case nothing changed what it shows).
    void nextFrame()
    {
        QEventLoop loop;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        window.update();
        loop.exec();
    }

    // A key pressed and released, delivered to the window as the platform delivers a person's key.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QGuiApplication::sendEvent(&window, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QGuiApplication::sendEvent(&window, &up);
    }
    void type(const QString& text)
    {
        for (const QChar c : text)
            key(c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
};

// The yardstick of typing (support/PlainViews.h): the main window's kind as a plain item in the
// view's window, over the view while it is measured (the view hidden meanwhile, and the other way
// round), its grid where the view's grid is with cells as large, over the library's workspaces in
// the view's order, on the view's engine; its search field's edits filter the cards by name.
struct PlainTyping {
    ViewFixture& view;
    bench::PlainRequests requests;
    std::unique_ptr<bench::PlainCards> cards;
    std::unique_ptr<QQuickItem> item;
    QQuickItem* field = nullptr;

    PlainTyping(ViewFixture& fixture, Library& lib)
        : view(fixture)
    {
        auto* list = lib.model->workspaces();
        std::vector<bench::PlainCards::Card> all;
        for (int row = 0; row < list->count(); ++row) {
            const app::WorkspaceRef workspace = list->at(row);
            const Timestamp saved = workspace.get().updatedAt;
            all.push_back({ workspace.id(), workspace.name(),
                QDateTime::fromMSecsSinceEpoch(saved.unixMicroseconds() / 1000).toString(QStringLiteral("d MMM yyyy")),
                workspace.get().lastRestoredAt.value_or(saved).unixMicroseconds(), saved.unixMicroseconds() });
        }
        cards = std::make_unique<bench::PlainCards>(std::move(all));
        cards->sort(view.results->order());
        requests.on(QStringLiteral("query"), [this](const QVariant& query) { cards->setQuery(query.toString()); });
        item.reset(bench::makePlainLibraryItem(view.engine, requests, *cards));
        auto* grid = view.item->findChild<QQuickItem*>(QStringLiteral("workspaceGrid"));
        if (!item || !grid)
            return;
        const QPointF at = grid->mapToScene(QPointF(0, 0));
        item->setProperty("gridX", at.x());
        item->setProperty("gridY", at.y());
        item->setProperty("gridWidth", grid->width());
        item->setProperty("gridHeight", grid->height());
        item->setProperty("cellWidth", grid->property("cellWidth"));
        item->setProperty("cellHeight", grid->property("cellHeight"));
        item->setSize(view.item->size());
        item->setParentItem(view.window.contentItem());
        item->setVisible(false);
        field = findField();
        if (!field)
            return;
        show(true);
        for (const QChar c : QStringLiteral("Project 1"))
            view.key(c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }
    QQuickItem* findField() const
    {
        const auto find = [](const auto& self, QQuickItem* under) -> QQuickItem* {
            if (under->objectName() == QLatin1String("plainSearch"))
                return under;
            for (QQuickItem* child : under->childItems()) {
                if (QQuickItem* found = self(self, child))
                    return found;
            }
            return nullptr;
        };
        return find(find, item.get());
    }
    // The plain item shown with its field holding the keys' focus, or the view with `input`
    // holding them; drawn.
    void show(bool plain, QQuickItem* input = nullptr)
    {
        view.item->setVisible(!plain);
        item->setVisible(plain);
        (plain ? field : input)->forceActiveFocus();
        view.nextFrame();
    }
    // The key of the real view's last step, given to the plain field (the selection untimed), in
    // seconds from the key to the next frame; none without a frame.
    std::optional<double> key(bool backspace, bool overSelection, const QString& digit)
    {
        show(true);
        if (overSelection)
            view.key(Qt::Key_Left, Qt::ShiftModifier);
        QEventLoop loop;
        bool swapped = false;
        QObject::connect(&view.window, &QQuickWindow::frameSwapped, &loop, [&] {
            swapped = true;
            loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        const auto start = std::chrono::steady_clock::now();
        if (backspace)
            view.key(Qt::Key_Backspace);
        else
            view.key(Qt::Key_0 + digit.at(0).digitValue(), Qt::NoModifier, digit);
        view.window.update();
        loop.exec();
        if (!swapped)
            return std::nullopt;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

// Typing in the search field of the real view, keys whose results change: over a library where
// every workspace is "Project N", the field holds "Project d" and three keys follow, each timed
// from the key to the frame that shows its results: a digit that narrows ("Project 12"), the
// backspace that widens again ("Project 1"), and a digit typed over the selected last one that
// changes the results wholly ("Project 2"; the selection, Shift+Left, is not timed). Then the
// same from "Project 2", and so on through the nine digits and round again. No warm-up: the first
// round makes each card, and its picture, for the first time.
void BM_KeystrokeInView(benchmark::State& state)
{
    Library& lib = library(state.range(0));
    ViewFixture view(lib);
    if (!view.results) {
        state.SkipWithError(view.error().toStdString().c_str());
        return;
    }
    auto* input = view.item->findChild<QQuickItem*>(QStringLiteral("searchInput"));
    if (!input) {
        state.SkipWithError("no search field");
        return;
    }
    input->forceActiveFocus();
    view.type(QStringLiteral("Project 1"));
    view.nextFrame();
    if (view.results->query() != QLatin1String("Project 1")) {
        state.SkipWithError("the keys did not reach the search field");
        return;
    }
    // The yardstick, after each key: the same key in a plain window of the view's size (its grid
    // where the view's grid is, with cells as large) over as many cards in the view's order, whose
    // search field's edit filters the cards by name and resets the grid, to the next frame.
    PlainTyping plain(view, lib);
    if (!plain.field) {
        state.SkipWithError("the plain view did not load");
        return;
    }
    plain.show(false, input);
    std::vector<double> plainReal;
    std::vector<double> plainRows;
    enum Kind { narrowing, widening, changing };
    int digit = 1;
    int step = 0;
    std::vector<double> real[3];
    std::vector<double> cpu[3];
    std::vector<double> all;
    std::vector<double> allCpu;
    std::vector<double> rows;
    for (auto _ : state) {
        const Kind kind = static_cast<Kind>(step);
        const int next = digit % 9 + 1;
        if (kind == changing)
            view.key(Qt::Key_Left, Qt::ShiftModifier);
        const QString before = view.results->query();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        counting();
        switch (kind) {
        case narrowing:
            view.type(QString::number((digit + 1) % 10));
            break;
        case widening:
            view.key(Qt::Key_Backspace);
            break;
        case changing:
            view.type(QString::number(next));
            break;
        }
        view.nextFrame();
        counted(kind == narrowing ? "narrowing" : kind == widening ? "widening" : "changing");
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuElapsed = cpuSeconds() - cpuStart;
        state.SetIterationTime(elapsed);
        if (view.results->query() == before) {
            state.SkipWithError("a key did not change the query");
            return;
        }
        real[kind].push_back(elapsed * 1e3);
        cpu[kind].push_back(cpuElapsed * 1e3);
        all.push_back(elapsed * 1e3);
        allCpu.push_back(cpuElapsed * 1e3);
        rows.push_back(view.results->count());

        const QString expected = view.results->query();
        const auto plainElapsed = plain.key(kind == widening, kind == changing, expected.right(1));
        if (!plainElapsed || plain.field->property("text").toString() != expected) {
            state.SkipWithError("a key did not reach the plain search field");
            return;
        }
        plainReal.push_back(*plainElapsed * 1e3);
        plainRows.push_back(plain.cards->count());
        plain.show(false, input);

        if (kind == changing)
            digit = next;
        step = (step + 1) % 3;
    }
    spread(state, "keystroke_ms", all);
    spread(state, "keystroke_cpu_ms", allCpu);
    spread(state, "narrowing_ms", real[narrowing]);
    spread(state, "widening_ms", real[widening]);
    spread(state, "changing_ms", real[changing]);
    spread(state, "narrowing_cpu_ms", cpu[narrowing]);
    spread(state, "widening_cpu_ms", cpu[widening]);
    spread(state, "changing_cpu_ms", cpu[changing]);
    spread(state, "results", rows);
    spread(state, "keystroke_plain_ms", plainReal);
    spread(state, "plain_results", plainRows);
    if (!all.empty() && !plainReal.empty()) {
        std::vector<double> sorted = all;
        std::vector<double> plainSorted = plainReal;
        std::sort(sorted.begin(), sorted.end());
        std::sort(plainSorted.begin(), plainSorted.end());
        const auto p90 = [](const std::vector<double>& times) {
            return times[static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(times.size()))) - 1];
        };
        state.counters["keystroke_to_plain"] = sorted[sorted.size() / 2] / plainSorted[plainSorted.size() / 2];
        state.counters["keystroke_to_plain_p90"] = p90(sorted) / p90(plainSorted);
    }
}

// The same view and measure with keys that leave the results as they were: every workspace
// matches every query ("Pro", "Proj", "Proje", "Projec" over "Project N"), so the grid keeps its
// cards; what is left is the filter, the field and the frame. One untimed round first.
void BM_KeystrokeInViewSameResults(benchmark::State& state)
{
    Library& lib = library(state.range(0));
    ViewFixture view(lib);
    if (!view.results) {
        state.SkipWithError(view.error().toStdString().c_str());
        return;
    }
    const QString queries[]
        = { QStringLiteral("Pro"), QStringLiteral("Proj"), QStringLiteral("Proje"), QStringLiteral("Projec") };
    for (const auto& query : queries) {
        view.results->setQuery(query);
        view.nextFrame();
    }
    std::vector<double> times;
    std::size_t i = 0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        view.results->setQuery(queries[i++ % 4]);
        view.nextFrame();
        const double elapsed = cpuSeconds() - start;
        state.SetIterationTime(elapsed);
        times.push_back(elapsed * 1e3);
    }
    spread(state, "keystroke_cpu_ms", times);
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
    // The first of each in the process (the component's types, the images, the fonts made), as a
    // person's first opening meets them, reported apart; the iterations after them are the ratio's.
    state.counters["first_opening_10_ms"] = firstFrame(engine, component, small()).count() * 1e3;
    state.counters["first_opening_1000_ms"] = firstFrame(engine, component, large()).count() * 1e3;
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

BENCHMARK(BM_KeystrokeRecent)->Unit(benchmark::kMicrosecond)->Apply(kavelo::bench::sizes<1000, 10000>);
BENCHMARK(BM_KeystrokeName)->Unit(benchmark::kMicrosecond)->Apply(kavelo::bench::sizes<1000, 10000>);
BENCHMARK(BM_KeystrokeSaved)->Unit(benchmark::kMicrosecond)->Apply(kavelo::bench::sizes<1000, 10000>);
BENCHMARK(BM_KeystrokeInView)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(54))
    ->Apply(kavelo::bench::sizes<1000, 10000>);
BENCHMARK(BM_KeystrokeInViewSameResults)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Apply(kavelo::bench::sizes<1000, 10000>);
BENCHMARK(BM_ChangeBehindTheBackWithResults)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Arg(kavelo::bench::fixedSize(10000, 1000))
    ->Iterations(kavelo::bench::iterations(30));
BENCHMARK(BM_RenameWithResults)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Arg(kavelo::bench::fixedSize(10000, 1000))
    ->Iterations(kavelo::bench::iterations(50));
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(kavelo::bench::iterations(10));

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
    QGuiApplication app(argc, argv);
    benchmark::AddCustomContext("platform", QGuiApplication::platformName().toStdString());
    if (QGuiApplication::platformName() != QLatin1String("xcb") && !kavelo::bench::smoke())
        std::cerr << "offscreen: not the windows a person waits for (run under tests/support/x11-session --wm)\n";
    return kavelo::bench::runBenchmarks(argc, argv);
}
