#pragma once

#include "app/records/Shortcut.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kavelo::app {

// How the program looks: following the system, or always light or dark.
enum class Appearance { system, light, dark };

// "system", "light" or "dark".
std::string_view appearanceText(Appearance appearance);
// Exactly one of the three texts (case matters); none for anything else.
std::optional<Appearance> appearanceFromText(std::string_view text);

// The person's settings: one plain record, kept whole in the user defaults (AppSettingsCodec) and
// changed only as a whole through the model.
struct AppSettings {
    using TextSet = std::set<std::string, std::less<>>;

    std::int64_t autoSnapshotMinutes = 0; // 0 (off), 5, 10, 30 or 60 once read
    bool onboarded = false;
    TextSet enabledAdapters; // "finder", "chromium", "safari"
    TextSet excludedBundleIdentifiers; // applications never captured
    TextSet excludedDomains; // web domains whose addresses are never captured
    bool shortcutsEnabled = true;
    // Custom shortcuts by the action's raw value as decimal text ("1", "2"). Of the entries under
    // other keys, a read keeps only the first otherShortcutsKept that could name an action of a
    // newer build (decimal text); they are written back, never used.
    std::map<std::string, Shortcut, std::less<>> shortcuts;
    Appearance appearance = Appearance::system;

    // The shortcut in force for `action`: the stored one when it is usable (Shortcut::isUsable),
    // otherwise the action's default.
    Shortcut shortcut(HotKeyAction action) const;

    // The key of an action's entry in `shortcuts`.
    static std::string shortcutKey(HotKeyAction action);
    // How many entries under keys of no action of this build a read keeps.
    static constexpr std::size_t otherShortcutsKept = 8;
    // Whether `key` is the key of an action of this build.
    static bool isKnownShortcutKey(std::string_view key);
    // Whether `key` has the form of an action's key: decimal digits of a number from 1, at most
    // nine of them, no leading zero.
    static bool couldBeShortcutKey(std::string_view key);

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

} // namespace kavelo::app
