#pragma once

// The library's geometry: the column of content, the adaptive grid of cards and the compact rule.
namespace kavelo::ui::LibraryGrid {

inline constexpr double minimumCardWidth = 250;
// The narrowest card whose footer shows whole (its icons, its date, its restore button): columns
// are counted at this width, so no grid that has room for wider cards makes them narrower.
inline constexpr double readableCardWidth = 280;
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

// As many columns as fit at the readable card width with the spacing between them; at least one.
// (Counted at the minimum width, a grid at its widest, 1084, took four cards of 259 that cut
// their dates; it takes three of the maximum now.)
int columns(double gridWidth);

// The width of each card: the grid's width shared by the columns, at most the maximum (the grid is
// then aligned to the leading edge); a grid narrower than one minimum card gets one card of its
// width.
double cardWidth(double gridWidth);

} // namespace kavelo::ui::LibraryGrid
