#pragma once

#include "base/Timestamp.h"
#include "base/Url.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kavelo {
struct ApplicationSnapshot;
struct WindowSnapshot;
struct WorkspaceSnapshot;
} // namespace kavelo

// The one-line texts the views show for workspaces, times, windows and applications. Fixed words
// are English; numbers are plain decimal digits without grouping. Parts are joined with " · ".
namespace kavelo::ui::Texts {

// "1 app", "0 apps", "2 apps": the number, a blank and the word, with "s" unless the number is 1.
std::string count(std::int64_t number, std::string_view word);

// A saved workspace's counts: apps and windows always, then the recorded desktops (every one of
// which a restore makes again, whether or not a saved window sits on it), tabs and folders when
// above zero ("2 apps · 5 windows · 3 desktops · 1 tab").
std::string summary(const WorkspaceSnapshot& snapshot);
// The same from the counts (a list row's, whose record counts what its snapshot lacks).
std::string summary(
    std::int64_t applications, std::int64_t windows, std::int64_t desktops, std::int64_t tabs, std::int64_t folders);

// The live card's counts: apps and windows, then desktops when above zero.
std::string liveSummary(const WorkspaceSnapshot& snapshot);

// A short relative time. Less than 60 seconds either way: "just now". Otherwise the largest whole
// unit of the distance, rounded down: years (365 days), months (30 days), weeks, days, hours,
// minutes, written "N yr.", "N mo.", "N wk.", "N day"/"N days", "N hr.", "N min.", followed by
// " ago" for the past and preceded by "in " for the future.
std::string relative(Timestamp date, Timestamp now);
// The same relative to `clock`, the one instant that every relative time shown at one moment is
// measured from (taken again once a minute), `now` being the time it is. A date after the clock
// and not after now came since the clock was taken (a workspace saved since): it reads as the
// clock itself, "just now", never as ahead of it. A date after now is ahead whatever the clock.
std::string relative(Timestamp date, Timestamp clock, Timestamp now);

// The window's title (an empty title counts), else "Full screen" for a full-screen window, else
// "Untitled"; a window holding native tabs adds " · N tabs" (always "tabs").
std::string windowLabel(const WindowSnapshot& window);

// "1 window" or "N windows", then the first that applies: context folders (file manager), context
// tabs (other integrations), native tabs ("N tabs"), documents, or "window only".
std::string applicationDetail(const ApplicationSnapshot& application);

// `path` with a leading `home` folder written "~": only when the path starts with the home folder
// followed by "/" or the end of the path. A home folder of "" or "/" replaces nothing, and the
// home folder's text appearing later in the path stays as it is.
std::string abbreviatingHome(std::string_view path, std::string_view home);

// How an address reads in a list: a file address as its path with the home folder abbreviated;
// any other address as its host as written, or its whole text when it has no host.
std::string addressText(const Url& url, std::string_view home);

// The last component of an address's path ("report.pdf"), ignoring a trailing "/"; empty when
// the path has none.
std::string lastPathComponent(const Url& url);

} // namespace kavelo::ui::Texts
