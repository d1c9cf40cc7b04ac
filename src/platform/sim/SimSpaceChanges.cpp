// The window server's changes of spaces: moving windows, removing desktops, ending full-screen
// spaces.
#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <stdexcept>

namespace kavelo::sim {

// Finds the display in three steps: the display of the first of the window's spaces that still
// exists, else the display whose frame contains the window's centre, else the first display;
// nullopt only when displayAt(0) gives none.
std::optional<std::uint32_t> SimDesktop::displayOf(const SimWindow& window)
{
    for (const auto id : window.spaces) {
        if (const auto* s = space(id))
            return s->display;
    }
    const Point centre { window.frame.midX(), window.frame.midY() };
    for (const auto* d : displays()) {
        if (d->frame.contains(centre))
            return d->number;
    }
    if (const auto* first = displayAt(0))
        return first->number;
    return std::nullopt;
}

// The first user desktop (type 0) in the display's own space order, skipping `except`; space(id)
// is dereferenced unchecked, so every id in holder.spaces must name a live space.
std::optional<SpaceID> SimDesktop::firstDesktop(const SimDisplay& holder, std::optional<SpaceID> except)
{
    for (const auto id : holder.spaces) {
        if (space(id)->type == 0 && id != except)
            return id;
    }
    return std::nullopt;
}

// Ends each type 4 space among those given that no window lists any more. A display that was
// showing it falls back to its first desktop, else its first remaining space, else 0.
void SimDesktop::dropUnusedFullscreenSpaces(const std::vector<SpaceID>& spaces)
{
    for (const auto id : spaces) {
        const auto* s = space(id);
        if (!s || s->type != 4)
            continue;
        const bool used = std::any_of(m_windows.begin(), m_windows.end(), [&](const auto& entry) {
            return std::find(entry.second.spaces.begin(), entry.second.spaces.end(), id) != entry.second.spaces.end();
        });
        if (used)
            continue;
        auto& holder = *display(s->display);
        std::erase(holder.spaces, id);
        if (holder.currentSpace == id) {
            const auto first = firstDesktop(holder);
            holder.currentSpace = first ? *first : (holder.spaces.empty() ? 0 : holder.spaces.front());
        }
        m_spaces.erase(id);
    }
}

void SimDesktop::moveWindow(CGWindowID number, SpaceID id)
{
    auto* w = window(number);
    const auto* target = space(id);
    if (!w || !target)
        return;
    // Crossing displays keeps the window's offset from the display's origin: a frame at (1500,
    // 100) moving from a display at (1440, 0) to one at (0, 0) lands at (60, 100).
    if (const auto from = displayOf(*w); from && *from != target->display) {
        const Rect a = display(*from)->frame;
        const Rect b = display(target->display)->frame;
        const Rect f = w->frame.standardized();
        w->frame = Rect(f.minX() - a.minX() + b.minX(), f.minY() - a.minY() + b.minY(), f.width(), f.height());
    }
    // The old spaces are copied before the window is put on the target alone, so a full-screen
    // space it just left can be dropped once empty.
    const auto previous = w->spaces;
    w->spaces = { id };
    dropUnusedFullscreenSpaces(previous);
}

// Only user desktops can be removed, and only while their display has another; windows on it move
// to that other desktop without listing it twice, and a display showing it shows that one instead.
void SimDesktop::removeDesktop(SpaceID id)
{
    const auto* removed = space(id);
    if (!removed || removed->type != 0)
        throw std::invalid_argument("no desktop with this identifier");
    auto& holder = *display(removed->display);
    const auto remaining = firstDesktop(holder, id);
    if (!remaining)
        throw std::invalid_argument("a display keeps at least one desktop");
    for (auto& [number, w] : m_windows) {
        if (std::find(w.spaces.begin(), w.spaces.end(), id) == w.spaces.end())
            continue;
        std::erase(w.spaces, id);
        if (std::find(w.spaces.begin(), w.spaces.end(), *remaining) == w.spaces.end())
            w.spaces.push_back(*remaining);
    }
    std::erase(holder.spaces, id);
    if (holder.currentSpace == id)
        holder.currentSpace = *remaining;
    m_spaces.erase(id);
}

} // namespace kavelo::sim
