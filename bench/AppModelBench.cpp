// The application model's reload of a library of 1,000 workspaces of about 30 windows each,
// beside the store's scan of the same folder. BM_ReloadToScan runs both in turn and reports the
// reload's time as a multiple of the scan ("reload_to_scan_ratio"; the target is 1.1 or less):
// what the model adds to the scan (shared records, the list the views read, the load issues)
// must stay small.

#include "app/AppModel.h"
#include "app/ViewHooks.h"
#include "async/VirtualExecutor.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/sim/system/SimSystemServices.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

using namespace kavelo;

namespace {

constexpr int workspaceCount = 1000;

Url url(const std::string& text)
{
    auto parsed = Url::parse(text);
    if (!parsed)
        std::abort();
    return *parsed;
}

// Two displays, four desktops, eight applications with 30 windows between them, browser tabs and
// file-manager folders.
Workspace makeWorkspace(int number, std::mt19937& random)
{
    std::uniform_real_distribution<double> coordinate(0, 1400);
    std::uniform_real_distribution<double> extent(300, 1200);
    const std::vector<DisplaySnapshot> displays {
        DisplaySnapshot(
            "8E3C5A71-2D4B-4F90-B6C8-1A7E9D2F4C36", Rect(0, 0, 1728, 1117), Rect(0, 38, 1728, 1079), 2, true),
        DisplaySnapshot("2560x1440@1.0", Rect(1728, -200, 2560, 1440), Rect(1728, -175, 2560, 1415), 1, false),
    };
    std::vector<DesktopSnapshot> desktops;
    for (int i = 0; i < 4; ++i)
        desktops.emplace_back(displays[i % 2].id, i / 2, Uuid::random().toString());
    struct App {
        const char* bundle;
        const char* name;
        int windows;
    };
    const App apps[] = { { "com.google.Chrome", "Google Chrome", 6 }, { "com.apple.finder", "Finder", 5 },
        { "com.apple.Terminal", "Terminal", 4 }, { "com.microsoft.VSCode", "Code", 4 }, { "com.apple.mail", "Mail", 2 },
        { "com.apple.Notes", "Notes", 3 }, { "com.figma.Desktop", "Figma", 3 }, { "com.apple.Preview", "Preview", 3 } };
    std::vector<ApplicationSnapshot> applications;
    for (const auto& app : apps) {
        std::vector<WindowSnapshot> windows;
        std::vector<ContextWindow> context;
        for (int i = 0; i < app.windows; ++i) {
            const auto& display = displays[static_cast<std::size_t>(i % 2)];
            const Rect frame(coordinate(random), coordinate(random), extent(random), extent(random));
            windows.emplace_back(std::string(app.name) + " \u2014 window " + std::to_string(i), "AXStandardWindow",
                std::nullopt, frame, display.id, desktops[static_cast<std::size_t>(i % 4)],
                Rect(frame.origin.x / display.frame.width(), frame.origin.y / display.frame.height(),
                    frame.size.width / display.frame.width(), frame.size.height / display.frame.height()),
                i % 11 == 0, false, true, i);
            if (std::string_view(app.bundle) == "com.google.Chrome") {
                std::vector<Url> urls;
                for (int t = 0; t < 8; ++t)
                    urls.push_back(url("https://example.com/articles/" + std::to_string(number) + "/"
                        + std::to_string(i) + "/" + std::to_string(t)));
                context.emplace_back(i, static_cast<std::uint32_t>(1000 + i), std::move(urls));
            }
        }
        applications.emplace_back(app.bundle, app.name,
            Url::fromLocalPath(std::string("/Applications/") + app.name + ".app", true), std::move(windows),
            context.empty() ? std::nullopt : std::optional(AppContext("chromium", std::move(context))));
    }
    Workspace workspace(Uuid::random(), "Workspace " + std::to_string(number), "square.stack.3d.up", "teal",
        WorkspaceSnapshot(
            Timestamp::fromUnixSeconds(1'740'000'000 + number), displays, desktops, std::move(applications)));
    workspace.updatedAt = Timestamp::fromUnixSeconds(1'740'000'000 + number * 60);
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

// The data folder with its library, made once per run and removed at exit; the model over it.
struct Library {
    std::filesystem::path data;
    async::VirtualExecutor executor;
    sim::SimSystemServices system;
    NoViews views;
    std::unique_ptr<app::AppModel> model;

    Library()
        : data(std::filesystem::temp_directory_path() / ("kavelo-model-bench-" + Uuid::random().toLowerString()))
    {
        std::mt19937 random(20250304);
        const WorkspaceStore store(data / "workspaces");
        for (int i = 0; i < workspaceCount; ++i)
            store.save(makeWorkspace(i, random));
        model = std::make_unique<app::AppModel>(executor, system.services(), data, views);
    }
    ~Library()
    {
        model.reset();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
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

} // namespace

BENCHMARK(BM_StoreScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadToScan)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
