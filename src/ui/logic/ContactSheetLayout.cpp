#include "ui/logic/ContactSheetLayout.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "engine/restore/DesktopReferences.h"

#include <algorithm>

namespace kavelo::ui {

namespace {
constexpr std::size_t shownDesktops = 6;
constexpr double widestGap = 8;

// The space between cells: 8 points, and a tenth of the sheet's smaller side when that is less
// (at least 2 points), so that the small thumbnails of the switcher's and the menu-bar window's
// rows (about 46 × 24 points) are pictures of their desktops and not mostly gaps (8-point gaps
// left them cells of 10 × 7 points in which no window showed).
double gapFor(Size offered)
{
    return std::clamp(std::min(offered.width, offered.height) / 10, 2.0, widestGap);
}
} // namespace

bool showsContactSheet(const WorkspaceSnapshot& snapshot)
{
    return snapshot.desktopCount() >= 2;
}

std::int64_t unplacedCount(const WorkspaceSnapshot& snapshot)
{
    std::int64_t count = 0;
    for (const auto& application : snapshot.applications) {
        for (const auto& window : application.windows) {
            if (!window.isMinimized && !window.desktop && window.fullscreenConfirmed != true)
                ++count;
        }
    }
    return count;
}

ContactSheetLayout layoutContactSheet(const WorkspaceSnapshot& snapshot, Size offered, double iconSize)
{
    ContactSheetLayout layout;
    const std::size_t total = snapshot.desktopCount();
    const std::size_t shown = std::min(total, shownDesktops);
    const int c = static_cast<int>(shown);
    layout.columns = c < 3 ? std::max(c, 1) : (c <= 4 ? 2 : 3);
    layout.rows = (c + layout.columns - 1) / layout.columns;

    const double gap = gapFor(offered);
    const double cellWidth = (offered.width - (layout.columns - 1) * gap) / layout.columns;
    const double cellHeight = (offered.height - std::max(layout.rows - 1, 0) * gap) / std::max(layout.rows, 1);
    const double cellIcons = iconSize > 0 ? std::max(iconSize * 0.72, 7.0) : 0;

    for (std::size_t i = 0; i < shown; ++i) {
        const int column = static_cast<int>(i) % layout.columns;
        const int row = static_cast<int>(i) / layout.columns;
        ContactCell cell;
        cell.desktop = i;
        cell.iconSize = cellIcons;
        if (cellWidth > 0 && cellHeight > 0)
            cell.rect = Rect(column * (cellWidth + gap), row * (cellHeight + gap), cellWidth, cellHeight);
        if (cellWidth > 34 && cellHeight > 20) {
            const std::string number = Restore::desktopNumber((*snapshot.desktops)[i].index);
            cell.label = cellWidth > 75 ? "Desktop " + number : "D" + number;
        }
        layout.cells.push_back(cell);
    }

    if (offered.width > 110) {
        layout.unplaced = unplacedCount(snapshot);
        layout.overflow = total > shownDesktops ? static_cast<std::int64_t>(total - shownDesktops) : 0;
    }
    return layout;
}

} // namespace kavelo::ui
