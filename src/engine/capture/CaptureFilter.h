#pragma once

#include "engine/model/AppContext.h"
#include "engine/model/ContextWindow.h"
#include "engine/model/WorkspaceSnapshot.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

// Pure functions over captured snapshots: the exclusion keys of a reviewed capture, the filter
// that turns a reviewed capture into what is saved, and the removal of excluded web domains from
// integration context. No state; any thread.
namespace kavelo::CaptureFilter {

using KeySet = std::unordered_set<std::string>;

// bundleIdentifier + "#window#" + index (the window's stored index, not its position in the list).
std::string windowKey(std::string_view bundleIdentifier, std::int64_t index);

// The key of one context address, `urlIndex` being its position in its context window's
// addresses as captured (never renumbered). Two forms that never collide:
// - a context window that names its application window (`sourceWindowIndex`):
//   bundleIdentifier + "#context#" + sourceWindowIndex + "#" + urlIndex;
// - one that does not: bundleIdentifier + "#context#@" + its position in the context's windows
//   + "#" + urlIndex.
// So unticking an address of a window without a number never drops the address of a window whose
// number happens to equal that position, nor the other way round.
std::string contextURLKey(std::string_view bundleIdentifier, std::int64_t sourceWindowIndex, std::int64_t urlIndex);
std::string positionalContextURLKey(std::string_view bundleIdentifier, std::int64_t position, std::int64_t urlIndex);
// The right form for `window`, found at `position` in the context's windows. The review rows and
// apply() both build keys through this.
std::string contextURLKey(
    std::string_view bundleIdentifier, const ContextWindow& window, std::int64_t position, std::int64_t urlIndex);

// The snapshot that a reviewed capture saves: `snapshot` without the excluded applications
// (bundle identifiers), windows (window keys) and context addresses (context-address keys).
// Windows keep their stored indices (gaps may appear). When windows were excluded, the context
// windows that name an excluded window go; when some context window names no window at all, the
// whole context goes (its windows cannot be told apart). Context windows left without addresses
// are dropped (also those captured empty), and a context left without windows becomes none.
// Everything else (capture time, displays, desktops, notes, names, native tabs, window-server
// numbers) is copied unchanged. Unknown keys have no effect.
WorkspaceSnapshot apply(const WorkspaceSnapshot& snapshot, const KeySet& excludedApplications,
    const KeySet& excludedWindows, const KeySet& excludedContextURLs);

// `context` without the addresses on the excluded web `domains` (as the user typed them).
// Returned unchanged when it is none, when `domains` is empty, or for the file manager's context
// ("finder"). Otherwise an address is removed when its host equals an excluded domain or ends with
// "." and an excluded domain (a subdomain); the port never matters and an address without a host
// is kept. Domains and hosts are compared in one form: lower case, trimmed of white space and
// line breaks, internationalised names in their ASCII (punycode) form, one trailing dot ignored;
// a host is percent-decoded first. Nothing else is removed from what the user typed (a scheme, a
// path or a leading label stays and then matches only what it names). Context windows left
// without addresses are dropped, and none is returned when no window is left.
std::optional<AppContext> removingDomains(
    const std::set<std::string, std::less<>>& domains, const std::optional<AppContext>& context);

} // namespace kavelo::CaptureFilter
