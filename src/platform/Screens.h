#pragma once

#include "base/Geometry.h"
#include "platform/CFValue.h"

#include <cstdint>
#include <vector>

namespace kavelo::platform {

// One screen as the platform describes it. Frames are in the platform's screen coordinates:
// origin at the bottom-left corner of the primary screen, y growing upwards.
struct Screen {
    std::uint64_t object = 0; // the screen object's identity: equal for the same screen object
    Rect frame;
    Rect visibleFrame; // without the menu bar and the Dock
    double backingScaleFactor = 1;
    // The device description; "NSScreenNumber" normally holds the display number, but may be
    // missing or hold a value of another type.
    CFValue deviceDescription = CFValue::dictionary();

    bool isSameObject(const Screen& other) const { return object == other.object; }
};

// The screen list (NSScreen.screens).
class Screens {
public:
    virtual ~Screens() = default;
    // In the platform's order; the first is the screen with the menu bar.
    virtual std::vector<Screen> screens() = 0;
};

} // namespace kavelo::platform
