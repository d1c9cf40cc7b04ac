#pragma once

#include "base/Url.h"
#include "engine/model/ContextWindow.h"

#include <cstdint>
#include <optional>
#include <vector>

// Plans a browser restore: which saved addresses still need opening, and for each saved window
// whether they go into a window that is open now or into a new one. Pure; opens nothing.
namespace kavelo::BrowserRestorePlan {

// One planned window.
struct Step {
    // The `sourceWindowIndex` of the live window that receives the addresses; none: a new window.
    std::optional<std::int64_t> index;
    std::vector<Url> urls; // in the order to open them; never empty in a plan

    friend bool operator==(const Step&, const Step&) = default;
};

// The plan for `saved` (the workspace's context windows) against `live` (the browser's windows
// now). Saved addresses are decoded again (only web addresses survive, runs around the new-tab
// page are split); an address open anywhere in the browser, or planned already, is not planned
// again. A saved window goes into the first live window (with an index, not yet used, showing
// something) that shows one of its addresses; the rest go, in order, into an unused empty live
// window, else (with `reuseExistingWindow`) an unused live window, else a new window: a live
// window receives at most one saved window, so a session of several windows never folds into one.
// Matched steps come first, then the others, each in saved order.
std::vector<Step> make(
    const std::vector<ContextWindow>& saved, const std::vector<ContextWindow>& live, bool reuseExistingWindow);

} // namespace kavelo::BrowserRestorePlan
