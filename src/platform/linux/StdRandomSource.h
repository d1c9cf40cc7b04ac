#pragma once

#include "platform/system/RandomSource.h"

#include <random>

namespace kavelo::platform::linuxos {

// Random choices from a generator seeded by the system's random device.
class StdRandomSource final : public RandomSource {
public:
    StdRandomSource();

    std::size_t index(std::size_t count) override;

private:
    std::mt19937_64 m_generator;
};

} // namespace kavelo::platform::linuxos
