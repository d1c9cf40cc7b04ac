#pragma once

// What every benchmark program's main() ends with, and the smoke run of the test suite.
//
// runBenchmarks() runs the benchmarks asked for and ends the program with 1 when one of them stopped
// with an error (its own check failed: SkipWithError) or an argument was not understood; the
// benchmark library itself reports the error and ends with 0.
//
// With KAVELO_BENCH_SMOKE set (the tests' run of every benchmark program, bench/CMakeLists.txt),
// each benchmark runs once at its smallest size: the sizes registered through sizes<...> come down
// to the first, a benchmark's one size given through fixedSize() to its smaller one for the smoke
// run, the iteration counts given through iterations() to one, and a benchmark without a count
// stops after its first iteration. It checks that the benchmarks run and that their own
// checks pass, and measures nothing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace kavelo::bench {

inline bool smoke()
{
    // Read while the benchmarks register themselves, before main().
    static const bool on = std::getenv("KAVELO_BENCH_SMOKE") != nullptr;
    return on;
}

// A fixed iteration count: `count`, one in the smoke run.
inline benchmark::IterationCount iterations(benchmark::IterationCount count)
{
    return smoke() ? 1 : count;
}

// The sizes a benchmark runs at (benchmark->Apply(sizes<1000, 10000>)), smallest first: only that
// one in the smoke run.
template <std::int64_t First, std::int64_t... More> void sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(First);
    if (!smoke())
        (benchmark->Arg(More), ...);
}

// A benchmark's one size, where it has no smaller one: `size`, or `smokeSize` in the smoke run (a
// library of 10,000 workspaces takes minutes to make under the sanitizers).
inline int fixedSize(int size, int smokeSize)
{
    return smoke() ? smokeSize : size;
}

namespace detail {
// Shows what the reporter chosen by the flags shows, and keeps the benchmarks that stopped with an
// error.
class ErrorsKept : public benchmark::BenchmarkReporter {
public:
    explicit ErrorsKept(std::unique_ptr<benchmark::BenchmarkReporter> shown)
        : m_shown(std::move(shown))
    {
    }
    bool ReportContext(const Context& context) override { return m_shown->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                errors.push_back(run.benchmark_name() + ": " + run.error_message);
        }
        m_shown->ReportRuns(runs);
    }
    void Finalize() override { m_shown->Finalize(); }

    std::vector<std::string> errors;

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_shown;
};
} // namespace detail

inline int runBenchmarks(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    // Before the program's own arguments, which may ask for more.
    static char oneIteration[] = "--benchmark_min_time=0";
    if (smoke() && !arguments.empty())
        arguments.insert(arguments.begin() + 1, oneIteration);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    detail::ErrorsKept reporter { std::unique_ptr<benchmark::BenchmarkReporter>(
        benchmark::CreateDefaultDisplayReporter()) };
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string& error : reporter.errors)
        std::cerr << "stopped with an error: " << error << '\n';
    if (ran == 0 && smoke()) {
        std::cerr << "no benchmark ran\n";
        return 1;
    }
    return reporter.errors.empty() ? 0 : 1;
}

} // namespace kavelo::bench
