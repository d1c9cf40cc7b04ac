// The start-up benchmark's floor for reading a library (scripts/bench-startup): every workspace
// file of a data folder read and parsed by simdjson, one parser kept across the files, on one
// thread. Prints the process's CPU time it took and how many files and bytes it read.
//   kavelo_bench_parse DATA_FOLDER
#include <simdjson.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

double cpuMilliseconds()
{
    timespec cpu {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) * 1e-6;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kavelo_bench_parse DATA_FOLDER\n";
        return 2;
    }
    const double start = cpuMilliseconds();
    simdjson::dom::parser parser;
    std::size_t files = 0;
    std::size_t bytes = 0;
    std::error_code error;
    for (const auto& entry :
        std::filesystem::directory_iterator(std::filesystem::path(argv[1]) / "workspaces", error)) {
        if (entry.path().extension() != ".json")
            continue;
        simdjson::padded_string text;
        simdjson::dom::element document;
        if (simdjson::padded_string::load(entry.path().string()).get(text) != simdjson::SUCCESS
            || parser.parse(text).get(document) != simdjson::SUCCESS) {
            std::cerr << "kavelo_bench_parse: cannot parse " << entry.path() << '\n';
            return 1;
        }
        ++files;
        bytes += text.size();
    }
    if (error) {
        std::cerr << "kavelo_bench_parse: " << error.message() << '\n';
        return 1;
    }
    std::printf("parse-cpu-ms %.1f files %zu bytes %zu\n", cpuMilliseconds() - start, files, bytes);
    return 0;
}
