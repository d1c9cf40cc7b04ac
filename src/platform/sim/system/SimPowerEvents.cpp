#include "platform/sim/system/SimPowerEvents.h"

namespace kavelo::sim {

std::size_t SimPowerEvents::fire(platform::PowerEvent event)
{
    auto notice = std::make_shared<Notice>(Notice { event, 0 });
    m_notices.push_back(notice);
    const std::size_t number = m_notices.size() - 1;
    if (m_handler) {
        auto handler = m_handler;
        // The notice is held by the action, so a late `done` after this object is gone is safe.
        handler(event, [notice] { ++notice->doneCalls; });
    }
    return number;
}

} // namespace kavelo::sim
