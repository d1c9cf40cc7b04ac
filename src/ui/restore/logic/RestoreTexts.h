#pragma once

#include "engine/restore/RestoreReport.h"
#include "ui/logic/ThemePalette.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts of the restore panel: its title and subtitle while a run lasts and once it has
// ended, and each item's row text, reason, tooltip and status.
namespace kavelo::ui::RestoreTexts {

// Running: "Restoring <name>…". Ended: "Stopped" when cancelled; "Couldn't restore <name>" when
// nothing was restored, launched or opened and something failed or was skipped; "<name> is mostly
// back" when something else failed or was skipped; else "<name> is back".
std::string title(std::string_view workspaceName, const std::optional<RestoreReport>& report);

// Running: "Looking at what's open…" until an application was launched, then "Opening N app(s)…".
// Ended: "N restored", then the created desktops, launched, reopened, skipped and failed counts
// above 0, and the duration (" · 2.5s").
std::string subtitle(const std::vector<RestoreReport::Item>& items, const std::optional<RestoreReport>& report);

std::string rowText(const RestoreReport::Item& item);
// The text on the right of a row: "moved to fit", a note's, skip's or failure's text; else empty.
std::string reason(const RestoreReport::Item& item);

// The status a row's dot shows: adjusted, skipped and failed items as such, everything else done.
ThemePalette::Status status(const RestoreReport::Status& status);

// A row's tooltip: its whole reason, else its text.
std::string tooltip(const RestoreReport::Item& item);

// Whether a finished run was clean: not cancelled, nothing failed or skipped.
bool clean(const RestoreReport& report);

} // namespace kavelo::ui::RestoreTexts
