#pragma once

#include "engine/model/DisplaySnapshot.h"
#include "engine/model/WindowSnapshot.h"
#include "engine/windows/DisplayMapper.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavelo {

// A workspace's saved displays against the displays connected now: the current display each saved
// display's things go to (DisplayMapper::targetDisplay, worked out once per saved display), and
// where a saved window goes. A plain value; made once per restore and handed to every step that
// places something.
class DisplayMap {
public:
    DisplayMap() = default;
    DisplayMap(std::vector<DisplaySnapshot> saved, std::vector<DisplaySnapshot> current);

    const std::vector<DisplaySnapshot>& saved() const { return m_saved; }
    const std::vector<DisplaySnapshot>& current() const { return m_current; }

    // The current display for things of the saved display `savedDisplayID`: its own target, or the
    // fallback display for an identifier the saved list does not hold (or none). None only when no
    // display is connected.
    std::optional<DisplaySnapshot> target(const std::optional<std::string>& savedDisplayID) const;

    // The frame a saved window gets now (DisplayMapper::place). None only when no display is
    // connected.
    std::optional<DisplayMapper::Placement> place(const WindowSnapshot& window) const;

    // The current display that shows the frame `frame` (Displays::display).
    std::optional<DisplaySnapshot> currentHolding(const Rect& frame) const;

    // Whether a display with this identifier is connected now.
    bool isConnected(const std::string& displayID) const;

    friend bool operator==(const DisplayMap&, const DisplayMap&) = default;

private:
    std::vector<DisplaySnapshot> m_saved;
    std::vector<DisplaySnapshot> m_current;
    std::map<std::string, DisplaySnapshot, std::less<>> m_targets; // by saved display identifier
    std::optional<DisplaySnapshot> m_fallback; // for anything of no saved display
};

} // namespace kavelo
