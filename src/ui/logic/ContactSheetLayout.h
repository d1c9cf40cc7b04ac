#pragma once

#include "base/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavelo {
struct WorkspaceSnapshot;
}

namespace kavelo::ui {

// One desktop's place in a contact sheet.
struct ContactCell {
    std::size_t desktop = 0; // index into the snapshot's desktops
    Rect rect; // in the sheet's coordinates; empty (and drawn as nothing) when the sheet is too small
    double iconSize = 0; // for the cell's miniature; 0 draws no icons
    std::string label; // "Desktop 2", "D2", or empty when the cell is too small for a label

    friend bool operator==(const ContactCell&, const ContactCell&) = default;
};

// The grid of up to six desktop pictures of a snapshot that records two or more desktops.
struct ContactSheetLayout {
    std::vector<ContactCell> cells;
    int columns = 1;
    int rows = 1;
    std::int64_t unplaced = 0; // the count the unplaced badge shows; 0: no badge
    std::int64_t overflow = 0; // desktops beyond the sixth; 0: no count
};

// Whether a snapshot is pictured as a contact sheet (it records two or more desktops) rather
// than as one miniature of the whole arrangement.
bool showsContactSheet(const WorkspaceSnapshot& snapshot);

// Windows that are not minimised, lie on no recorded desktop and are not confirmed full screen.
std::int64_t unplacedCount(const WorkspaceSnapshot& snapshot);

// The grid in a space of `offered` points: the first six desktops in stored order, 8 points apart,
// 1 or 2 columns for up to four, 3 for five or six. The badges (unplaced, overflow) are only set
// when the sheet is wider than 110 points.
ContactSheetLayout layoutContactSheet(const WorkspaceSnapshot& snapshot, Size offered, double iconSize);

} // namespace kavelo::ui
