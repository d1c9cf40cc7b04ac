#pragma once

// The scrolling every scrolled view shares.
namespace kavelo::ui::Scrolling {

// Where a view's content goes (its new top, `contentY`) so that the span from `top` to `bottom`
// (a card, a control, in content coordinates) is in sight with `margin` clear above and below it,
// for its focus ring and a little of what surrounds it: the least move from `contentY` (none when
// it is in sight already); a span taller than the view shows its top. The answer stays within
// `[first, last]`, the view's own scroll range.
double scrollToShow(
    double contentY, double viewHeight, double top, double bottom, double margin, double first, double last);

} // namespace kavelo::ui::Scrolling
