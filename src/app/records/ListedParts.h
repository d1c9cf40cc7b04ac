#pragma once

#include "base/Geometry.h"
#include "engine/model/WorkspaceSnapshot.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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

// The index of a display identifier among a list form's, added when new. Wraps past 16 bits,
// which only a snapshot too large for a list form reaches (it is not listed so).
inline std::uint16_t identifierIndex(std::vector<std::string>& identifiers, std::string_view identifier)
{
    const auto found = std::find(identifiers.begin(), identifiers.end(), identifier);
    if (found != identifiers.end())
        return static_cast<std::uint16_t>(found - identifiers.begin());
    identifiers.emplace_back(identifier);
    return static_cast<std::uint16_t>(identifiers.size() - 1);
}

// A snapshot's window as a list form lists it, of the application at `application`; its display
// and its desktop's display noted among `identifiers`.
inline ListedWindow listedWindow(
    const WindowSnapshot& window, std::uint16_t application, std::vector<std::string>& identifiers)
{
    ListedWindow listed;
    listed.frame = window.frame;
    listed.index = window.index;
    listed.application = application;
    if (window.displayID)
        listed.displayID = identifierIndex(identifiers, *window.displayID);
    if (window.desktop) {
        listed.desktopDisplayID = identifierIndex(identifiers, window.desktop->displayID);
        listed.desktopIndex = window.desktop->index;
    }
    listed.isMinimized = window.isMinimized;
    listed.isFullscreen = window.isFullscreen;
    listed.fullscreenConfirmed = window.fullscreenConfirmed;
    return listed;
}

} // namespace kavelo::app
