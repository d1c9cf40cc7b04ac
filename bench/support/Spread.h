#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// The median, the 90th percentile (the time nine in ten stay within, the next higher one when it
// falls between two), lowest and highest of `times`, each multiplied by `scale`, as counters named
// after `name` ("<name>", "<name>_p90", "<name>_min", "<name>_max").
inline void spread(benchmark::State& state, const std::string& name, std::vector<double> times, double scale = 1.0)
{
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    const auto ninth = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(times.size()))) - 1;
    state.counters[name] = times[times.size() / 2] * scale;
    state.counters[name + "_p90"] = times[std::min(ninth, times.size() - 1)] * scale;
    state.counters[name + "_min"] = times.front() * scale;
    state.counters[name + "_max"] = times.back() * scale;
}
