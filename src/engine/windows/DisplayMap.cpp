/*
 * Precomputes, for each saved display identifier, the current display its contents go to, plus one
 * fallback for identifiers the saved list lacks, so target() is a map lookup during a restore.
 * Window placement and the display under a frame are handed to DisplayMapper and Displays with the
 * two stored lists.
 */
#include "engine/windows/DisplayMap.h"

#include "engine/windows/Displays.h"

#include <algorithm>

namespace kavelo {

DisplayMap::DisplayMap(std::vector<DisplaySnapshot> saved, std::vector<DisplaySnapshot> current)
    : m_saved(std::move(saved))
    , m_current(std::move(current))
{
    // With no identifier targetDisplay answers the first primary current display, else the first;
    // it is none only when no display is connected, and then the map stays empty so target() also
    // answers none.
    m_fallback = DisplayMapper::targetDisplay(std::nullopt, m_saved, m_current);
    if (!m_fallback)
        return;
    // The first saved display of an identifier stands for it, as it does in the mapper.
    for (const DisplaySnapshot& display : m_saved) {
        if (!m_targets.contains(display.id))
            m_targets.emplace(display.id, *DisplayMapper::targetDisplay(display.id, m_saved, m_current));
    }
}

std::optional<DisplaySnapshot> DisplayMap::target(const std::optional<std::string>& savedDisplayID) const
{
    if (savedDisplayID) {
        if (const auto found = m_targets.find(*savedDisplayID); found != m_targets.end())
            return found->second;
    }
    return m_fallback;
}

std::optional<DisplayMapper::Placement> DisplayMap::place(const WindowSnapshot& window) const
{
    return DisplayMapper::place(window, m_saved, m_current);
}

std::optional<DisplaySnapshot> DisplayMap::currentHolding(const Rect& frame) const
{
    return Displays::display(frame, m_current);
}

bool DisplayMap::isConnected(const std::string& displayID) const
{
    return std::any_of(
        m_current.begin(), m_current.end(), [&](const DisplaySnapshot& display) { return display.id == displayID; });
}

} // namespace kavelo
