/*
 * For each script window with a frame, collects the positions of the windows whose frame matches
 * and counts how many script windows claim each window. A pair is recorded only when both counts
 * are one: if script windows A and B both match window 0, its claim count is 2 and neither is
 * paired.
 */
#include "engine/capture/ScriptWindowPairing.h"

#include <cmath>

namespace kavelo::ScriptWindowPairing {

namespace {

bool near(double a, double b)
{
    // Inclusive: a difference of exactly 1.0 still counts as near.
    return std::fabs(a - b) <= tolerance;
}

bool matches(const Rect& a, const Rect& b)
{
    // All four edges must agree, so two windows of equal size that are offset by more than a point
    // do not match.
    return near(a.minX(), b.minX()) && near(a.minY(), b.minY()) && near(a.maxX(), b.maxX()) && near(a.maxY(), b.maxY());
}

} // namespace

std::map<std::int64_t, std::int64_t> pair(
    const std::vector<ScriptWindow>& scriptWindows, const std::vector<WindowSnapshot>& windows)
{
    // For each script window, the positions of the windows its frame matches.
    std::vector<std::vector<std::size_t>> candidates(scriptWindows.size());
    std::vector<int> claims(windows.size(), 0);
    for (std::size_t s = 0; s < scriptWindows.size(); ++s) {
        // A script window without a frame claims no window and stays unpaired.
        if (!scriptWindows[s].frame)
            continue;
        for (std::size_t w = 0; w < windows.size(); ++w) {
            if (matches(*scriptWindows[s].frame, windows[w].frame)) {
                candidates[s].push_back(w);
                ++claims[w];
            }
        }
    }
    std::map<std::int64_t, std::int64_t> pairs;
    for (std::size_t s = 0; s < scriptWindows.size(); ++s) {
        if (candidates[s].size() == 1 && claims[candidates[s].front()] == 1)
            pairs[scriptWindows[s].number] = windows[candidates[s].front()].index;
    }
    return pairs;
}

} // namespace kavelo::ScriptWindowPairing
