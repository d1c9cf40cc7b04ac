/*
 * Converts appearances to and from their stored text and gives each hot-key action its key in the
 * shortcuts map, so that what the codec writes reads back to the same values.
 */
#include "app/AppSettings.h"

#include <algorithm>

namespace kavelo::app {

std::string_view appearanceText(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system:
        return "system";
    case Appearance::light:
        return "light";
    case Appearance::dark:
        return "dark";
    }
    // Reached only for a value outside the three named ones, such as one cast from an integer; it
    // reads as the system appearance.
    return "system";
}

std::optional<Appearance> appearanceFromText(std::string_view text)
{
    // Goes through appearanceText, so the accepted texts are exactly the written ones; "Dark"
    // matches none.
    for (const auto appearance : { Appearance::system, Appearance::light, Appearance::dark }) {
        if (appearanceText(appearance) == text)
            return appearance;
    }
    return std::nullopt;
}

std::string AppSettings::shortcutKey(HotKeyAction action)
{
    // An action whose raw value is 2 gets the key "2".
    return std::to_string(static_cast<std::uint32_t>(action));
}

bool AppSettings::isKnownShortcutKey(std::string_view key)
{
    for (const auto action : allHotKeyActions) {
        if (shortcutKey(action) == key)
            return true;
    }
    return false;
}

bool AppSettings::couldBeShortcutKey(std::string_view key)
{
    // "12" passes; "", "012", "1a" and the ten-digit "1234567890" fail.
    return !key.empty() && key.size() <= 9 && key.front() != '0'
        && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Shortcut AppSettings::shortcut(HotKeyAction action) const
{
    const auto it = shortcuts.find(shortcutKey(action));
    // A stored shortcut that is not usable falls back to the default, so the action still has a
    // shortcut.
    if (it != shortcuts.end() && it->second.isUsable())
        return it->second;
    return Shortcut::defaultFor(action);
}

} // namespace kavelo::app
