/*
 * Decides which connected display takes over each saved display and what frame a saved window gets
 * there. A display is matched by identifier, then by exact size and scale with ties settled by
 * position relative to the primary, then falls back to the primary or first display. Every frame
 * returned is clamped into the chosen display's visible frame: a window keeps its global frame
 * when its display is unchanged, and otherwise is rebuilt from its fractions of the display.
 */
#include "engine/windows/DisplayMapper.h"

#include "engine/windows/Displays.h"

#include <algorithm>

namespace kavelo::DisplayMapper {

namespace {

const DisplaySnapshot* firstPrimary(const std::vector<DisplaySnapshot>& displays)
{
    for (const auto& display : displays) {
        if (display.isPrimary)
            return &display;
    }
    return nullptr;
}

// The first display marked primary, else the first display.
const DisplaySnapshot* fallback(const std::vector<DisplaySnapshot>& displays)
{
    if (const auto* primary = firstPrimary(displays))
        return primary;
    return displays.empty() ? nullptr : &displays.front();
}

const DisplaySnapshot* withID(const std::vector<DisplaySnapshot>& displays, const std::string& id)
{
    for (const auto& display : displays) {
        if (display.id == id)
            return &display;
    }
    return nullptr;
}

Point relativePosition(const DisplaySnapshot& display, const DisplaySnapshot& primary)
{
    // Offset of the two centres in units of the primary's size. For example, a primary 1440 wide
    // centred at x 720 and a display centred at 2160 give x = 1.0. The max with 1.0 keeps a
    // zero-sized primary from dividing by zero.
    return { (display.frame.midX() - primary.frame.midX()) / std::max(1.0, primary.frame.width()),
        (display.frame.midY() - primary.frame.midY()) / std::max(1.0, primary.frame.height()) };
}

Rect rebuilt(const Rect& normalized, const DisplaySnapshot& display)
{
    return clamp(Displays::denormalize(normalized, display.frame), display.visibleFrame);
}

} // namespace

std::optional<DisplaySnapshot> bestTopologyMatch(const DisplaySnapshot& display,
    const std::vector<DisplaySnapshot>& saved, const std::vector<DisplaySnapshot>& current)
{
    std::vector<const DisplaySnapshot*> candidates;
    for (const auto& candidate : current) {
        if (candidate.frame.width() == display.frame.width() && candidate.frame.height() == display.frame.height()
            && candidate.scale == display.scale)
            candidates.push_back(&candidate);
    }
    // With no display of exactly the same size and scale there is no topology match. A single
    // candidate needs no comparison.
    if (candidates.empty())
        return std::nullopt;
    if (candidates.size() == 1)
        return *candidates.front();
    const auto* savedPrimary = firstPrimary(saved);
    const auto* currentPrimary = firstPrimary(current);
    // Without a primary on both sides the positions have no common reference, so the first
    // candidate in current order wins.
    if (!savedPrimary || !currentPrimary)
        return *candidates.front();

    const Point target = relativePosition(display, *savedPrimary);
    const DisplaySnapshot* best = nullptr;
    double bestDistance = 0;
    for (const auto* candidate : candidates) {
        const Point position = relativePosition(*candidate, *currentPrimary);
        const double dx = position.x - target.x;
        const double dy = position.y - target.y;
        const double distance = dx * dx + dy * dy;
        // The strict comparison keeps the earlier candidate when two are equally distant.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return *best;
}

std::optional<DisplaySnapshot> targetDisplay(const std::optional<std::string>& displayID,
    const std::vector<DisplaySnapshot>& saved, const std::vector<DisplaySnapshot>& current)
{
    if (current.empty())
        return std::nullopt;
    const auto* savedDisplay = displayID ? withID(saved, *displayID) : nullptr;
    // A current display with the same identifier is used only when the saved list holds that
    // identifier; an unknown or absent identifier goes straight to the fallback.
    if (!savedDisplay)
        return *fallback(current);
    if (const auto* same = withID(current, *displayID))
        return *same;
    if (auto match = bestTopologyMatch(*savedDisplay, saved, current))
        return match;
    return *fallback(current);
}

Rect clamp(const Rect& rect, const Rect& bounds)
{
    const double width = std::min(rect.width(), bounds.width());
    const double height = std::min(rect.height(), bounds.height());
    // The size is shrunk first, so that bounds.maxX() - width never lies left of bounds.minX().
    // Example: bounds x 0..1000 and a rect at x 900 with width 300 give x = min(900, 700) = 700.
    const double x = std::min(std::max(rect.minX(), bounds.minX()), bounds.maxX() - width);
    const double y = std::min(std::max(rect.minY(), bounds.minY()), bounds.maxY() - height);
    return Rect(x, y, width, height);
}

std::optional<Placement> place(const WindowSnapshot& window, const std::vector<DisplaySnapshot>& saved,
    const std::vector<DisplaySnapshot>& current)
{
    if (current.empty())
        return std::nullopt;
    const DisplaySnapshot& fallbackDisplay = *fallback(current);
    const DisplaySnapshot* savedDisplay = window.displayID ? withID(saved, *window.displayID) : nullptr;

    if (savedDisplay) {
        if (const auto* same = withID(current, savedDisplay->id)) {
            // Same display at the same frame means the saved global frame is still meaningful. The
            // placement counts as adjusted only if clamping moved or shrank it.
            if (same->frame == savedDisplay->frame) {
                const Rect frame = clamp(window.frame, same->visibleFrame);
                return Placement { frame, !(frame == window.frame) };
            }
            // Same identifier but a changed frame, from a new resolution or arrangement, so the
            // window is rebuilt from its fractions of the display.
            return Placement { rebuilt(window.normalizedFrame, *same), true };
        }
        if (const auto match = bestTopologyMatch(*savedDisplay, saved, current))
            return Placement { rebuilt(window.normalizedFrame, *match), true };
    }

    Rect normalized = window.normalizedFrame;
    // A zero normalized frame is what normalize yields for a display without area. The fractions
    // are then recomputed from the saved display's frame when it is known, else from the fallback
    // display's frame.
    if (normalized == Rect(0, 0, 0, 0))
        normalized = Displays::normalize(window.frame, savedDisplay ? savedDisplay->frame : fallbackDisplay.frame);
    return Placement { rebuilt(normalized, fallbackDisplay), true };
}

} // namespace kavelo::DisplayMapper
