/*
 * Projects a snapshot's displays and windows into one drawing that is fitted to the offered space
 * and centred in it. listedDisplays picks the displays, and the union of their frames becomes the
 * bounds. A single scale fits those bounds into the offered size, and the same projection places
 * both the display plates and the window cards. isDrawn filters windows by minimisation and
 * desktop. Cards refer back to the snapshot by application and window index rather than holding
 * the windows.
 */
#include "ui/logic/MiniatureLayout.h"

#include "engine/model/WorkspaceSnapshot.h"

#include <algorithm>

namespace kavelo::ui {

DisplaySnapshot placeholderDisplay()
{
    return DisplaySnapshot("", Rect(0, 0, 16, 10), Rect(), 1, true);
}

namespace {

std::vector<DisplaySnapshot> listedDisplays(const WorkspaceSnapshot& snapshot, const DesktopSnapshot* desktop)
{
    std::vector<DisplaySnapshot> displays = snapshot.displays;
    if (displays.empty())
        displays.push_back(placeholderDisplay());
    if (desktop) {
        const auto match = std::find_if(displays.begin(), displays.end(),
            [&](const DisplaySnapshot& display) { return display.id == desktop->displayID; });
        // Only the first display whose id matches the desktop's display is kept.
        if (match != displays.end())
            return { *match };
    }
    return displays;
}

bool isDrawn(const WindowSnapshot& window, const DesktopSnapshot* desktop, const std::string& desktopKey)
{
    if (window.isMinimized)
        return false;
    if (!desktop)
        return true;
    // When a desktop is given, a window with no recorded desktop is never drawn; windows are
    // matched by the desktop's id string.
    return window.desktop && window.desktop->id() == desktopKey;
}

} // namespace

MiniatureLayout layoutMiniature(
    const WorkspaceSnapshot& snapshot, const DesktopSnapshot* desktop, Size offered, double iconSize)
{
    MiniatureLayout layout;
    layout.iconSize = iconSize > 0 ? iconSize : 0;
    const std::vector<DisplaySnapshot> displays = listedDisplays(snapshot, desktop);

    Rect bounds = Rect::null();
    for (const auto& display : displays)
        bounds = bounds.unionWith(display.frame);
    // With no frames, or with non-finite values, the bounds become an empty rect at the origin;
    // the scale below then divides by the 1-point floor rather than by zero.
    if (bounds.isNull() || !bounds.isFinite())
        bounds = Rect(0, 0, 0, 0);
    layout.bounds = bounds;

    const double width = std::max(offered.width, 0.0);
    const double height = std::max(offered.height, 0.0);
    // Taking the smaller of the two fit ratios keeps the aspect ratio. For example, bounds of 1600
    // × 1000 offered 160 × 80 give min(0.1, 0.08) = 0.08.
    const double scale = std::min(width / std::max(bounds.width(), 1.0), height / std::max(bounds.height(), 1.0));
    layout.scale = scale;
    // The leftover space is split evenly to centre the drawing. In the example, 160 − 1600 × 0.08
    // = 32, so ox = 16 and oy = 0.
    const double ox = (width - bounds.width() * scale) * 0.5;
    const double oy = (height - bounds.height() * scale) * 0.5;
    // Subtracting the bounds' minimum maps global coordinates, which can be negative for displays
    // left of or above the origin, onto the drawing's origin.
    const auto project = [&](const Rect& r) {
        return Rect(ox + (r.minX() - bounds.minX()) * scale, oy + (r.minY() - bounds.minY()) * scale, r.width() * scale,
            r.height() * scale);
    };

    for (const auto& display : displays)
        layout.plates.push_back(project(display.frame));

    const std::string desktopKey = desktop ? desktop->id() : std::string();
    for (std::size_t a = 0; a < snapshot.applications.size(); ++a) {
        const auto& windows = snapshot.applications[a].windows;
        for (std::size_t w = 0; w < windows.size(); ++w) {
            const WindowSnapshot& window = windows[w];
            if (!isDrawn(window, desktop, desktopKey))
                continue;
            const auto onDisplay = std::find_if(displays.begin(), displays.end(),
                [&](const DisplaySnapshot& display) { return window.displayID && display.id == *window.displayID; });
            // A window whose display id is missing or not listed falls back to the first listed
            // display, which only matters for the frame of a full-screen window.
            const DisplaySnapshot& display = onDisplay != displays.end() ? *onDisplay : displays.front();
            const Rect source = window.isFullscreen ? display.frame : window.frame;
            // Clipping before projecting keeps parts off the displays out of the drawing; a window
            // entirely outside them is skipped.
            const Rect clipped = source.intersection(bounds);
            if (clipped.isNull())
                continue;
            const Rect rect = project(clipped).insetBy(1, 1);
            if (rect.isNull() || !(rect.width() > 2) || !(rect.height() > 2))
                continue;

            MiniatureCard card;
            card.application = a;
            card.window = w;
            card.rect = rect;
            // The strip is 16% of the card's height, kept between 2 and 5 points: a 20-point card
            // gets 3.2 and a 50-point card gets 5.
            card.stripHeight = std::min(5.0, std::max(2.0, rect.height() * 0.16));
            // The icon needs room of 1.55 icon sizes across and 1.55 icon sizes plus the strip
            // down. With icon size 10 that means width > 15.5 and height > 15.5 + strip.
            card.showsIcon = layout.iconSize > 0 && rect.width() > 1.55 * layout.iconSize
                && rect.height() > 1.55 * layout.iconSize + card.stripHeight;
            if (card.showsIcon) {
                const double inset = layout.iconSize >= 9 ? 3 : 2;
                card.iconOrigin = Point { rect.minX() + inset, rect.minY() + card.stripHeight + 2 };
            }
            layout.cards.push_back(card);
        }
    }
    return layout;
}

} // namespace kavelo::ui
