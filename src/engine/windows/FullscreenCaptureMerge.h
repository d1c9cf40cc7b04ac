#pragma once

#include "engine/model/DesktopSnapshot.h"
#include "engine/model/DisplaySnapshot.h"
#include "engine/model/WindowSnapshot.h"
#include "engine/windows/HiddenWindowCandidate.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Turns windows that only the window server lists into window snapshots of a capture.
namespace kavelo::FullscreenCaptureMerge {

// The desktop of a window (its number) on the snapshot's desktops, preferring the given display.
using DesktopLookup = std::function<std::optional<DesktopSnapshot>(
    std::uint32_t windowID, const std::optional<std::string>& displayID)>;

// `windows` unchanged and in order, followed by one snapshot per hidden window, in order.
std::vector<WindowSnapshot> apply(std::vector<WindowSnapshot> windows, const std::vector<HiddenWindowCandidate>& hidden,
    const std::vector<DisplaySnapshot>& displays, const DesktopLookup& desktop);

} // namespace kavelo::FullscreenCaptureMerge
