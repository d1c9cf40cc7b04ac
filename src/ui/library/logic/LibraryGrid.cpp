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
    const double fitting = std::floor((gridWidth + spacing) / (minimumCardWidth + spacing));
    return std::max(1, static_cast<int>(fitting));
}

double cardWidth(double gridWidth)
{
    const int n = columns(gridWidth);
    const double shared = (gridWidth - (n - 1) * spacing) / n;
    return std::max(0.0, std::min(shared, maximumCardWidth));
}

} // namespace kavelo::ui::LibraryGrid
