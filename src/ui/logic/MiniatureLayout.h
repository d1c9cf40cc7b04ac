#pragma once

#include "base/Geometry.h"

#include <cstddef>
#include <vector>

namespace kavelo {
struct DesktopSnapshot;
struct DisplaySnapshot;
struct WorkspaceSnapshot;
} // namespace kavelo

namespace kavelo::ui {

// One window card of a miniature, in the drawing's coordinates (origin top left, y downwards).
struct MiniatureCard {
    std::size_t application = 0; // index into the snapshot's applications
    std::size_t window = 0; // index into that application's windows
    Rect rect;
    double stripHeight = 0; // the tinted strip along the card's top
    bool showsIcon = false;
    Point iconOrigin; // top-left corner of the icon, when shown

    friend bool operator==(const MiniatureCard&, const MiniatureCard&) = default;
};

// Where everything of one miniature goes: display plates first (in list order), then window cards
// in the order they are drawn (applications in snapshot order, windows in stored order; a later
// card covers the earlier ones).
struct MiniatureLayout {
    std::vector<Rect> plates;
    std::vector<MiniatureCard> cards;
    Rect bounds; // the union of the listed displays' frames, in global points
    double scale = 0;
    double iconSize = 0;
};

// The display a snapshot without displays is drawn on: no identifier, 16 × 10 points at the
// origin, primary.
DisplaySnapshot placeholderDisplay();

// The scaled-down picture of a snapshot's displays and windows in a space of `offered` points.
// With `desktop` only that desktop's windows are drawn, on its display alone when the snapshot
// lists that display (else on every display). Minimised windows are never drawn; a full-screen
// window fills its display; windows are clipped to the displays' bounding box and inset by a
// point, and cards of 2 points or less either way are left out. An `iconSize` of 0 or less draws
// no icons.
MiniatureLayout layoutMiniature(
    const WorkspaceSnapshot& snapshot, const DesktopSnapshot* desktop, Size offered, double iconSize);

} // namespace kavelo::ui
