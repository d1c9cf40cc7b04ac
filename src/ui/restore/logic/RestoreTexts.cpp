/*
 * Builds the restore panel's English strings from a RestoreReport and its items; an absent report
 * means the run is still going. The functions are pure and build on each other: tooltip falls back
 * from reason to rowText, and status feeds the palette's status colours.
 */
#include "ui/restore/logic/RestoreTexts.h"

#include "ui/logic/Texts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace kavelo::ui::RestoreTexts {

using Kind = RestoreReport::Status::Kind;

std::string title(std::string_view workspaceName, const std::optional<RestoreReport>& report)
{
    const std::string name(workspaceName);
    // The order of the checks decides: cancellation wins over "nothing back", which wins over a
    // partial result.
    if (!report)
        return "Restoring " + name + "…";
    if (report->cancelled)
        return "Stopped";
    // A run that brought nothing back is no "mostly back".
    if (report->broughtNothingBack())
        return "Couldn't restore " + name;
    if (report->failed() > 0 || report->skipped() > 0)
        return name + " is mostly back";
    return name + " is back";
}

std::string subtitle(const std::vector<RestoreReport::Item>& items, const std::optional<RestoreReport>& report)
{
    if (!report) {
        // While running, only launched items received so far are counted, so the text changes as
        // items arrive.
        const auto launched = std::count_if(
            items.begin(), items.end(), [](const RestoreReport::Item& i) { return i.status.kind() == Kind::launched; });
        if (launched == 0)
            return "Looking at what's open…";
        return "Opening " + Texts::count(launched, "app") + "…";
    }
    // For example, 5 restored, 2 launched, 1 failed, no desktops and 2.46 seconds give "5 restored
    // · 2 launched · 1 failed · 2.5s".
    std::string text = std::to_string(report->restored()) + " restored";
    // Zero counts are left out; each part adds the separator, the number and its words.
    const auto part = [&](std::int64_t n, const std::string& words) {
        if (n > 0)
            text += " · " + std::to_string(n) + words;
    };
    if (const auto desktops = report->createdDesktops(); desktops > 0)
        text += " · " + Texts::count(desktops, "desktop") + " created";
    part(report->launched(), " launched");
    part(report->opened(), " reopened");
    part(report->skipped(), " skipped");
    part(report->failed(), " failed");
    char duration[32];
    // %.1f rounds to tenths, so 2.46 seconds shows as 2.5s.
    std::snprintf(duration, sizeof duration, " · %.1fs", std::chrono::duration<double>(report->duration).count());
    return text + duration;
}

std::string rowText(const RestoreReport::Item& item)
{
    // Created desktops, reopened items and launches have fixed phrasings; every other kind falls
    // through to the app name and window title.
    switch (item.status.kind()) {
    case Kind::createdDesktops:
        return "Created " + Texts::count(item.status.count(), "Desktop");
    case Kind::opened:
        return item.app + ": reopened " + Texts::count(item.status.count(), "item");
    case Kind::launched:
        return "Opened " + item.app;
    case Kind::restored:
    case Kind::adjusted:
    case Kind::note:
    case Kind::skipped:
    case Kind::failed:
        break;
    }
    // The title is shown only when present and different from the app name: app "Mail" with title
    // "Inbox" gives "Mail — Inbox", and with title "Mail" gives "Mail".
    if (item.title && *item.title != item.app)
        return item.app + " — " + *item.title;
    return item.app;
}

std::string reason(const RestoreReport::Item& item)
{
    switch (item.status.kind()) {
    case Kind::adjusted:
        return "moved to fit";
    case Kind::note:
    case Kind::skipped:
    case Kind::failed:
        return item.status.text();
    // Restored, launched, opened and created-desktop items have no reason.
    default:
        return {};
    }
}

ThemePalette::Status status(const RestoreReport::Status& status)
{
    switch (status.kind()) {
    case Kind::adjusted:
        return ThemePalette::Status::adjusted;
    case Kind::skipped:
        return ThemePalette::Status::skipped;
    case Kind::failed:
        return ThemePalette::Status::failed;
    // Restored, launched, opened, note and created-desktop items all show as done.
    default:
        return ThemePalette::Status::done;
    }
}

std::string tooltip(const RestoreReport::Item& item)
{
    auto text = reason(item);
    return text.empty() ? rowText(item) : text;
}

bool clean(const RestoreReport& report)
{
    // Unlike title, this ignores whether anything came back: a run with nothing restored and
    // nothing failed or skipped counts as clean.
    return !report.cancelled && report.failed() == 0 && report.skipped() == 0;
}

} // namespace kavelo::ui::RestoreTexts
