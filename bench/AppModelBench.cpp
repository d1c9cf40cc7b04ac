// The application model's reload of a library of 1,000 workspaces of about 30 windows each,
// beside the store's scan of the same folder. BM_ReloadToScan runs both in turn and reports the
// reload's time as a multiple of the scan ("reload_to_scan_ratio"; the target is 1.1 or less):
// what the model adds to the scan (shared records, the list the views read, the load issues)
// must stay small.
//
// BM_RenameAt10000: a rename through the model in a library of 10,000 workspaces, as the thread
// that calls it (the main thread in the program) spends it: the real time from the call to its
// return (the unique name chosen, the write queued), plus the real time of applying the result
// when the write has ended (the one row of the list updated). Target: 5 ms or less. The write
// itself (the stored record read, the save with its syncs) runs on the model's write queue;
// "on_disk_ms" is the real time from the call until the rename is on disk. The reported time is
// the main thread's mean; "main_p50_ms", "main_p90_ms" and "main_max_ms" give its spread.
//
// BM_ChangeBehindTheBackAt10000: in the same library, one workspace's file saved by another
// program, then the model's rescan (what its folder watcher starts once the change has settled)
// until the list shows it: the background scan (only the changed file read and decoded, the
// others' identities looked at) and the main thread's work applying it (the one row changed).
// Real time per change as the benchmark's time; the scan's CPU (the process's CPU time less the
// main thread's) and the main thread's CPU as counters with their lowest and highest iteration.

#include "app/AppModel.h"
#include "app/AppSettingsCodec.h"
#include "async/VirtualExecutor.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/sim/system/SimSystemServices.h"
#include "support/BenchMain.h"
#include "support/BenchWorkspaces.h"
#include "support/ModelLibrary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace kavelo;

namespace {

constexpr int workspaceCount = 1000;

// The library, made once per run and removed at exit, and the model over it.
struct Library : bench::ModelLibrary {
    Library()
        : ModelLibrary("kavelo-model-bench", workspaceCount,
            [random = std::mt19937(20250304)](int i) mutable { return bench::capturedWorkspace(i, random); })
    {
    }
};

Library& library()
{
    static Library instance;
    return instance;
}

void BM_StoreScan(benchmark::State& state)
{
    const WorkspaceStore store(library().data / "workspaces");
    for (auto _ : state) {
        auto result = store.scan();
        if (result.workspaces.size() != workspaceCount)
            state.SkipWithError("the scan did not read the folder");
        benchmark::DoNotOptimize(result);
    }
}

void BM_ModelReload(benchmark::State& state)
{
    auto& model = *library().model;
    for (auto _ : state) {
        model.reload();
        if (model.workspaces()->count() != workspaceCount)
            state.SkipWithError("the model did not list the folder");
    }
}

void BM_ReloadToScan(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    auto& lib = library();
    const WorkspaceStore store(lib.data / "workspaces");
    std::chrono::duration<double> scanTime {};
    std::chrono::duration<double> reloadTime {};
    for (auto _ : state) {
        const auto start = Clock::now();
        auto result = store.scan();
        benchmark::DoNotOptimize(result);
        result = {};
        const auto middle = Clock::now();
        lib.model->reload();
        const auto end = Clock::now();
        scanTime += middle - start;
        reloadTime += end - middle;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["scan_ms"] = scanTime.count() * 1e3 / iterations;
    state.counters["reload_ms"] = reloadTime.count() * 1e3 / iterations;
    state.counters["reload_to_scan_ratio"] = reloadTime.count() / scanTime.count();
}

// The large library's size (smaller in the smoke run).
const int largeCount = kavelo::bench::fixedSize(10000, 1000);

struct LargeLibrary : bench::ModelLibrary {
    LargeLibrary()
        : ModelLibrary("kavelo-rename-bench", largeCount, bench::libraryWorkspace)
    {
    }
    // The row of the workspace named `name`, or -1.
    int listed(const QString& name) const
    {
        const std::string wanted = name.toStdString();
        const auto& items = model->workspaces()->items();
        for (std::size_t row = 0; row < items.size(); ++row) {
            if (items[row].get().name == wanted)
                return static_cast<int>(row);
        }
        return -1;
    }
};

LargeLibrary& largeLibrary()
{
    static LargeLibrary instance;
    return instance;
}

void BM_RenameAt10000(benchmark::State& state)
{
    auto& lib = largeLibrary();
    auto& model = *lib.model;
    if (model.workspaces()->count() != largeCount) {
        state.SkipWithError("the model did not list the folder");
        return;
    }
    using Clock = std::chrono::steady_clock;
    using Milliseconds = std::chrono::duration<double, std::milli>;
    std::vector<double> mainThread;
    Milliseconds onDisk {};
    int i = 0;
    for (auto _ : state) {
        // The workspace in the middle of the list, renamed (each name new).
        const auto workspace = model.workspaces()->at(largeCount / 2);
        const QString name = QStringLiteral("Renamed %1").arg(i++);
        const auto asked = Clock::now();
        model.rename(workspace, name);
        const auto returned = Clock::now();
        // Meanwhile the main thread would run its event loop; the write runs on its own thread.
        model.waitForWrites();
        const auto written = Clock::now();
        lib.executor.runReady(); // the result, posted by the write, applied
        const auto applied = Clock::now();
        if (model.writing() || lib.listed(name) < 0)
            state.SkipWithError("the rename was not applied");
        const Milliseconds spent = (returned - asked) + (applied - written);
        mainThread.push_back(spent.count());
        onDisk += written - asked;
        state.SetIterationTime(spent.count() / 1e3);
    }
    if (model.workspaces()->count() != largeCount || !model.toast().isEmpty())
        state.SkipWithError("the rename did not keep the list");
    if (mainThread.empty())
        return;
    std::sort(mainThread.begin(), mainThread.end());
    const auto at = [&](double fraction) {
        return mainThread[std::min(mainThread.size() - 1, static_cast<std::size_t>(fraction * mainThread.size()))];
    };
    state.counters["main_p50_ms"] = at(0.5);
    state.counters["main_p90_ms"] = at(0.9);
    state.counters["main_max_ms"] = mainThread.back();
    state.counters["on_disk_ms"] = onDisk.count() / static_cast<double>(mainThread.size());
}

double cpuSeconds(clockid_t clock)
{
    timespec time {};
    ::clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

void BM_ChangeBehindTheBackAt10000(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    auto& lib = largeLibrary();
    auto& model = *lib.model;
    if (model.workspaces()->count() != largeCount) {
        state.SkipWithError("the model did not list the folder");
        return;
    }
    // A file changed within the last second is always read again (its time could hide a second
    // change): let the library's files settle, then let one rescan note them all.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto rescanUntil = [&](auto shown) {
        model.rescan();
        while (!shown())
            lib.executor.runFor(std::chrono::milliseconds(1));
    };
    rescanUntil([] { return true; });
    lib.executor.runFor(std::chrono::milliseconds(1));

    // The full read it replaces, for comparison: every file read and decoded.
    const WorkspaceStore store(lib.data / "workspaces");
    const double fullStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    benchmark::DoNotOptimize(store.scan(nullptr));
    const double fullScan = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - fullStart;

    const app::WorkspaceRef target = model.workspaces()->at(largeCount / 2);
    Workspace changed = target.get();
    std::vector<double> scanTimes;
    std::vector<double> mainTimes;
    int i = 0;
    for (auto _ : state) {
        changed.name = "Changed elsewhere " + std::to_string(i++);
        store.save(changed);
        const auto start = Clock::now();
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double mainStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        rescanUntil([&] { return model.workspaces()->at(largeCount / 2).get().name == changed.name; });
        const double main = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainStart;
        const double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        mainTimes.push_back(main);
        scanTimes.push_back(process - main);
        // The scan's task ends after the list is updated.
        lib.executor.runFor(std::chrono::milliseconds(1));
    }
    if (model.workspaces()->count() != largeCount)
        state.SkipWithError("the change did not keep the list");
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["scan_cpu_ms"] = median(scanTimes) * 1e3;
    state.counters["scan_cpu_ms_min"] = *std::min_element(scanTimes.begin(), scanTimes.end()) * 1e3;
    state.counters["scan_cpu_ms_max"] = *std::max_element(scanTimes.begin(), scanTimes.end()) * 1e3;
    state.counters["main_cpu_ms"] = median(mainTimes) * 1e3;
    state.counters["main_cpu_ms_min"] = *std::min_element(mainTimes.begin(), mainTimes.end()) * 1e3;
    state.counters["main_cpu_ms_max"] = *std::max_element(mainTimes.begin(), mainTimes.end()) * 1e3;
    state.counters["full_scan_cpu_ms"] = fullScan * 1e3;
}

} // namespace

// Writing the settings record with many shortcut entries (as an old file could hold): linear in
// their number (the reported complexity is O(N)).
void BM_SaveSettingsWithManyShortcuts(benchmark::State& state)
{
    app::AppSettings settings;
    for (std::uint32_t i = 0; i < std::uint32_t(state.range(0)); ++i)
        settings.shortcuts[std::to_string(i)] = app::Shortcut { i, 0x1900, "K" };
    for (auto _ : state)
        benchmark::DoNotOptimize(app::AppSettingsCodec::encode(settings));
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_RenameAt10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeBehindTheBackAt10000)
    ->UseManualTime()
    ->Iterations(kavelo::bench::iterations(50))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadToScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSettingsWithManyShortcuts)
    ->Apply(kavelo::bench::sizes<5000, 10000, 20000, 40000>)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

int main(int argc, char** argv)
{
    return kavelo::bench::runBenchmarks(argc, argv);
}
