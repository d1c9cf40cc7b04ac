// Displays that are connected and disconnected while the simulated desktop runs.
#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <stdexcept>

namespace kavelo::sim {

// Moves every window on the removed display onto the primary display, which is the front of
// m_displayOrder, and then drops the removed display and its spaces. The display must exist, at
// least two displays must be present, and the primary display can never be removed.
void SimDesktop::removeDisplay(std::uint32_t number)
{
    auto* removed = display(number);
    if (!removed)
        throw std::invalid_argument("no display with this number");
    if (m_displayOrder.size() < 2)
        throw std::invalid_argument("the last display cannot be removed");
    if (m_displayOrder.front() == number)
        throw std::invalid_argument("the primary display cannot be removed");

    auto& remaining = *display(m_displayOrder.front());
    const auto shown = space(remaining.currentSpace);
    // Windows go to the space the primary display shows if it is a desktop (type 0), otherwise to
    // its first desktop; when there is none, the moved windows end up in no space.
    const auto target = shown && shown->type == 0 ? std::optional(shown->id) : firstDesktop(remaining);
    const Rect from = removed->frame.standardized();
    const Rect to = remaining.visibleFrame.standardized();
    // This is a copy, because the removed display and its spaces are erased after the loop.
    const std::vector<SpaceID> gone = removed->spaces;
    for (auto& [windowNumber, w] : m_windows) {
        const bool onRemoved = std::any_of(w.spaces.begin(), w.spaces.end(),
            [&](SpaceID id) { return std::find(gone.begin(), gone.end(), id) != gone.end(); });
        if (!onRemoved)
            continue;
        // Full-screen windows leave full screen; every window keeps its place relative to the
        // display as far as the remaining one's visible frame allows.
        if (w.fullscreen && w.changeState.frameBeforeFullscreen)
            w.frame = *w.changeState.frameBeforeFullscreen;
        w.fullscreen = false;
        w.changeState = {};
        const Rect f = w.frame.standardized();
        const double width = std::min(f.width(), to.width());
        const double height = std::min(f.height(), to.height());
        // The offset from the old display is kept where it fits. For example, with the old display
        // at x 1920 and the new visible frame at x 0 and 1440 wide, an 800-wide window at 2020
        // lands at 100, and one at 2900 is clamped to 640.
        const double x = std::clamp(to.minX() + (f.minX() - from.minX()), to.minX(), to.maxX() - width);
        const double y = std::clamp(to.minY() + (f.minY() - from.minY()), to.minY(), to.maxY() - height);
        w.frame = Rect(x, y, width, height);
        w.spaces.clear();
        if (target)
            w.spaces.push_back(*target);
    }
    for (const auto id : gone)
        m_spaces.erase(id);
    std::erase(m_displayOrder, number);
    m_displays.erase(number);
}

} // namespace kavelo::sim
