#include "platform/sim/system/SimRandomSource.h"

namespace kavelo::sim {

std::size_t SimRandomSource::index(std::size_t count)
{
    ++m_calls;
    if (count == 0)
        return 0;
    if (!m_queued.empty()) {
        const auto value = m_queued.front();
        m_queued.pop_front();
        return value % count;
    }
    // The generator's raw output, not a standard distribution, so a seed gives the same sequence
    // with every standard library.
    return std::size_t(m_engine() % count);
}

} // namespace kavelo::sim
