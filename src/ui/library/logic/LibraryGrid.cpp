/*
 * Derives the library layout from plain sizes: padded content width, column count and card width,
 * footer icon count, off-screen cells and focus after a removal.
 */
#include "ui/library/logic/LibraryGrid.h"

#include <algorithm>
#include <cmath>

namespace kavelo::ui::LibraryGrid {

bool compact(double viewHeight)
{
    return viewHeight < compactBelowHeight;
}

double sidePadding(bool compact)
{
    return compact ? 20 : 28;
}

double gridWidth(double windowWidth, bool compact)
{
    return std::max(0.0, std::min(windowWidth, maximumColumnWidth) - 2 * sidePadding(compact));
}

int columns(double gridWidth)
{
    // Adding one spacing counts n cards with n-1 gaps between them. Example: a 1280-wide window,
    // not compact, gives grid width 1084, and (1084+16)/266 floors to 4 columns.
    const double fitting = std::floor((gridWidth + spacing) / (minimumCardWidth + spacing));
    return std::max(1, static_cast<int>(fitting));
}

double cardWidth(double gridWidth)
{
    const int n = columns(gridWidth);
    // With 4 columns in 1084, each card gets (1084-48)/4 = 259.
    const double shared = (gridWidth - (n - 1) * spacing) / n;
    return std::max(0.0, std::min(shared, maximumCardWidth));
}

int footerIcons(double room, int applications, int maximum, double iconSize, double spacing, double countWidth)
{
    // Tries the largest count first and drops one icon at a time, so the first width that fits
    // wins.
    for (int shown = std::max(0, std::min(applications, maximum)); shown > 0; --shown) {
        double width = shown * iconSize + (shown - 1) * spacing;
        if (applications > shown)
            width += spacing + countWidth;
        if (width <= room)
            return shown;
    }
    return 0;
}

int cardFooterIcons(
    double footerWidth, double dateWidth, double buttonWidth, int applications, double iconSpacing, double countWidth)
{
    const double room = footerWidth - dateWidth - footerDateGap - footerButtonGap - buttonWidth;
    return footerIcons(room, applications, footerIconLimit, footerIconSize, iconSpacing, countWidth);
}

bool belowFold(int index, double gridWidth, double cellWidth, double cellHeight, double contentY, double viewHeight)
{
    // Columns are counted from the cell width here, not from the card minimum; a zero cell width
    // counts as one column.
    const int columns = cellWidth > 0 ? std::max(1, static_cast<int>(std::floor(gridWidth / cellWidth))) : 1;
    const int row = index / columns;
    return row * cellHeight >= contentY + viewHeight;
}

int cardAfterRemoval(int removed, int count)
{
    if (removed < 0 || count <= 0)
        return -1;
    return std::min(removed, count - 1);
}

} // namespace kavelo::ui::LibraryGrid
