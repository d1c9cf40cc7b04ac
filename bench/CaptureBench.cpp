// The snapshot capture of a desktop with 50 applications of 10 windows each (two displays, three
// desktops, every window on a shown desktop), on the simulated desktop in virtual time, beside a
// loop that makes the very same platform calls directly and does nothing with their answers.
//
// BM_Capture reports the platform calls per window (from the simulated desktop's counters);
// BM_BarePlatformCalls checks that its loop makes exactly the calls the capture makes;
// BM_CaptureToBarePlatformCalls runs both in turn, the order alternating from one iteration to the
// next, each side freeing what it made (the 500-window snapshot, the answers) inside its own
// clock, and reports the capture's CPU time as a multiple of the bare calls' ("capture_to_bare_
// ratio"), and what the engine itself spends per window, the simulated calls taken out
// ("engine_us_per_window": the capture's CPU time less the bare calls', in microseconds per
// window, the median of the iterations, with their lowest and highest as its spread,
// "engine_us_min" and "engine_us_max"). Most of the bare calls' time is the simulated desktop
// answering them, so the ratio says how the engine compares with this simulation; the engine's
// own cost per window is the figure that says what the capture costs. The allocator's trim
// threshold is fixed for the run (see main).

#include "async/VirtualExecutor.h"
#include "engine/capture/Capture.h"
#include "platform/Platform.h"
#include "platform/PrivateFunctions.h"
#include "platform/sim/SimDesktop.h"

#include "support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

using namespace kavelo;

namespace {

constexpr int applicationCount = 50;
constexpr int windowsPerApplication = 10;
constexpr int windowCount = applicationCount * windowsPerApplication;

// The process's CPU time: what both sides spend, virtual time aside.
double cpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Scene {
    async::VirtualExecutor executor;
    sim::SimDesktop desk { sim::SimDesktop::Options { .clock = &executor.manualClock() } };
    platform::ScopedPlatform installed { desk };

    Scene()
    {
        desk.addDisplay({ .frame = Rect(0, 0, 1728, 1117), .desktops = 2 });
        desk.addDisplay({ .frame = Rect(1728, 0, 2560, 1440) });
        for (int a = 0; a < applicationCount; ++a) {
            const std::string name = "App " + std::to_string(a);
            const auto pid = desk.addApplication({ .bundleIdentifier = "com.example.app" + std::to_string(a),
                                                     .name = name,
                                                     .bundleURL = Url::parse("file:///Applications/App.app/") })
                                 .pid;
            for (int w = 0; w < windowsPerApplication; ++w) {
                const double x = (a % 2 == 0 ? 40.0 : 1800.0) + 7.0 * w;
                desk.addWindow({ .pid = pid,
                    .frame = Rect(x, 60.0 + 5.0 * w, 900, 600),
                    .title = name + " window " + std::to_string(w),
                    .document = w % 3 == 0
                        ? std::optional<std::string>("file:///Users/demo/Document%20" + std::to_string(w) + ".txt")
                        : std::nullopt,
                    .minimized = w == 9 });
            }
        }
    }

    WorkspaceSnapshot capture() { return executor.run(Capture::snapshot(Capture::Options {})); }

    int totalCalls() const
    {
        const sim::CallCounters& c = desk.counters();
        return c.trustChecks + c.applicationElements + c.attributeReads + c.attributeWrites + c.actions
            + c.messagingTimeouts + c.windowListQueries + c.displayUUIDQueries + c.screenQueries + c.applicationQueries
            + c.frameworkOpens + c.symbolLookups + c.privateCalls;
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

// The calls the capture makes, made directly: the displays and desktops, the running list, and for
// each application its window list, seven attributes and the number of each window, the window
// server's list twice (the search for windows on other desktops, and the capture's own), the
// trust check of the recovery, the running-application lookups of the element cache, and the
// spaces of each window.
struct BareCalls {
    platform::Platform& p;
    platform::DLHandle skyLight;
    platform::DLHandle hiServices;
    std::vector<std::int32_t> cached; // the element cache's processes: every application, once captured

    explicit BareCalls(Scene& s)
        : p(platform::current())
        , skyLight(*p.loader().dlopen(sim::skyLightPath, platform::DynamicLoader::RTLD_LAZY))
        , hiServices(*p.loader().dlopen(sim::hiServicesPath, platform::DynamicLoader::RTLD_LAZY))
    {
        for (const auto& running : p.applications().runningApplications())
            cached.push_back(running.processIdentifier);
        s.desk.resetCounters();
    }

    void displays()
    {
        for (const auto& screen : p.screens().screens()) {
            if (const auto* number = screen.deviceDescription.find("NSScreenNumber"))
                benchmark::DoNotOptimize(p.coreGraphics().CGDisplayCreateUUIDFromDisplayID(*number->asUInt32()));
        }
    }

    void run()
    {
        namespace fn = platform::fn;
        auto& loader = p.loader();
        auto& ax = p.accessibility();
        auto& applications = p.applications();
        auto& graphics = p.coreGraphics();
        displays();
        {
            const auto mainConnection = platform::dlsym<fn::SLSMainConnectionID>(loader, skyLight);
            const auto copyDisplaySpaces = platform::dlsym<fn::SLSCopyManagedDisplaySpaces>(loader, skyLight);
            benchmark::DoNotOptimize(copyDisplaySpaces(mainConnection()));
        }
        displays();

        for (const auto& running : applications.runningApplications()) {
            const auto application = ax.createApplication(running.processIdentifier);
            ax.setMessagingTimeout(application, 1.0f);
            benchmark::DoNotOptimize(applications.runningApplication(running.processIdentifier));
            const auto list = ax.copyAttributeValue(application, "AXWindows");
            std::vector<std::uint32_t> numbers;
            for (const auto element : *list.as<std::vector<platform::AXUIElement>>()) {
                for (const char* attribute :
                    { "AXSubrole", "AXPosition", "AXSize", "AXTitle", "AXDocument", "AXMinimized", "AXFullScreen" })
                    benchmark::DoNotOptimize(ax.copyAttributeValue(element, attribute));
                const auto getWindow = platform::dlsym<fn::AXUIElementGetWindow>(loader, hiServices);
                std::uint32_t number = 0;
                getWindow(element, &number);
                numbers.push_back(number);
            }
            benchmark::DoNotOptimize(graphics.CGWindowListCopyWindowInfo(
                platform::CoreGraphics::kCGWindowListExcludeDesktopElements, platform::CoreGraphics::kCGNullWindowID));
            benchmark::DoNotOptimize(ax.isProcessTrusted());
            for (const auto pid : cached)
                benchmark::DoNotOptimize(applications.runningApplication(pid));
            for (const auto number : numbers) {
                const auto mainConnection = platform::dlsym<fn::SLSMainConnectionID>(loader, skyLight);
                const auto copySpaces = platform::dlsym<fn::SLSCopySpacesForWindows>(loader, skyLight);
                benchmark::DoNotOptimize(
                    copySpaces(mainConnection(), 7, platform::CFValue::array({ platform::CFValue(number) })));
            }
            benchmark::DoNotOptimize(graphics.CGWindowListCopyWindowInfo(
                platform::CoreGraphics::kCGWindowListExcludeDesktopElements, platform::CoreGraphics::kCGNullWindowID));
        }
    }
};

void BM_Capture(benchmark::State& state)
{
    Scene& s = scene();
    s.capture(); // fills the process-wide caches as a running program has them
    s.desk.resetCounters();
    std::size_t windows = 0;
    for (auto _ : state) {
        WorkspaceSnapshot snapshot = s.capture();
        windows = snapshot.windowCount();
        benchmark::DoNotOptimize(snapshot);
    }
    if (windows != std::size_t(windowCount))
        state.SkipWithError("the capture missed windows");
    const double iterations = static_cast<double>(state.iterations());
    const sim::CallCounters& c = s.desk.counters();
    state.counters["calls_per_window"] = s.totalCalls() / iterations / windowCount;
    state.counters["reads_per_window"] = c.attributeReads / iterations / windowCount;
    state.counters["private_per_window"] = c.privateCalls / iterations / windowCount;
    state.counters["lookups_per_window"] = c.symbolLookups / iterations / windowCount;
    state.counters["app_queries_per_window"] = c.applicationQueries / iterations / windowCount;
    state.counters["window_lists_per_app"] = c.windowListQueries / iterations / applicationCount;
}

void BM_BarePlatformCalls(benchmark::State& state)
{
    Scene& s = scene();
    s.capture();
    BareCalls bareCalls(s);
    s.capture();
    const sim::CallCounters captured = s.desk.counters();
    const int capturedTotal = s.totalCalls();
    s.desk.resetCounters();
    bareCalls.run();
    const sim::CallCounters& bare = s.desk.counters();
    const bool same = capturedTotal == s.totalCalls() && captured.attributeReads == bare.attributeReads
        && captured.privateCalls == bare.privateCalls && captured.symbolLookups == bare.symbolLookups
        && captured.windowListQueries == bare.windowListQueries
        && captured.applicationQueries == bare.applicationQueries;
    if (!same)
        state.SkipWithError("the bare loop does not make the capture's calls");
    for (auto _ : state)
        bareCalls.run();
    state.counters["calls_per_window"] = double(capturedTotal) / windowCount;
}

void BM_CaptureToBarePlatformCalls(benchmark::State& state)
{
    Scene& s = scene();
    s.capture();
    BareCalls bareCalls(s);
    double captureTime = 0;
    double bareTime = 0;
    std::vector<double> enginePerWindow;
    // Each side's result is made and freed inside its own clock.
    const auto timeCapture = [&s] {
        const double start = cpuSeconds();
        {
            WorkspaceSnapshot snapshot = s.capture();
            benchmark::DoNotOptimize(snapshot);
        }
        return cpuSeconds() - start;
    };
    const auto timeBare = [&bareCalls] {
        const double start = cpuSeconds();
        bareCalls.run();
        return cpuSeconds() - start;
    };
    bool captureFirst = true;
    for (auto _ : state) {
        double capture = 0;
        double bare = 0;
        if (captureFirst) {
            capture = timeCapture();
            bare = timeBare();
        } else {
            bare = timeBare();
            capture = timeCapture();
        }
        captureFirst = !captureFirst;
        captureTime += capture;
        bareTime += bare;
        enginePerWindow.push_back((capture - bare) * 1e6 / windowCount);
    }
    std::sort(enginePerWindow.begin(), enginePerWindow.end());
    const double iterations = static_cast<double>(state.iterations());
    state.counters["capture_ms"] = captureTime * 1e3 / iterations;
    state.counters["bare_ms"] = bareTime * 1e3 / iterations;
    state.counters["engine_ms"] = (captureTime - bareTime) * 1e3 / iterations;
    if (!enginePerWindow.empty()) {
        state.counters["engine_us_per_window"] = enginePerWindow[enginePerWindow.size() / 2];
        state.counters["engine_us_min"] = enginePerWindow.front();
        state.counters["engine_us_max"] = enginePerWindow.back();
    }
    state.counters["capture_to_bare_ratio"] = captureTime / bareTime;
}

} // namespace

BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePlatformCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureToBarePlatformCalls)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A window list of this desktop is about 0.6 MB of small blocks, made and freed within one
    // call. At glibc's default trim threshold (128 KB) freeing it can hand the top of the heap back
    // to the kernel, and the next list faults those pages in again, on whichever side happens to
    // make it: the figures would measure page faults and the heap's layout, not the capture or the
    // calls. A fixed threshold keeps the heap's pages for the whole run, for both sides alike.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return kavelo::bench::runBenchmarks(argc, argv);
}
