#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kavelo {

// What one call that adds desktops to a display achieved.
struct DesktopCreation {
    std::int64_t created = 0; // how many desktops the display gained during the call, never below 0
    std::optional<std::string> failure; // why fewer than asked exist; none on success

    friend bool operator==(const DesktopCreation&, const DesktopCreation&) = default;
};

} // namespace kavelo
