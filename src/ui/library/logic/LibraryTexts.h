#pragma once

#include "base/Timestamp.h"

#include <QString>

namespace kavelo {
class Workspace;
struct WorkspaceSnapshot;
} // namespace kavelo

// The library's own texts.
namespace kavelo::ui::LibraryTexts {

// The header's title: "Workspaces" while the search text is empty, else "Results for “…”" with
// the text as typed (not trimmed: blanks only show as such, over every workspace).
QString title(const QString& query);

// The current-desktop strip's counts: "4 apps · 9 windows across 1 desktop". A snapshot that
// records no desktop counts as one; "apps" and "windows" are always plural.
QString stripCounts(const WorkspaceSnapshot& snapshot);

// A card's date: "restored " and the last restore when there was one, else "saved " and the last
// save, each relative to `clock` at `now` (Texts::relative).
QString cardDate(const Workspace& workspace, Timestamp clock, Timestamp now);

// The delete confirmation's title: "Delete “name”?".
QString deleteTitle(const QString& name);

} // namespace kavelo::ui::LibraryTexts
