#pragma once

#include "engine/windows/LiveWindow.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

// Which of Safari's windows are verified as normal browsing, through the accessibility tree: a
// window is verified when a toolbar child of it holds, at most 7 levels below the toolbar, the
// address field of normal browsing (identifier "WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD" and
// description "smart search field"). Private, locked and toolbar-less windows, and every window
// of a Safari in a language whose description differs, are not verified. The windows checked are
// the ones the caller read (Accessibility::windows, which also finds the windows on desktops not
// shown, which Safari does not list), so that one read of the windows serves a capture's checks.
// Nothing is cached.
namespace kavelo::SafariPrivacy {

// Safari's bundle identifier: the application whose windows are checked.
inline constexpr std::string_view bundleIdentifier = "com.apple.Safari";

inline constexpr const char* addressFieldIdentifier = "WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD";
inline constexpr const char* addressFieldDescription = "smart search field";
inline constexpr int depthLimit = 8;

// The whole check is bounded by this one deadline, so that a Safari that stops answering cannot
// stall the caller: every element is asked with the time that is left, and once it has run out
// the windows not yet examined count as not verified.
inline constexpr std::chrono::milliseconds budget { 2000 };

// The window-server numbers of the windows among `windows` (of one Safari process) verified as
// normal browsing; a window without a number is left out. Never fails: what cannot be read counts
// as not verified.
std::set<std::uint32_t> normalWindowIDs(const std::vector<LiveWindow>& windows);

// The same over the windows of the Safari process `pid` read now (Accessibility::windows, with
// the ones on desktops not shown).
std::set<std::uint32_t> normalWindowIDs(std::int32_t pid);

} // namespace kavelo::SafariPrivacy
