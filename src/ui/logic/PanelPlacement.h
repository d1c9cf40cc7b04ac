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

// Where a shown panel goes when its size changes, from `origin`, where it is: a bottom-trailing one
// keeps its corner (it grows upwards); a centred one keeps its top edge, so that what the person is
// typing in at its top stays under their eyes, centred again across and kept on the screen.
std::optional<Point> resizedPanelOrigin(PanelAnchor anchor, std::optional<Rect> visibleFrame, Size size, Point origin);

// Where the main window opens: where the last one was closed (`last`, its frame) while the middle
// of that frame lies on one of `visibleFrames` (the screens' areas without panels and docks), at
// its size; otherwise a window of `size` centred on `primary`, the first screen's visible area.
// None without a screen.
std::optional<Rect> mainWindowFrame(
    std::optional<Rect> last, Size size, const std::vector<Rect>& visibleFrames, std::optional<Rect> primary);

// Where a sheet of the main window opens: at `frame`, where the window manager would put it, moved
// sideways the least that keeps it `gap` clear of each of `panels` (the restore panel's frame)
// within `visibleFrame`; where it cannot clear them on that screen, where it is covered least. A
// sheet clear of them stays where it is. All frames as the window system has them (y downwards).
Rect sheetFrame(Rect frame, const std::vector<Rect>& panels, Rect visibleFrame, double gap = 12);

} // namespace kavelo::ui
