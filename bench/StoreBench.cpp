// The workspace store over a folder of 1,000 workspaces of about 30 windows each: the scan, and
// one workspace's encoding and decoding, each beside the plain read-and-parse of the same bytes
// by the JSON parser. BM_ScanToRawReadAndParse runs both in turn and reports the scan's time as a
// multiple of the raw read-and-parse ("scan_to_raw_ratio").

#include "base/JsonReader.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/model/WorkspaceCoding.h"
#include "engine/store/FileSystem.h"
#include "engine/store/Store.h"
#include "engine/store/WorkspaceStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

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

// A workspace as a capture makes it: two displays, four desktops, eight applications with 30
// windows between them, browser tabs and file-manager folders.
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

    const auto makeWindow = [&](const std::string& title, std::int64_t index) {
        const auto& display = displays[static_cast<std::size_t>(index % 2)];
        const Rect frame(coordinate(random), coordinate(random), extent(random), extent(random));
        return WindowSnapshot(title, "AXStandardWindow",
            index % 3 == 0
                ? std::optional<Url>(url("file:///Users/demo/Documents/Report%20" + std::to_string(index) + ".pages"))
                : std::nullopt,
            frame, display.id, desktops[static_cast<std::size_t>(index % 4)],
            Rect(frame.origin.x / display.frame.width(), frame.origin.y / display.frame.height(),
                frame.size.width / display.frame.width(), frame.size.height / display.frame.height()),
            index % 11 == 0, false, true, index);
    };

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
        for (int i = 0; i < app.windows; ++i)
            windows.push_back(makeWindow(std::string(app.name) + " \u2014 window " + std::to_string(i), i));
        std::optional<AppContext> context;
        if (std::string_view(app.bundle) == "com.google.Chrome") {
            std::vector<ContextWindow> tabs;
            for (int i = 0; i < app.windows; ++i) {
                std::vector<Url> urls;
                for (int t = 0; t < 8; ++t)
                    urls.push_back(url("https://example.com/articles/" + std::to_string(number) + "/"
                        + std::to_string(i) + "/" + std::to_string(t) + "?ref=kavelo&utm_source=bench"));
                tabs.emplace_back(i, static_cast<std::uint32_t>(1000 + i), std::move(urls));
            }
            context = AppContext("chromium", std::move(tabs));
        } else if (std::string_view(app.bundle) == "com.apple.finder") {
            std::vector<ContextWindow> folders;
            for (int i = 0; i < app.windows; ++i)
                folders.emplace_back(i, static_cast<std::uint32_t>(2000 + i),
                    std::vector<Url> { url("file:///Users/demo/Projects/project-" + std::to_string(i) + "/") });
            context = AppContext("finder", std::move(folders));
        }
        applications.emplace_back(app.bundle, app.name,
            Url::fromLocalPath(std::string("/Applications/") + app.name + ".app", true), std::move(windows),
            std::move(context));
    }
    WorkspaceSnapshot snapshot(
        Timestamp::fromUnixSeconds(1'740'000'000 + number), displays, desktops, std::move(applications));
    Workspace workspace(Uuid::random(), "Workspace " + std::to_string(number), "square.stack.3d.up",
        std::string(Workspace::colors[static_cast<std::size_t>(number) % Workspace::colors.size()]),
        std::move(snapshot));
    workspace.updatedAt = Timestamp::fromUnixSeconds(1'740'000'000 + number * 60);
    return Store::migrate(std::move(workspace)); // in the form a read gives
}

// The folder, made once per run and removed at exit.
struct Folder {
    std::filesystem::path path;
    std::vector<std::filesystem::path> files; // the workspace files, without backups
    Workspace sample;

    Folder()
        : path(std::filesystem::temp_directory_path() / ("kavelo-store-bench-" + Uuid::random().toLowerString()))
        , sample(makeSample())
    {
        std::mt19937 random(20250304);
        const WorkspaceStore store(path);
        for (int i = 0; i < workspaceCount; ++i) {
            Workspace workspace = makeWorkspace(i, random);
            store.save(workspace);
            if (i % 2 == 0) { // half of them saved twice, so they have a backup
                workspace.name += " (renamed)";
                store.save(workspace);
            }
            files.push_back(store.url(workspace.id()));
        }
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }

    static Workspace makeSample()
    {
        std::mt19937 random(7);
        return makeWorkspace(0, random);
    }
};

Folder& folder()
{
    static Folder instance;
    return instance;
}

std::size_t rawReadAndParse(const Folder& f)
{
    std::size_t bytes = 0;
    FileSystem& fs = FileSystem::real();
    for (const auto& file : f.files) {
        const std::string text = fs.readAll(file);
        bytes += text.size();
        JsonParseResult parsed = JsonReader::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    return bytes;
}

void BM_Scan(benchmark::State& state)
{
    const Folder& f = folder();
    const WorkspaceStore store(f.path);
    for (auto _ : state) {
        WorkspaceScanResult result = store.scan();
        if (result.workspaces.size() != workspaceCount || !result.issues.empty())
            state.SkipWithError("the scan did not read the folder cleanly");
        benchmark::DoNotOptimize(result);
    }
    state.counters["workspaces"] = workspaceCount;
}

void BM_RawReadAndParse(benchmark::State& state)
{
    const Folder& f = folder();
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes += rawReadAndParse(f);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_ScanToRawReadAndParse(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const Folder& f = folder();
    const WorkspaceStore store(f.path);
    std::chrono::duration<double> scanTime {};
    std::chrono::duration<double> rawTime {};
    for (auto _ : state) {
        const auto start = Clock::now();
        WorkspaceScanResult result = store.scan();
        benchmark::DoNotOptimize(result);
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(rawReadAndParse(f));
        const auto end = Clock::now();
        scanTime += middle - start;
        rawTime += end - middle;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["scan_ms"] = scanTime.count() * 1e3 / iterations;
    state.counters["raw_ms"] = rawTime.count() * 1e3 / iterations;
    state.counters["scan_to_raw_ratio"] = scanTime.count() / rawTime.count();
}

void BM_Encode(benchmark::State& state)
{
    const Workspace& workspace = folder().sample;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = Store::encode(workspace);
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_Decode(benchmark::State& state)
{
    const std::string text = Store::encode(folder().sample);
    for (auto _ : state) {
        Workspace workspace = Store::decode(text);
        benchmark::DoNotOptimize(workspace);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The two steps after parsing, apart: decoding the records from a parsed document, and the
// schema migration.
void BM_DecodeRecords(benchmark::State& state)
{
    const JsonValue document = WorkspaceCoding::parseDocument(Store::encode(folder().sample));
    for (auto _ : state) {
        Workspace workspace = WorkspaceCoding::decodeWorkspace(document);
        benchmark::DoNotOptimize(workspace);
    }
}

void BM_Migrate(benchmark::State& state)
{
    const Workspace& sample = folder().sample;
    for (auto _ : state) {
        Workspace workspace = Store::migrate(sample);
        benchmark::DoNotOptimize(workspace);
    }
}

void BM_ParseOnly(benchmark::State& state)
{
    const std::string text = Store::encode(folder().sample);
    for (auto _ : state) {
        JsonParseResult parsed = JsonReader::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanToRawReadAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Migrate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
