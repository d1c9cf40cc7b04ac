// Full-screen transitions of simulated windows.
#include "platform/sim/SimDesktop.h"

namespace kavelo::sim {

using platform::AXError;

// Always returns Success straight away; the change happens later in three scheduled steps. After
// accessibilityAfter the window reports the new state, after animation the display stops
// animating, and after spaceAfter the spaces and frame switch. Ignored requests, a transition
// already underway, a window already in the wanted state, or a window with no display change
// nothing.
AXError SimDesktop::requestFullscreen(SimWindow& window, bool fullscreen)
{
    const auto& behaviour = window.behaviour.fullscreen;
    if (behaviour.ignoresRequests || window.changeState.fullscreenTransition || window.fullscreen == fullscreen)
        return AXError::Success;
    const auto holder = displayOf(window);
    if (!holder)
        return AXError::Success;

    const CGWindowID number = window.number;
    const std::uint32_t displayNumber = *holder;
    window.changeState.fullscreenTransition = true;
    display(displayNumber)->animating = true;

    // Tasks capture numbers, not references, and look the window and display up again, as either
    // may be gone by then.
    schedule(behaviour.accessibilityAfter, [number, fullscreen](SimDesktop& desk) {
        if (auto* w = desk.window(number))
            w->fullscreen = fullscreen;
    });
    schedule(behaviour.animation, [displayNumber](SimDesktop& desk) {
        if (auto* d = desk.display(displayNumber))
            d->animating = false;
    });
    schedule(behaviour.spaceAfter, [number, fullscreen, displayNumber](SimDesktop& desk) {
        auto* w = desk.window(number);
        auto* d = desk.display(displayNumber);
        if (!w)
            return;
        // The transition flag is cleared even when the display is gone, so later requests are not
        // blocked.
        w->changeState.fullscreenTransition = false;
        if (!d)
            return;
        const auto previous = w->spaces;
        // On entering, the first desktop space and the frame are remembered, and the window moves
        // into a new full-screen space that fills the display and that the display then shows.
        if (fullscreen) {
            w->changeState.desktopBeforeFullscreen.reset();
            for (const auto id : w->spaces) {
                if (const auto* space = desk.space(id); space && space->type == 0) {
                    w->changeState.desktopBeforeFullscreen = id;
                    break;
                }
            }
            w->changeState.frameBeforeFullscreen = w->frame;
            const SpaceID space = desk.addFullscreenSpace(displayNumber);
            w->spaces = { space };
            w->frame = d->frame;
            d->currentSpace = space;
        } else {
            std::optional<SpaceID> target = w->changeState.desktopBeforeFullscreen;
            // The remembered desktop is used only if it still exists on the same display; when no
            // desktop is found, the window stays where it is.
            if (!target || !desk.space(*target) || desk.space(*target)->display != displayNumber)
                target = desk.firstDesktop(*d);
            if (!target)
                return;
            w->spaces = { *target };
            const Rect visible = d->visibleFrame.standardized();
            // Without a remembered frame the window gets a default inset frame; for a 1440×900
            // visible frame at (0, 25), that is (40, 65) at 864×540.
            w->frame = w->changeState.frameBeforeFullscreen.value_or(
                Rect(visible.minX() + 40, visible.minY() + 40, visible.width() * 0.6, visible.height() * 0.6));
            d->currentSpace = *target;
        }
        desk.dropUnusedFullscreenSpaces(previous);
    });
    return AXError::Success;
}

} // namespace kavelo::sim
