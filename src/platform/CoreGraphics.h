#pragma once

#include "base/Uuid.h"
#include "platform/CFValue.h"

#include <cstdint>
#include <optional>

namespace kavelo::platform {

// The public window-server calls: the window list and display UUIDs.
class CoreGraphics {
public:
    // Options of CGWindowListCopyWindowInfo.
    static constexpr std::uint32_t kCGWindowListOptionAll = 0;
    static constexpr std::uint32_t kCGWindowListOptionOnScreenOnly = 1 << 0;
    static constexpr std::uint32_t kCGWindowListExcludeDesktopElements = 1 << 4;
    static constexpr std::uint32_t kCGNullWindowID = 0;

    virtual ~CoreGraphics() = default;

    // An array of window dictionaries, front to back, with the keys "kCGWindowOwnerPID",
    // "kCGWindowLayer", "kCGWindowNumber" and "kCGWindowBounds" (a dictionary with "X", "Y",
    // "Width" and "Height" in global points, origin at the top left of the primary display), and
    // possibly more; none when the list is unavailable.
    virtual std::optional<CFValue> CGWindowListCopyWindowInfo(std::uint32_t options, std::uint32_t relativeToWindow)
        = 0;

    // The UUID of the display with this display number, or none.
    virtual std::optional<Uuid> CGDisplayCreateUUIDFromDisplayID(std::uint32_t display) = 0;
};

} // namespace kavelo::platform
