#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kavelo {

// The outcome of preparing the desktops of a restore.
struct DesktopPreparation {
    // Saved-desktop key (DesktopSnapshot::id()) -> the space identifier of the live desktop it
    // was paired with. Unpaired saved desktops have no entry.
    std::map<std::string, std::uint64_t> targets;
    std::int64_t created = 0; // desktops created during the preparation
    std::vector<std::string> failures; // one text per problem, in the order they happened

    friend bool operator==(const DesktopPreparation&, const DesktopPreparation&) = default;
};

} // namespace kavelo
