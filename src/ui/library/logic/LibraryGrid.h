#pragma once

// The library's geometry: the column of content, the adaptive grid of cards and the compact rule.
namespace kavelo::ui::LibraryGrid {

// Columns are counted at this width; a card this narrow shows fewer application icons beside its
// whole date (the icons are the first part of its footer to give way, see footerIcons).
inline constexpr double minimumCardWidth = 250;
inline constexpr double maximumCardWidth = 340;
inline constexpr double spacing = 16;
inline constexpr double maximumColumnWidth = 1140;

// A view lower than this uses the compact layout (width plays no part).
inline constexpr double compactBelowHeight = 620;
bool compact(double viewHeight);

// The side padding of the toolbar and of the content column.
double sidePadding(bool compact);

// The width of the grid inside a window of `windowWidth`: the column is at most 1140 wide,
// padded on both sides.
double gridWidth(double windowWidth, bool compact);

// As many columns as fit at the minimum card width with the spacing between them; at least one.
int columns(double gridWidth);

// The width of each card: the grid's width shared by the columns, at most the maximum (the grid is
// then aligned to the leading edge); a grid narrower than one minimum card gets one card of its
// width.
double cardWidth(double gridWidth);

// How many application icons a card's footer shows beside its whole date and restore button: the
// most of `maximum` (and of the workspace's `applications`) that fit in `room`, each icon
// `iconSize` wide with `spacing` between, followed by the count of the others ("+N", `countWidth`
// wide) when some are left out; none when not even one fits.
int footerIcons(double room, int applications, int maximum, double iconSize, double spacing, double countWidth);

// A card's footer, from its leading edge: at most footerIconLimit application icons, each
// footerIconSize wide, then footerDateGap before the date, the date, and footerButtonGap before the
// restore button.
inline constexpr int footerIconLimit = 4;
inline constexpr double footerIconSize = 18;
inline constexpr double footerDateGap = 10;
inline constexpr double footerButtonGap = 6;

// footerIcons for a card's footer `footerWidth` wide, whose date is `dateWidth` and restore button
// `buttonWidth` wide, with icons `iconSpacing` apart.
int cardFooterIcons(
    double footerWidth, double dateWidth, double buttonWidth, int applications, double iconSpacing, double countWidth);

// Whether the cell at `index` of a grid `gridWidth` wide, of cells `cellWidth` × `cellHeight`
// laid out in rows from the top of its content, lies wholly below what a view `viewHeight` high
// scrolled to `contentY` shows.
bool belowFold(int index, double gridWidth, double cellWidth, double cellHeight, double contentY, double viewHeight);

// The card that takes the keyboard focus after the one at `removed` left a grid that now holds
// `count`: the card now in its place, else the new last one; -1 when none is left or none was removed.
int cardAfterRemoval(int removed, int count);

} // namespace kavelo::ui::LibraryGrid
