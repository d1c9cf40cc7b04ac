#pragma once

#include <string>

namespace kavelo {

// An integration this build knows but cannot offer, with the reason shown to the user. Identified
// by `id`.
struct UnavailableAdapter {
    std::string id;
    std::string name;
    std::string reason;

    friend bool operator==(const UnavailableAdapter&, const UnavailableAdapter&) = default;
};

} // namespace kavelo
