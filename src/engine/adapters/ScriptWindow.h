#pragma once

#include "base/Geometry.h"

#include <cstdint>
#include <optional>

namespace kavelo {

// One window as an application's scripting interface lists it. Scripting interfaces number their
// windows in an order of their own, which need not be the order in which the accessibility
// interface lists them (windows on other desktops, windows that cannot be scripted), so such a
// number is not a window index. The capture pairs script windows with the application's windows
// by frame.
struct ScriptWindow {
    std::int64_t number = 0; // 0-based position in the script's window list
    std::optional<Rect> frame; // global points, top left; none when the script could not read it
    bool mayBePrivate = false; // private browsing, or a mode that could not be read

    friend bool operator==(const ScriptWindow&, const ScriptWindow&) = default;
};

} // namespace kavelo
