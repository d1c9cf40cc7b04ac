#pragma once

#include "async/Task.h"
#include "engine/model/DesktopSnapshot.h"
#include "engine/windows/DesktopCreation.h"
#include "engine/windows/DesktopPreparation.h"
#include "engine/windows/DisplayMap.h"
#include "engine/windows/NativeDesktop.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kavelo::DesktopSpaces {

// Desktop planning and preparation (DesktopPlanning.cpp). Only saved desktops with an index from
// 0 to 15 take part; saved desktops are keyed by DesktopSnapshot::id().

inline constexpr const char* unreadableLayoutFailure
    = "macOS did not expose the current desktop layout; no desktops were created";
// The same after desktops were created: the layout could not be read again to place windows.
inline constexpr const char* layoutLostFailure
    = "Desktops were created, then macOS did not expose the desktop layout; windows stay on their current desktops";

// The number of desktops of `layout` on the display `displayID`.
std::int64_t desktopCount(const std::vector<NativeDesktop>& layout, const std::string& displayID);

// The position each saved desktop should take on the display its saved display maps onto now.
// Displays still connected are planned first and keep their positions; the desktops of a display
// that now maps onto one already planned for are stacked after its positions, keeping their gaps.
std::map<std::string, std::int64_t> preferredIndices(
    const std::vector<DesktopSnapshot>& saved, const DisplayMap& displays);

// Pairs each saved desktop with a live desktop of its target display: first by uuid, then at its
// planned position, else at the nearest free position (the lower on a tie). A live desktop is
// given at most once; a saved desktop whose planned position has no live desktop stays unpaired.
std::map<std::string, std::uint64_t> resolveTargets(
    const std::vector<DesktopSnapshot>& saved, const std::vector<NativeDesktop>& current, const DisplayMap& displays);

// How preparation creates desktops: brings display `displayID` up to `total` desktops (see
// createDesktops).
using CreateDesktops = std::function<async::Task<DesktopCreation>(std::int64_t total, std::string displayID)>;

// Creates the desktops the plan needs on each display (ascending by display identifier) and pairs
// every saved desktop with a live one. An unreadable layout, before or after a creation, stops
// everything with unreadableLayoutFailure, or layoutLostFailure once desktops were created. Each creation failure is
// logged through Log::restore(). Cancellation stops before the next display; what was created so far is reported. Never
// fails.
async::Task<DesktopPreparation> prepare(
    std::vector<DesktopSnapshot> saved, DisplayMap displays, CreateDesktops createDesktops = {});

} // namespace kavelo::DesktopSpaces
