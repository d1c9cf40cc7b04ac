#pragma once

#include "base/Geometry.h"
#include "engine/model/DisplaySnapshot.h"
#include "engine/model/WindowSnapshot.h"

#include <optional>
#include <string>
#include <vector>

// Maps saved displays onto the displays connected now and places saved windows on them. Pure
// functions of their arguments.
namespace kavelo::DisplayMapper {

// Where a saved window goes now.
struct Placement {
    Rect frame; // global points
    bool adjusted = false; // the window does not get its saved frame back unchanged

    friend bool operator==(const Placement&, const Placement&) = default;
};

// The current display on which things of the saved display `displayID` belong now: the current
// display with that identifier when the saved list holds it, else the current display of the same
// size and scale nearest to where it sat relative to the primary, else the fallback display (the
// first marked primary, else the first). None only when `current` is empty.
std::optional<DisplaySnapshot> targetDisplay(const std::optional<std::string>& displayID,
    const std::vector<DisplaySnapshot>& saved, const std::vector<DisplaySnapshot>& current);

// The frame a saved window gets on the current displays. None only when `current` is empty.
std::optional<Placement> place(const WindowSnapshot& window, const std::vector<DisplaySnapshot>& saved,
    const std::vector<DisplaySnapshot>& current);

// `rect` moved (and, where it is too large, shrunk) into `bounds`.
Rect clamp(const Rect& rect, const Rect& bounds);

// Among the current displays of exactly the saved display's size and scale, the one that sits
// nearest to where it sat relative to the primary display.
std::optional<DisplaySnapshot> bestTopologyMatch(const DisplaySnapshot& display,
    const std::vector<DisplaySnapshot>& saved, const std::vector<DisplaySnapshot>& current);

} // namespace kavelo::DisplayMapper
