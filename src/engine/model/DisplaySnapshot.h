#pragma once

#include "base/Geometry.h"

#include <string>

namespace kavelo {

// One display present at capture.
struct DisplaySnapshot {
    std::string id; // the display's UUID text, else "<width>x<height>@<scale>"
    Rect frame;
    Rect visibleFrame; // the part of the frame available to windows
    double scale = 1; // backing scale factor
    bool isPrimary = false;

    DisplaySnapshot() = default;
    DisplaySnapshot(std::string id, Rect frame, Rect visibleFrame, double scale, bool isPrimary)
        : id(std::move(id))
        , frame(frame)
        , visibleFrame(visibleFrame)
        , scale(scale)
        , isPrimary(isPrimary)
    {
    }

    friend bool operator==(const DisplaySnapshot&, const DisplaySnapshot&) = default;
};

} // namespace kavelo
