#pragma once

#include "base/Geometry.h"
#include "engine/model/DisplaySnapshot.h"
#include "platform/Screens.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The displays in the system's one coordinate space (points, origin at the top left of the primary
// display, y growing downwards), their identifiers, and frames as fractions of a display.
namespace kavelo::Displays {

// One snapshot per screen of the installed platform, in its screen order; the first is primary.
// This is the only place where the platform's bottom-left screen coordinates are converted.
std::vector<DisplaySnapshot> current();

// The screen's display number: the device description's "NSScreenNumber" when it holds a number
// exactly representable as an unsigned 32-bit value; none otherwise (missing, another type, a
// fraction, negative, too large). Every reader of the screen number goes through this rule.
std::optional<std::uint32_t> screenNumber(const platform::Screen& screen);

// The display's UUID text (upper case, 8-4-4-4-12), else the size-and-scale form
// "<width>x<height>@<scale>" (see sizeIdentifier).
std::string identifier(const platform::Screen& screen);

// "<width>x<height>@<scale>": width and height truncated towards zero, the scale in its shortest
// round-trip decimal form, always with a fractional part ("1440x900@2.0", "1511x982@1.5").
std::string sizeIdentifier(const Rect& frame, double scale);

// `rect` as fractions of `display`: the zero rectangle when the display has no area; not clamped.
Rect normalize(const Rect& rect, const Rect& display);
// The inverse of normalize, without a guard.
Rect denormalize(const Rect& normalized, const Rect& display);

// The first display whose frame contains the rectangle's centre, else the one that overlaps it
// most (the earlier one on equal areas), else none.
std::optional<DisplaySnapshot> display(const Rect& containing, const std::vector<DisplaySnapshot>& displays);

} // namespace kavelo::Displays
