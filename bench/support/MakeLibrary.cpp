// Fills a data folder's library with workspaces as a capture makes them, for measuring the
// program with a large library (scripts/bench-startup).
//
//   kavelo_bench_library <data folder> <count>
#include "engine/store/WorkspaceStore.h"
#include "support/BenchWorkspaces.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>

int main(int argc, char** argv)
{
    int count = 0;
    const std::string_view countText = argc == 3 ? argv[2] : "";
    const auto [end, error] = std::from_chars(countText.data(), countText.data() + countText.size(), count);
    if (argc != 3 || error != std::errc() || end != countText.data() + countText.size() || count < 0
        || count > 100'000) {
        std::fputs("usage: kavelo_bench_library <data folder> <count, 0 to 100000>\n", stderr);
        return 2;
    }
    std::mt19937 random(20250304);
    const kavelo::WorkspaceStore store(std::filesystem::path(argv[1]) / "workspaces");
    for (int i = 0; i < count; ++i)
        store.save(kavelo::bench::capturedWorkspace(i, random));
    return 0;
}
