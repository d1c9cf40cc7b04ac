#pragma once

#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"

#include <QString>
#include <vector>

namespace kavelo::ui::SwitcherRules {

// Whether a workspace is listed for `query`: an empty query lists every workspace; otherwise its
// name or the name of one of its applications contains the query, ignoring letter case (marks
// count), the query used exactly as typed.
bool matches(const app::WorkspaceRef& workspace, const QString& query);

// The positions in `workspaces` of the listed workspaces, in the list's order.
std::vector<int> results(const std::vector<app::WorkspaceRef>& workspaces, const QString& query);

// Selection over `count` results: 0 … count − 1 select a result, `count` the save row.
// An index that no longer fits the results is brought back to the nearest row.
int clamp(int index, int count);
int down(int index, int count);
int up(int index, int count);

// What Return (or a click) does at `index` with `count` results.
struct Pick {
    enum class Kind { nothing, restore, capture };
    Kind kind = Kind::nothing;
    int result = -1; // the result to restore
    friend bool operator==(const Pick&, const Pick&) = default;
};
// A result restores it, the save row captures, and an index outside the rows does nothing.
Pick pick(int index, int count);

// The result list's height: one 48-point row per result and the save row, its 12 points of
// insets, 36 more for the no-match line; at most 336 (then it scrolls).
double listHeight(int count, bool noMatchLine);
// The list's scroll position that centres the row at `index` in a viewport of `viewport`
// points, within the list's content.
double centredScroll(int index, int count, bool noMatchLine, double viewport);

// The save row's subtitle: the live preview's counts (always plural), or the plain sentence
// while there is no preview.
QString saveSubtitle(const app::SnapshotRef& now);

} // namespace kavelo::ui::SwitcherRules
