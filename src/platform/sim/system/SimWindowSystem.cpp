/*
 * Records window state in sets; hasState treats the STICKY state as set for any window put on
 * every desktop.
 */
#include "platform/sim/system/SimWindowSystem.h"

namespace kavelo::sim {

void SimWindowSystem::putOnEveryDesktop(WindowId window, bool shown)
{
    m_everyDesktop.insert(window);
    if (shown)
        ++m_shownRequests;
}

bool SimWindowSystem::hasState(WindowId window, std::string_view state)
{
    if (state == "STICKY" && m_everyDesktop.contains(window))
        return true;
    return m_states.contains({ window, std::string(state) });
}

} // namespace kavelo::sim
