#pragma once

#include "base/Geometry.h"

#include <cstdint>

namespace kavelo {

// A standard window of a process that the window server lists but the accessibility interface
// did not give (a window on another desktop, a full-screen window on its own space).
struct HiddenWindowCandidate {
    std::uint32_t windowID = 0; // window-server window number
    Rect frame; // global points, as the window server gives the bounds
    bool isFullscreen = false; // it lies on a full-screen space

    friend bool operator==(const HiddenWindowCandidate&, const HiddenWindowCandidate&) = default;
};

} // namespace kavelo
