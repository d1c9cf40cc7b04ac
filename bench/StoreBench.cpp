// The workspace store over folders of 100, 1,000 and 10,000 workspaces of about 30 windows each:
// the scan beside the plain read-and-parse of the same files, by the project's JSON parser and by
// simdjson (the reference for what reading and parsing JSON costs on this machine), and one
// workspace's encoding and decoding.
//
// BM_ScanToRawReadAndParse/<workspaces> runs the three in turn in every iteration; each frees its
// own result inside its own clock (the process's CPU time, the scan's reading threads included;
// "scan_wall_ms" is the scan's real time). It reports the milliseconds of each
// ("raw_ms": every file read whole and parsed into the project's JSON tree by JsonReader, which
// parses with simdjson itself, so it is no longer a reference of its own and has no ratio), the
// scan's time as a multiple of simdjson's plain parse ("scan_to_simdjson_ratio") and the bytes
// read per second of each. The whole process runs with the program's allocator settings (see
// main()), both sides alike.
//
// BM_DeleteEveryWorkspace/<workspaces>/<at once>: every workspace of a folder deleted through the
// store at once or one by one (see there).

#include "base/JsonReader.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/model/WorkspaceCoding.h"
#include "engine/store/FileSystem.h"
#include "engine/store/Store.h"
#include "engine/store/WorkspaceStore.h"
#include "support/BenchMain.h"
#include "support/BenchWorkspaces.h"
#include "support/ProgramAllocator.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kavelo;

namespace {

void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::abort();
}

// A folder of `count` workspaces as the store leaves it, made once per run and removed at exit.
// The files are written directly (not through the store's save), so making 10,000 of them does
// not wait on the disk.
struct Folder {
    std::filesystem::path path;
    std::vector<std::filesystem::path> files; // the workspace files, without backups
    std::vector<Uuid> ids; // of the workspaces, in the order of `files`
    std::size_t bytes = 0; // of the workspace files

    explicit Folder(int count)
        : path(std::filesystem::temp_directory_path() / ("kavelo-store-bench-" + Uuid::random().toLowerString()))
    {
        std::filesystem::create_directories(path);
        std::mt19937 random(20250304);
        const WorkspaceStore store(path);
        for (int i = 0; i < count; ++i) {
            Workspace workspace = Store::migrate(bench::capturedWorkspace(i, random)); // as a read gives it
            const auto file = store.url(workspace.id());
            if (i % 2 == 0) { // half of them saved twice, so they have a backup
                writeFile(store.backupURL(workspace.id()), Store::encode(workspace));
                workspace.name += " (renamed)";
            }
            const std::string text = Store::encode(workspace);
            writeFile(file, text);
            bytes += text.size();
            files.push_back(file);
            ids.push_back(workspace.id());
        }
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

Folder& folder(int count)
{
    static std::map<int, std::unique_ptr<Folder>> folders;
    auto& made = folders[count];
    if (!made)
        made = std::make_unique<Folder>(count);
    return *made;
}

const Workspace& sample()
{
    static const Workspace instance = [] {
        std::mt19937 random(7);
        return Store::migrate(bench::capturedWorkspace(0, random));
    }();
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

// The same files read and parsed by simdjson, with one parser kept across files as simdjson is
// meant to be used. Fails the run when a file does not parse.
std::size_t simdjsonReadAndParse(const Folder& f, simdjson::dom::parser& parser)
{
    std::size_t bytes = 0;
    for (const auto& file : f.files) {
        simdjson::padded_string text;
        if (simdjson::padded_string::load(file.string()).get(text) != simdjson::SUCCESS)
            std::abort();
        bytes += text.size();
        simdjson::dom::element document;
        if (parser.parse(text).get(document) != simdjson::SUCCESS)
            std::abort();
        benchmark::DoNotOptimize(document);
    }
    return bytes;
}

void BM_Scan(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Folder& f = folder(count);
    const WorkspaceStore store(f.path);
    for (auto _ : state) {
        WorkspaceScanResult result = store.scan();
        if (result.workspaces.size() != std::size_t(count) || !result.issues.empty())
            state.SkipWithError("the scan did not read the folder cleanly");
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
}

void BM_RawReadAndParse(benchmark::State& state)
{
    const Folder& f = folder(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes += rawReadAndParse(f);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_SimdjsonReadAndParse(benchmark::State& state)
{
    const Folder& f = folder(static_cast<int>(state.range(0)));
    simdjson::dom::parser parser;
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes += simdjsonReadAndParse(f, parser);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// The process's CPU time, all its threads (a large folder's scan reads on a few threads): the
// machine's other work (it is often shared) does not count.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock>;
    static time_point now()
    {
        timespec now {};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
    }
};

void BM_ScanToRawReadAndParse(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const Folder& f = folder(count);
    const WorkspaceStore store(f.path);
    simdjson::dom::parser parser;
    std::chrono::duration<double> scanTime {};
    std::chrono::duration<double> scanWall {}; // real time, which the scan's threads shorten
    std::chrono::duration<double> rawTime {};
    std::chrono::duration<double> simdjsonTime {};
    // One untimed round first: at 10,000 workspaces the run has few iterations, and the very
    // first pass over the folder (cold file cache, the allocator taking memory from the system for
    // the first time) would otherwise weigh on one side alone.
    benchmark::DoNotOptimize(store.scan());
    benchmark::DoNotOptimize(rawReadAndParse(f));
    benchmark::DoNotOptimize(simdjsonReadAndParse(f, parser));
    for (auto _ : state) {
        // Each side's result is made and freed inside its own clock.
        const auto start = Clock::now();
        const auto startWall = std::chrono::steady_clock::now();
        {
            WorkspaceScanResult result = store.scan();
            if (result.workspaces.size() != std::size_t(count) || !result.issues.empty())
                state.SkipWithError("the scan did not read the folder cleanly");
            benchmark::DoNotOptimize(result);
        }
        const auto afterScan = Clock::now();
        scanWall += std::chrono::steady_clock::now() - startWall;
        benchmark::DoNotOptimize(rawReadAndParse(f));
        const auto afterRaw = Clock::now();
        benchmark::DoNotOptimize(simdjsonReadAndParse(f, parser));
        const auto end = Clock::now();
        scanTime += afterScan - start;
        rawTime += afterRaw - afterScan;
        simdjsonTime += end - afterRaw;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double megabytes = static_cast<double>(f.bytes) * iterations / 1e6;
    state.counters["workspaces"] = count;
    state.counters["scan_ms"] = scanTime.count() * 1e3 / iterations;
    state.counters["scan_wall_ms"] = scanWall.count() * 1e3 / iterations;
    state.counters["raw_ms"] = rawTime.count() * 1e3 / iterations;
    state.counters["simdjson_ms"] = simdjsonTime.count() * 1e3 / iterations;
    state.counters["scan_to_simdjson_ratio"] = scanTime.count() / simdjsonTime.count();
    state.counters["scan_MBps"] = megabytes / scanTime.count();
    state.counters["raw_MBps"] = megabytes / rawTime.count();
    state.counters["simdjson_MBps"] = megabytes / simdjsonTime.count();
}

// The sample workspace with its applications' windows repeated (or cut) to `windows` windows.
Workspace withWindows(int windows)
{
    Workspace workspace = sample();
    auto& applications = workspace.snapshot.applications;
    std::vector<WindowSnapshot> all;
    for (const auto& application : applications)
        all.insert(all.end(), application.windows.begin(), application.windows.end());
    for (auto& application : applications)
        application.windows.clear();
    for (int i = 0; i < windows; ++i) {
        WindowSnapshot window = all[static_cast<std::size_t>(i) % all.size()];
        window.index = i;
        applications[static_cast<std::size_t>(i) % applications.size()].windows.push_back(std::move(window));
    }
    return workspace;
}

// One workspace's encoding at 10, 30 and 100 windows; "us_per_window" (in CPU time) stays flat
// when the encoding is linear in windows.
void BM_Encode(benchmark::State& state)
{
    const int windows = static_cast<int>(state.range(0));
    const Workspace workspace = withWindows(windows);
    std::size_t bytes = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        std::string text = Store::encode(workspace);
        bytes += text.size();
        benchmark::DoNotOptimize(text);
    }
    const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["us_per_window"] = elapsed.count() / static_cast<double>(state.iterations()) / windows;
}

void BM_Decode(benchmark::State& state)
{
    const std::string text = Store::encode(sample());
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
    const JsonValue document = WorkspaceCoding::parseDocument(Store::encode(sample()));
    for (auto _ : state) {
        Workspace workspace = WorkspaceCoding::decodeWorkspace(document);
        benchmark::DoNotOptimize(workspace);
    }
}

void BM_Migrate(benchmark::State& state)
{
    const Workspace& original = sample();
    for (auto _ : state) {
        Workspace workspace = Store::migrate(original);
        benchmark::DoNotOptimize(workspace);
    }
}

void BM_ParseOnly(benchmark::State& state)
{
    const std::string text = Store::encode(sample());
    for (auto _ : state) {
        JsonParseResult parsed = JsonReader::parse(text);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Every workspace of a folder of 100, 1,000 or 10,000 deleted through the store, as "Delete
// Everything" deletes them when the workspaces folder is a link to the folder that holds them:
// all at once (second argument 1: deleteWorkspaces, the folder listed and each file read once for
// all), or one deletion each (0: deleteWorkspace for each workspace, the folder read for each; at
// 100 and 1,000 only). Each iteration deletes from a folder of its own, made untimed; real time.
void BM_DeleteEveryWorkspace(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool atOnce = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto made = std::make_unique<Folder>(count);
        const WorkspaceStore store(made->path);
        state.ResumeTiming();
        int failures = 0;
        if (atOnce) {
            store.deleteWorkspaces(made->ids, [&](const Uuid&, const std::exception&) { ++failures; });
        } else {
            for (const auto& id : made->ids) {
                try {
                    store.deleteWorkspace(id);
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        }
        state.PauseTiming();
        const bool empty = std::filesystem::is_empty(made->path);
        made.reset();
        state.ResumeTiming();
        if (failures != 0 || !empty) {
            state.SkipWithError("a workspace was left");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_DeleteEveryWorkspace)
    ->Apply([](benchmark::internal::Benchmark* b) {
        b->Args({ 100, 1 });
        b->Args({ 100, 0 });
        if (kavelo::bench::smoke())
            return;
        b->Args({ 1000, 1 });
        b->Args({ 1000, 0 });
        b->Args({ 10000, 1 });
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kavelo::bench::iterations(5));
BENCHMARK(BM_Scan)
    ->Apply(kavelo::bench::sizes<100, 1000, 10000>)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawReadAndParse)->Apply(kavelo::bench::sizes<100, 1000, 10000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonReadAndParse)->Apply(kavelo::bench::sizes<100, 1000, 10000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanToRawReadAndParse)->Apply(kavelo::bench::sizes<100, 1000, 10000>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Apply(kavelo::bench::sizes<10, 30, 100>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Migrate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The scan allocates and frees as it does in the program, and the plain parse it is compared
    // with runs in the same process under the same settings.
    if (!bench::runWithProgramAllocator(argv))
        return 127;
    return kavelo::bench::runBenchmarks(argc, argv);
}
