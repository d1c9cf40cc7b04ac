#include "ui/logic/PanelPlacement.h"

namespace kavelo::ui {

std::optional<Point> panelOrigin(PanelAnchor anchor, std::optional<Rect> visibleFrame, Size size)
{
    if (!visibleFrame || visibleFrame->isNull())
        return std::nullopt;
    const Rect& frame = *visibleFrame;
    switch (anchor) {
    case PanelAnchor::BottomTrailing:
        return Point { frame.maxX() - size.width - 20, frame.maxY() - 20 - size.height };
    case PanelAnchor::Center:
        // Raised: in y-down coordinates the tenth of the height is subtracted.
        return Point { frame.midX() - size.width * 0.5, frame.midY() - size.height * 0.5 - 0.1 * frame.height() };
    }
    return std::nullopt;
}

std::optional<Rect> mainWindowFrame(
    std::optional<Rect> last, Size size, const std::vector<Rect>& visibleFrames, std::optional<Rect> primary)
{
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

} // namespace kavelo::ui
