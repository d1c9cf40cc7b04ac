#pragma once

#include "base/Geometry.h"

#include <optional>
#include <vector>

namespace kavelo::ui {

// Where a floating panel sits on its screen.
enum class PanelAnchor {
    Center, // centred, raised by a tenth of the visible height
    BottomTrailing, // 20 points in from the right and bottom edges
};

// The top-left corner of a panel of `size` anchored in `visibleFrame` (the screen's area without
// panels and docks), both in the window system's coordinates (origin top left, y downwards).
// None without a screen: the panel then keeps where it is.
std::optional<Point> panelOrigin(PanelAnchor anchor, std::optional<Rect> visibleFrame, Size size);

// Where the main window opens: where the last one was closed (`last`, its frame) while the middle
// of that frame lies on one of `visibleFrames` (the screens' areas without panels and docks), at
// its size; otherwise a window of `size` centred on `primary`, the first screen's visible area.
// None without a screen.
std::optional<Rect> mainWindowFrame(
    std::optional<Rect> last, Size size, const std::vector<Rect>& visibleFrames, std::optional<Rect> primary);

} // namespace kavelo::ui
