/*
 * Appends one window snapshot for each window that only the window server reports. Each is
 * attributed to the display under its frame and, unless it is full screen, to a desktop found
 * through the caller's lookup. Its frame is stored both as given and as fractions of that display.
 */
#include "engine/windows/FullscreenCaptureMerge.h"

#include "engine/windows/Displays.h"

namespace kavelo::FullscreenCaptureMerge {

std::vector<WindowSnapshot> apply(std::vector<WindowSnapshot> windows, const std::vector<HiddenWindowCandidate>& hidden,
    const std::vector<DisplaySnapshot>& displays, const DesktopLookup& desktop)
{
    for (const auto& candidate : hidden) {
        const auto display = Displays::display(candidate.frame, displays);
        std::optional<std::string> displayID;
        if (display)
            displayID = display->id;
        std::optional<DesktopSnapshot> onDesktop;
        // Full-screen windows get no desktop, and an empty lookup function leaves every desktop
        // unset.
        if (!candidate.isFullscreen && desktop)
            onDesktop = desktop(candidate.windowID, displayID);
        // With no display under the frame, the frame is normalized against itself, giving (0, 0,
        // 1, 1) when it has area.
        const Rect reference = display ? display->frame : candidate.frame;
        const Rect normalized = Displays::normalize(candidate.frame, reference);
        // The snapshot's position in the returned list, counting the windows already in it.
        const auto index = std::int64_t(windows.size());
        windows.emplace_back(std::nullopt, "AXStandardWindow", std::nullopt, candidate.frame, std::move(displayID),
            std::move(onDesktop), normalized, false, candidate.isFullscreen, true, index);
    }
    return windows;
}

} // namespace kavelo::FullscreenCaptureMerge
