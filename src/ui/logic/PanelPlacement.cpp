/*
 * Computes panel, window and sheet positions in y-down screen coordinates, as pure functions of
 * the rectangles passed in. panelOrigin anchors a panel in a visible frame. resizedPanelOrigin
 * builds on panelOrigin to keep a centred panel's top edge while it resizes. mainWindowFrame
 * reopens or centres the main window, and sheetFrame slides a sheet sideways away from panels.
 */
#include "ui/logic/PanelPlacement.h"

#include <algorithm>
#include <cmath>

namespace kavelo::ui {

std::optional<Point> panelOrigin(PanelAnchor anchor, std::optional<Rect> visibleFrame, Size size)
{
    if (!visibleFrame || visibleFrame->isNull())
        return std::nullopt;
    const Rect& frame = *visibleFrame;
    switch (anchor) {
    case PanelAnchor::BottomTrailing:
        // For a frame of 1440 × 900 at the origin and a 400 × 300 panel, the origin is (1020,
        // 580).
        return Point { frame.maxX() - size.width - 20, frame.maxY() - 20 - size.height };
    case PanelAnchor::Center:
        // Raised: in y-down coordinates the tenth of the height is subtracted.
        return Point { frame.midX() - size.width * 0.5, frame.midY() - size.height * 0.5 - 0.1 * frame.height() };
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

std::optional<Point> resizedPanelOrigin(PanelAnchor anchor, std::optional<Rect> visibleFrame, Size size, Point origin)
{
    const auto placed = panelOrigin(anchor, visibleFrame, size);
    // Without a usable frame `placed` is none, so the dereferences of `visibleFrame` below only
    // run when it exists.
    if (!placed || anchor != PanelAnchor::Center)
        return placed;
    // `lowest` is the largest y that keeps the bottom edge on screen. Taking the max with minY
    // pins a panel taller than the frame to the top and keeps clamp's range valid.
    const double lowest = std::max(visibleFrame->minY(), visibleFrame->maxY() - size.height);
    return Point { placed->x, std::clamp(origin.y, visibleFrame->minY(), lowest) };
}

std::optional<Rect> mainWindowFrame(
    std::optional<Rect> last, Size size, const std::vector<Rect>& visibleFrames, std::optional<Rect> primary)
{
    // An empty last frame is ignored; only its middle is tested, so a frame partly off every
    // screen still reopens there.
    if (last && !last->isEmpty()) {
        const Point middle { last->midX(), last->midY() };
        for (const auto& frame : visibleFrames) {
            if (frame.contains(middle))
                return *last;
        }
    }
    if (!primary || primary->isNull())
        return std::nullopt;
    return Rect(primary->midX() - size.width * 0.5, primary->midY() - size.height * 0.5, size.width, size.height);
}

Rect sheetFrame(Rect frame, const std::vector<Rect>& panels, Rect visibleFrame, double gap)
{
    // Sums the sheet's overlap area with each panel after growing every panel by `gap` on all
    // sides.
    const auto covered = [&](double dx) {
        const Rect moved = frame.offsetBy(dx, 0);
        double area = 0;
        for (const auto& panel : panels) {
            const Rect both = moved.intersection(panel.insetBy(-gap, -gap));
            if (!both.isNull())
                area += both.width() * both.height();
        }
        return area;
    };
    // Moves that stay on the screen: none leaves it further than the sheet already is.
    const auto onScreen = [&](double dx) {
        // Both limits include 0, so a sheet already past a screen edge may stay put but is never
        // pushed further out.
        const double lowest = std::min(0.0, visibleFrame.minX() - frame.minX());
        const double highest = std::max(0.0, visibleFrame.maxX() - frame.maxX());
        return std::clamp(dx, lowest, highest);
    };
    std::vector<double> moves { 0 };
    for (const auto& panel : panels) {
        if (panel.isEmpty() || !frame.intersects(panel.insetBy(-gap, -gap)))
            continue;
        // Each panel near the sheet gives two candidates: the sheet's right edge `gap` left of the
        // panel, or its left edge `gap` right of it.
        moves.push_back(onScreen(panel.minX() - gap - frame.maxX()));
        moves.push_back(onScreen(panel.maxX() + gap - frame.minX()));
    }
    double best = 0;
    double bestCover = covered(0);
    for (const double dx : moves) {
        const double cover = covered(dx);
        // Starting from no move, a candidate wins only by covering strictly less, or the same with
        // a smaller shift.
        if (cover < bestCover || (cover == bestCover && std::abs(dx) < std::abs(best))) {
            best = dx;
            bestCover = cover;
        }
    }
    return frame.offsetBy(best, 0);
}

} // namespace kavelo::ui
