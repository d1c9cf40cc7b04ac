#pragma once

#include <cstddef>

namespace kavelo::platform {

// Random choices the program makes (a new workspace's colour).
class RandomSource {
public:
    virtual ~RandomSource() = default;

    // A number in [0, count); 0 when count is 0.
    virtual std::size_t index(std::size_t count) = 0;
};

} // namespace kavelo::platform
