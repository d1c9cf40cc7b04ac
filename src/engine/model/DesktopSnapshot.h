#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kavelo {

// One desktop (Space) of one display.
struct DesktopSnapshot {
    std::string displayID; // the DisplaySnapshot::id of the display that holds it
    std::int64_t index = 0; // among that display's user desktops, from 0
    std::optional<std::string> uuid; // the window server's identifier, when known

    DesktopSnapshot() = default;
    DesktopSnapshot(std::string displayID, std::int64_t index, std::optional<std::string> uuid)
        : displayID(std::move(displayID))
        , index(index)
        , uuid(std::move(uuid))
    {
    }

    // The desktop's key: displayID + "#desktop#" + index in decimal. The uuid takes no part, so two
    // desktops can share a key and still differ.
    std::string id() const;

    friend bool operator==(const DesktopSnapshot&, const DesktopSnapshot&) = default;
};

} // namespace kavelo

template <> struct std::hash<kavelo::DesktopSnapshot> {
    std::size_t operator()(const kavelo::DesktopSnapshot& desktop) const noexcept;
};
