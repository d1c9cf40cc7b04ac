#pragma once

// The library's keyboard cursor: an index into the results, moved by the arrow keys and used by
// Return. It is an index, not a workspace: after the list changes it designates whatever stands
// there now, and may stand beyond the end of a list that shrank.
namespace kavelo::ui::LibraryCursor {

// Down arrow: one further, never beyond the last result (0 on an empty list).
int down(int cursor, int count);

// Up arrow: one back, never below 0. A cursor beyond the end of a list that shrank comes back to
// the last result at once.
int up(int cursor, int count);

// Whether Return restores: the cursor stands on a result.
bool onResult(int cursor, int count);

} // namespace kavelo::ui::LibraryCursor
