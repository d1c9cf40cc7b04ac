// The restore of 5, 20 and 50 applications on the simulated desktop in virtual time, against its
// lower bound on the same scene.
//
// Every application is installed and not running; it launches in 0.4 to 1.0 s, shows its three
// windows at once, and each window takes 50 ms to follow a move (so one placement, with its
// readings every 100 ms, takes 0.1 s). The saved windows are elsewhere, so every window is placed.
//
// BM_Restore reports, per scene:
//   virtual_s      the run's duration in virtual time;
//   lower_bound_s  the slowest application's launch and settle (launched and waited for alone)
//                  plus the placement of all windows one after another (placed alone, with the
//                  applications already running), both measured on the same scene;
//   ratio          virtual_s / lower_bound_s (the target is 1.2 at most).
// The wall time of an iteration is the engine's and the simulation's CPU time for one restore.

#include "async/VirtualExecutor.h"
#include "engine/restore/Launch.h"
#include "engine/restore/Placement.h"
#include "engine/restore/Restore.h"
#include "engine/windows/Accessibility.h"
#include "engine/windows/Displays.h"
#include "platform/Platform.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimLaunchServices.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace kavelo;
using namespace std::chrono_literals;

namespace {

constexpr int windowsPerApplication = 3;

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
    window.behaviour.applyAfter = 50ms;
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
    double timed(async::Task<void> task)
    {
        const auto begin = executor.manualClock().monotonicNow();
        executor.run(std::move(task));
        return std::chrono::duration<double>(executor.manualClock().monotonicNow() - begin).count();
    }
};

// The slowest application launched and waited for alone.
double slowestLaunchAndSettle(int applications)
{
    Scene scene(applications);
    int slowest = 0;
    for (int a = 0; a < applications; ++a) {
        if (launchTime(a) > launchTime(slowest))
            slowest = a;
    }
    auto app = scene.workspace().snapshot.applications.at(static_cast<std::size_t>(slowest));
    const auto [outcome, launched] = scene.timed(Restore::launch(app));
    const Restore::Options options;
    const double settled
        = scene.timed(Restore::waitForWindowPresence(outcome.state.pid(), options.launchTimeout, options.settleDelay));
    return launched + settled;
}

// Every window placed, one application after another, with the applications already running.
double placementOneAfterAnother(int applications)
{
    Scene scene(applications);
    const auto workspace = scene.workspace();
    for (const auto& app : workspace.snapshot.applications) {
        const auto pid = scene.desk.addApplication({ .bundleIdentifier = app.bundleIdentifier, .name = app.name }).pid;
        for (int w = 0; w < windowsPerApplication; ++w)
            slowToMove(scene.desk, { .pid = pid, .frame = launchFrame(0, w), .title = "Window " + std::to_string(w) });
    }
    const auto displays = Displays::current();
    const Restore::ItemCallback ignore = [](const RestoreReport::Item&) {};
    double total = 0;
    for (const auto& app : workspace.snapshot.applications) {
        const auto pid = scene.desk.applications().runningApplications(app.bundleIdentifier).at(0).processIdentifier;
        total += scene.timed(Restore::placeWindows(
            app, Accessibility::windows(pid, true), displays, DesktopPreparation {}, displays, ignore));
    }
    return total;
}

void BM_Restore(benchmark::State& state)
{
    const int applications = static_cast<int>(state.range(0));
    const double lowerBound = slowestLaunchAndSettle(applications) + placementOneAfterAnother(applications);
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
    state.counters["lower_bound_s"] = lowerBound;
    state.counters["ratio"] = virtualSeconds / lowerBound;
    state.counters["windows"] = applications * windowsPerApplication;
}

} // namespace

BENCHMARK(BM_Restore)->Arg(5)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
