/*
 * Decides whether a toggle opens the switcher, ignoring one request that arrives within
 * closingWindow of the recorded close.
 */
#include "ui/logic/SwitcherToggle.h"

namespace kavelo::ui {

bool SwitcherToggle::opens(bool visible, Clock::time_point now)
{
    if (visible)
        return false;
    const bool justClosed = m_closedAt && now >= *m_closedAt && now - *m_closedAt < closingWindow;
    m_closedAt.reset();
    return !justClosed;
}

} // namespace kavelo::ui
