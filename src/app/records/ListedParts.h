#pragma once

#include "base/Geometry.h"
#include "engine/model/WorkspaceSnapshot.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kavelo::app {

// One window of a list form: what the list's views draw of it. Its display and its desktop's
// display are indices into the list form's identifiers.
struct ListedWindow {
    static constexpr std::uint16_t none = 0xFFFF;
    Rect frame;
    std::int64_t index = 0;
    std::int64_t desktopIndex = 0;
    std::uint16_t application = 0;
    std::uint16_t displayID = none;
    std::uint16_t desktopDisplayID = none; // none: no desktop
    bool isMinimized = false;
    bool isFullscreen = false;
    std::optional<bool> fullscreenConfirmed;

    friend bool operator==(const ListedWindow&, const ListedWindow&) = default;
};

// One desktop of a list form; its display is an index into the list form's identifiers.
struct ListedDesktop {
    std::int64_t index = 0;
    std::uint16_t displayID = 0;

    friend bool operator==(const ListedDesktop&, const ListedDesktop&) = default;
};

struct ListedParts {
    std::int64_t windowCount = 0;
    std::int64_t tabs = 0;
    std::int64_t folders = 0;
    // The display identifiers the windows name, each once.
    std::vector<std::string> identifiers;
    std::vector<ListedWindow> windows; // in the snapshot's order
    std::optional<std::vector<ListedDesktop>> desktops;
    // The snapshot the views draw, while anything holds it.
    mutable std::mutex drawnLock;
    mutable std::weak_ptr<const WorkspaceSnapshot> drawn;
};

} // namespace kavelo::app
