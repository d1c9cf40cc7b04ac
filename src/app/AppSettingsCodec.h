#pragma once

#include "app/AppSettings.h"

#include <string>
#include <string_view>

namespace kavelo::platform {
class UserDefaults;
}

// The stored form of the settings: one JSON object under the user-defaults key "settings".
namespace kavelo::app::AppSettingsCodec {

inline constexpr std::string_view defaultsKey = "settings";

// All eight members, always: "autoSnapshotMinutes", "onboarded", "enabledAdapters",
// "excludedBundleIdentifiers", "excludedDomains", "shortcutsEnabled", "shortcuts" (objects with
// "keyCode", "modifiers" and "key") and "appearance".
std::string encode(const AppSettings& settings);

// Reads member by member: a member that is missing, null, of the wrong type or holds an unknown
// value takes its own default, and every other member keeps what was stored. A shortcut entry
// without all three members (or with a key code or mask that is not an unsigned 32-bit integer)
// is dropped alone. An interval other than 0, 5, 10, 30 and 60 reads as 0. Text that is not a
// JSON object gives all defaults. Never fails.
AppSettings decode(std::string_view bytes);

// The stored record, or all defaults when there is none. Writes nothing.
AppSettings load(platform::UserDefaults& defaults);
// Writes the whole record under "settings".
void save(platform::UserDefaults& defaults, const AppSettings& settings);

} // namespace kavelo::app::AppSettingsCodec
