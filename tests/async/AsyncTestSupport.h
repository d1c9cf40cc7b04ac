#pragma once

#include "async/Current.h"
#include "async/Executor.h"

#include <chrono>
#include <string>
#include <vector>

namespace kavelo::async::test {

// Counts live instances, to see that coroutine frames are destroyed.
struct Tracker {
    static inline int live = 0;
    Tracker() { ++live; }
    Tracker(const Tracker&) { ++live; }
    ~Tracker() { --live; }
};

// What a TimedLog holds, for comparing with the expected lines.
using Lines = std::vector<std::string>;

// Records "what@milliseconds" lines, the time taken from the running task's executor relative to
// `start`.
struct TimedLog {
    MonotonicTime start;
    Lines lines;

    void operator()(const std::string& what)
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now() - start).count();
        lines.push_back(what + "@" + std::to_string(ms));
    }
};

} // namespace kavelo::async::test
