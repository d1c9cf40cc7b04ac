#pragma once

#include "platform/AXUIElement.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

// Which of Safari's windows are verified as normal browsing, through the accessibility tree: a
// window is verified when a toolbar child of it holds, at most 7 levels below the toolbar, the
// address field of normal browsing (identifier "WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD" and
// description "smart search field"). Private, locked and toolbar-less windows, and every window
// of a Safari in a language whose description differs, are not verified. Every window of the
// process is checked: the ones Safari lists and the ones on desktops not shown, which Safari does
// not list (found through the window server and recovered). Nothing is cached.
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
// The messaging time-out of the application element (its window list).
inline constexpr float applicationTimeout = 0.5f;

struct Verification {
    std::size_t windowCount = 0; // windows the application listed (not those recovered)
    std::set<std::uint32_t> normalWindowIDs; // window-server numbers of the verified ones
};

// The check for the Safari process `pid`. Never fails: what cannot be read counts as not verified.
Verification check(std::int32_t pid);

// check(pid).normalWindowIDs.
std::set<std::uint32_t> normalWindowIDs(std::int32_t pid);

// The same check, also over `held`, window elements of the process the caller already holds
// (a window it waits for may not be in the window server's list yet). Every one is verified the
// same way, within the one budget.
std::set<std::uint32_t> normalWindowIDs(std::int32_t pid, const std::vector<platform::AXUIElement>& held);

} // namespace kavelo::SafariPrivacy
