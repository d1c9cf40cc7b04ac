// How simulated windows answer writes of their position, size and minimized state.
#include "platform/sim/SimDesktop.h"

#include <algorithm>

namespace kavelo::sim {

using platform::AXError;
using platform::AXValue;

namespace {

// Minimum first, then maximum, per axis, so a maximum below the minimum wins: minimum 400, maximum
// 300 and a width of 200 give 300.
Size clamped(Size size, const WindowBehaviour& behaviour)
{
    if (behaviour.minimumSize) {
        size.width = std::max(size.width, behaviour.minimumSize->width);
        size.height = std::max(size.height, behaviour.minimumSize->height);
    }
    if (behaviour.maximumSize) {
        size.width = std::min(size.width, behaviour.maximumSize->width);
        size.height = std::min(size.height, behaviour.maximumSize->height);
    }
    return size;
}

} // namespace

// A window moved so that its centre lies on another display goes, as the window server does it,
// to the desktop shown on that display (the display's first desktop when a full-screen space is
// shown). A window on a full-screen space stays where it is.
void SimDesktop::followToDisplay(SimWindow& w)
{
    // The first display containing the centre is the destination; nothing changes when no display
    // contains it, the window has no known display, or the display is the same.
    const Point centre { w.frame.midX(), w.frame.midY() };
    SimDisplay* holder = nullptr;
    for (auto* d : displays()) {
        if (d->frame.contains(centre)) {
            holder = d;
            break;
        }
    }
    const auto from = displayOf(w);
    if (!holder || !from || *from == holder->number)
        return;
    // A space of any type other than a user desktop keeps the window where it is; unknown space
    // ids are passed over.
    for (const auto id : w.spaces) {
        if (const auto* s = space(id); s && s->type != 0)
            return;
    }
    const auto* shown = space(holder->currentSpace);
    const auto target = shown && shown->type == 0 ? std::optional(shown->id) : firstDesktop(*holder);
    // With no desktop on the destination the window keeps its spaces.
    if (target)
        w.spaces = { *target };
}

AXError SimDesktop::writeWindowAttribute(SimWindow& window, std::string_view attribute, const AXValue& value)
{
    // Refusals come before every other check, including the value's type and AXFullScreen.
    if (const auto refused = window.behaviour.refusedWrites.find(attribute);
        refused != window.behaviour.refusedWrites.end())
        return refused->second;
    // Full screen goes its own way, so ignoredWrites and applyAfter never touch it.
    if (attribute == "AXFullScreen") {
        const auto* flag = value.get<bool>();
        if (!flag)
            return AXError::IllegalArgument;
        return requestFullscreen(window, *flag);
    }

    if ((attribute == "AXPosition" || attribute == "AXSize") && window.minimized
        && window.behaviour.refusesFrameWhileMinimized)
        return AXError::CannotComplete;

    // Each attribute builds its effect as a function of the window, so it can run now or later on
    // the window found again by number.
    std::function<void(SimWindow&)> change;
    if (attribute == "AXPosition") {
        const auto* point = value.get<Point>();
        if (!point)
            return AXError::IllegalArgument;
        // Only well-typed writes spend the count: with 2, the first two valid positions fail and
        // the third goes on.
        if (window.behaviour.refusedPositionWrites > 0) {
            --window.behaviour.refusedPositionWrites;
            return AXError::CannotComplete;
        }
        change = [this, origin = *point](SimWindow& w) {
            w.frame = Rect(origin, w.frame.standardized().size);
            followToDisplay(w);
        };
    } else if (attribute == "AXSize") {
        const auto* size = value.get<Size>();
        if (!size)
            return AXError::IllegalArgument;
        change = [size = *size](
                     SimWindow& w) { w.frame = Rect(w.frame.standardized().origin, clamped(size, w.behaviour)); };
    } else if (attribute == "AXMinimized") {
        const auto* flag = value.get<bool>();
        if (!flag)
            return AXError::IllegalArgument;
        // Only a real unminimize arms reminimizeAfter, and resetting it makes that happen once;
        // the scheduled step skips a window that is gone.
        change = [this, minimized = *flag](SimWindow& w) {
            const bool unminimized = w.minimized && !minimized;
            w.minimized = minimized;
            if (unminimized && w.behaviour.reminimizeAfter) {
                schedule(*w.behaviour.reminimizeAfter, [number = w.number](SimDesktop& desk) {
                    if (auto* again = desk.window(number))
                        again->minimized = true;
                });
                w.behaviour.reminimizeAfter.reset();
            }
        };
    } else {
        return AXError::AttributeUnsupported;
    }

    // Ignored writes are checked only after the type and refusal checks, so they can still fail
    // those and still spend a refused position write.
    if (window.behaviour.ignoredWrites.contains(attribute))
        return AXError::Success;
    // A delayed change looks the window up by number when it runs, so a window removed meanwhile
    // is skipped.
    if (window.behaviour.applyAfter.count() > 0) {
        schedule(window.behaviour.applyAfter, [number = window.number, change](SimDesktop& desk) {
            if (auto* w = desk.window(number))
                change(*w);
        });
    } else {
        change(window);
    }
    return AXError::Success;
}

} // namespace kavelo::sim
