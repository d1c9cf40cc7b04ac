/*
 * Draws uniform indices from a Mersenne Twister seeded once from std::random_device.
 */
#include "platform/linux/StdRandomSource.h"

namespace kavelo::platform::linuxos {

StdRandomSource::StdRandomSource()
    : m_generator(std::random_device {}())
{
}

std::size_t StdRandomSource::index(std::size_t count)
{
    // Zero has no valid index, so it answers 0.
    if (count == 0)
        return 0;
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_generator);
}

} // namespace kavelo::platform::linuxos
