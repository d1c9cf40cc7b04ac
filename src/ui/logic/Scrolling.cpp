/*
 * Computes the least scroll offset that brings a span with margins into view, within the view's
 * scroll range.
 */
#include "ui/logic/Scrolling.h"

#include <algorithm>

namespace kavelo::ui::Scrolling {

double scrollToShow(
    double contentY, double viewHeight, double top, double bottom, double margin, double first, double last)
{
    const double wantedTop = top - margin;
    const double wantedBottom = bottom + margin;
    double y = contentY;
    // A span taller than the view, or one above it, aligns its top; only a span below the view
    // aligns its bottom to the view's bottom.
    if (wantedBottom - wantedTop > viewHeight || wantedTop < contentY)
        y = wantedTop;
    else if (wantedBottom > contentY + viewHeight)
        y = wantedBottom - viewHeight;
    return std::clamp(y, first, std::max(first, last));
}

} // namespace kavelo::ui::Scrolling
