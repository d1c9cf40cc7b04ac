// Native-tab folding of one application with 10,000 and 80,000 windows, as the reading of a
// workspace and the capture do it on the main thread. Windows come in tab groups of four sharing
// a frame and desktop, a few without desktop, and one context window for every eighth window:
// the fold is linear in the windows, so the time per window ("time_per_window", in seconds) stays flat from
// 10,000 to 80,000.

#include "engine/model/ApplicationSnapshot.h"
#include "engine/model/NativeTabs.h"
#include "support/BenchMain.h"
#include "support/BenchWorkspaces.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace kavelo;

namespace {

using bench::url;

ApplicationSnapshot terminalWith(int windowCount)
{
    std::vector<WindowSnapshot> windows;
    std::vector<ContextWindow> context;
    windows.reserve(static_cast<std::size_t>(windowCount));
    for (int i = 0; i < windowCount; ++i) {
        const int group = i / 4;
        const Rect frame(group % 1000, group / 1000, 800, 600);
        const std::optional<DesktopSnapshot> desktop
            = i % 13 == 0 ? std::nullopt : std::optional(DesktopSnapshot("D1", group % 3, std::nullopt));
        windows.emplace_back("shell " + std::to_string(i), "AXStandardWindow",
            url("file:///home/demo/project" + std::to_string(i) + "/"), frame, "D1", desktop, Rect(0.1, 0.1, 0.5, 0.5),
            false, false, true, i);
        if (i % 8 == 0)
            context.emplace_back(
                i, std::nullopt, std::vector<Url> { url("file:///home/demo/" + std::to_string(i) + "/") });
    }
    return ApplicationSnapshot(
        "com.apple.Terminal", "Terminal", std::nullopt, std::move(windows), AppContext("finder", std::move(context)));
}

void BM_FoldNativeTabs(benchmark::State& state)
{
    const int windowCount = static_cast<int>(state.range(0));
    const ApplicationSnapshot application = terminalWith(windowCount);
    std::size_t folded = 0;
    for (auto _ : state) {
        state.PauseTiming(); // the copy handed to the fold is not part of it
        ApplicationSnapshot copy = application;
        state.ResumeTiming();
        const ApplicationSnapshot result = NativeTabs::collapse(std::move(copy));
        folded = result.windows.size();
        benchmark::DoNotOptimize(folded);
    }
    state.SetItemsProcessed(state.iterations() * windowCount);
    state.counters["folded_windows"] = static_cast<double>(folded);
    state.counters["time_per_window"] = benchmark::Counter(static_cast<double>(state.iterations()) * windowCount,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_FoldNativeTabs)->Apply(kavelo::bench::sizes<10000, 80000>)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return kavelo::bench::runBenchmarks(argc, argv);
}
