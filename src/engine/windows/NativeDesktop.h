#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kavelo {

// One live user desktop as the window server reports it. Never stored.
struct NativeDesktop {
    std::uint64_t id = 0; // the window server's space identifier
    std::string displayID; // in the form of DisplaySnapshot::id
    std::int64_t index = 0; // among the user desktops of that display, from 0
    std::optional<std::string> uuid; // absent when the window server reports none or ""

    friend bool operator==(const NativeDesktop&, const NativeDesktop&) = default;
};

} // namespace kavelo
