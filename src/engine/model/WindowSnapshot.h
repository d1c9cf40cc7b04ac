#pragma once

#include "base/Geometry.h"
#include "base/Url.h"
#include "engine/model/DesktopSnapshot.h"
#include "engine/model/TabSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavelo {

// One captured window.
struct WindowSnapshot {
    std::optional<std::vector<TabSnapshot>> tabs; // native tabs folded into this window
    std::optional<std::string> title;
    std::optional<std::string> subrole; // such as "AXStandardWindow" or "AXDialog"
    std::optional<Url> documentURL;
    Rect frame;
    std::optional<std::string> displayID;
    std::optional<DesktopSnapshot> desktop;
    Rect normalizedFrame; // the frame as fractions of its display's frame
    bool isMinimized = false;
    bool isFullscreen = false;
    std::optional<bool> fullscreenConfirmed;
    std::int64_t index = 0; // position in the application's window list at capture

    WindowSnapshot() = default;
    // Leaves `tabs` none.
    WindowSnapshot(std::optional<std::string> title, std::optional<std::string> subrole, std::optional<Url> documentURL,
        Rect frame, std::optional<std::string> displayID, std::optional<DesktopSnapshot> desktop, Rect normalizedFrame,
        bool isMinimized, bool isFullscreen, std::optional<bool> fullscreenConfirmed, std::int64_t index)
        : title(std::move(title))
        , subrole(std::move(subrole))
        , documentURL(std::move(documentURL))
        , frame(frame)
        , displayID(std::move(displayID))
        , desktop(std::move(desktop))
        , normalizedFrame(normalizedFrame)
        , isMinimized(isMinimized)
        , isFullscreen(isFullscreen)
        , fullscreenConfirmed(fullscreenConfirmed)
        , index(index)
    {
    }

    friend bool operator==(const WindowSnapshot&, const WindowSnapshot&) = default;
};

} // namespace kavelo
