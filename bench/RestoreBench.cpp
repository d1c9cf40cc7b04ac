// The restore of 5, 20 and 50 applications on the simulated desktop in virtual time, against its
// lower bound on the same scene.
//
// Every application is installed and not running; it launches in 0.4 to 1.0 s, shows its three
// windows at once, and each window takes 50 ms to follow a move (so one placement, with its
// readings every 100 ms, takes 0.1 s). The saved windows are elsewhere, so every window is placed.
//
// BM_Restore reports, per scene:
//   virtual_s      the run's duration in virtual time;
//   lower_bound_s  the least time any restore of the scene can take, worked out from the scene's
//                  own figures and the restore's waiting rules, never measured with the engine:
//                  an application is ready when its first window has been seen (the window count
//                  is read at the launch's answer, then every 150 ms) and the count has stayed the
//                  same for the settle delay (read every 250 ms); its windows are placed one at a
//                  time (a placement lasts until the reading, every 100 ms, that sees the window
//                  follow); and applications are placed one at a time in the order they become
//                  ready. The bound is the largest, over the applications in ready order, of
//                  (its ready time + the placement of its windows and of every later
//                  application's);
//   ratio          virtual_s / lower_bound_s (the target is 1.2 at most; 1.0 is the best possible).
// The wall time of an iteration is the engine's and the simulation's CPU time for one restore.

#include "async/VirtualExecutor.h"
#include "engine/restore/Restore.h"
#include "engine/windows/Displays.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimLaunchServices.h"

#include "support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace kavelo;
using namespace std::chrono_literals;

namespace {

constexpr int windowsPerApplication = 3;
constexpr auto firstWindowAfter = 0ms; // each application shows its windows as it starts running
constexpr auto moveTakes = 50ms; // a window follows a move this long after it was asked

// The restore's reading intervals.
constexpr auto presenceReading = 150ms; // the window count, until the first window is seen
constexpr auto settleReading = 250ms; // the window count, until it has settled
constexpr auto placementReading = 100ms; // a placed window's frame, until it follows

std::string bundleIdentifier(int a)
{
    return "com.example.app" + std::to_string(a);
}

std::chrono::milliseconds launchTime(int a)
{
    return std::chrono::milliseconds(400 + 150 * (a % 5));
}

Rect launchFrame(int a, int w)
{
    return Rect(40.0 + 11 * a + 30 * w, 60.0 + 7 * a + 20 * w, 900, 600);
}

Rect savedFrame(int a, int w)
{
    return Rect(200.0 + 13 * a + 40 * w, 100.0 + 9 * a + 25 * w, 1000, 700);
}

sim::SimWindow& slowToMove(sim::SimDesktop& desk, const sim::SimDesktop::WindowSetup& setup)
{
    auto& window = desk.addWindow(setup);
    window.behaviour.applyAfter = moveTakes;
    return window;
}

struct Scene {
    async::VirtualExecutor executor;
    sim::SimDesktop desk { sim::SimDesktop::Options { .clock = &executor.manualClock() } };
    platform::ScopedPlatform installed { desk };
    int count;

    explicit Scene(int applications)
        : count(applications)
    {
        desk.addDisplay({ .frame = Rect(0, 0, 2560, 1440) });
        for (int a = 0; a < count; ++a) {
            sim::SimInstalledApplication app { .bundleIdentifier = bundleIdentifier(a),
                .name = "App " + std::to_string(a) };
            app.launchTime = launchTime(a);
            for (int w = 0; w < windowsPerApplication; ++w)
                app.windows.push_back(
                    sim::SimAppWindow { .setup = { .frame = launchFrame(a, w), .title = "Window " + std::to_string(w) },
                        .after = firstWindowAfter,
                        .make = slowToMove });
            desk.launchServices().install(std::move(app));
        }
    }

    Workspace workspace()
    {
        WorkspaceSnapshot snapshot;
        snapshot.displays = Displays::current();
        snapshot.desktops = std::vector<DesktopSnapshot> {};
        const DisplaySnapshot& display = snapshot.displays.front();
        for (int a = 0; a < count; ++a) {
            std::vector<WindowSnapshot> windows;
            for (int w = 0; w < windowsPerApplication; ++w) {
                const Rect frame = savedFrame(a, w);
                windows.emplace_back("Window " + std::to_string(w), "AXStandardWindow", std::nullopt, frame, display.id,
                    std::nullopt, Displays::normalize(frame, display.frame), false, false, std::nullopt, w);
            }
            snapshot.applications.emplace_back(
                bundleIdentifier(a), "App " + std::to_string(a), std::nullopt, std::move(windows), std::nullopt);
        }
        return Workspace(Uuid::random(), "Bench", "square.stack.3d.up", "teal", std::move(snapshot));
    }

    template <class T> std::pair<T, double> timed(async::Task<T> task)
    {
        const auto begin = executor.manualClock().monotonicNow();
        T value = executor.run(std::move(task));
        return { std::move(value),
            std::chrono::duration<double>(executor.manualClock().monotonicNow() - begin).count() };
    }
};

// `duration` rounded up to a whole number of `interval`s: a wait that reads every `interval`
// ends at the first reading that sees what it waits for.
double roundedUp(std::chrono::duration<double> duration, std::chrono::duration<double> interval)
{
    return std::ceil(duration / interval - 1e-9) * interval.count();
}

// The lower bound of the scene's restore (see the top of the file).
double lowerBound(int applications)
{
    const Restore::Options options;
    struct Application {
        double ready;
        double placement;
    };
    std::vector<Application> order;
    for (int a = 0; a < applications; ++a) {
        const std::chrono::duration<double> launched = launchTime(a);
        const double seen = launched.count() + roundedUp(firstWindowAfter, presenceReading);
        const double ready = seen + roundedUp(std::chrono::duration<double>(options.settleDelay), settleReading);
        order.push_back({ ready, windowsPerApplication * roundedUp(moveTakes, placementReading) });
    }
    std::stable_sort(
        order.begin(), order.end(), [](const Application& x, const Application& y) { return x.ready < y.ready; });
    double bound = 0;
    double placementFromHere = 0;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        placementFromHere += it->placement;
        bound = std::max(bound, it->ready + placementFromHere);
    }
    return bound;
}

void BM_Restore(benchmark::State& state)
{
    const int applications = static_cast<int>(state.range(0));
    const double bound = lowerBound(applications);
    double virtualSeconds = 0;
    std::int64_t restored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(applications);
        auto workspace = scene->workspace();
        state.ResumeTiming();
        const auto [report, seconds] = scene->timed(Restore::run(std::move(workspace), Restore::Options {}, {}));
        benchmark::DoNotOptimize(report);
        virtualSeconds = seconds;
        restored = report.restored();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    if (restored != applications * windowsPerApplication)
        state.SkipWithError("not every window was restored");
    state.counters["virtual_s"] = virtualSeconds;
    state.counters["lower_bound_s"] = bound;
    state.counters["ratio"] = virtualSeconds / bound;
    state.counters["windows"] = applications * windowsPerApplication;
}

} // namespace

BENCHMARK(BM_Restore)->Apply(kavelo::bench::sizes<5, 20, 50>)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return kavelo::bench::runBenchmarks(argc, argv);
}
