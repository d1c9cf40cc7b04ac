/*
 * Checks, labels and supplies default key combinations, reading the modifier mask through local
 * copies of the bit values the header lists.
 */
#include "app/records/Shortcut.h"

#include <string_view>
#include <utility>

namespace kavelo::app {

namespace {
constexpr std::uint32_t cmdKey = 0x0100;
constexpr std::uint32_t shiftKey = 0x0200;
constexpr std::uint32_t optionKey = 0x0800;
constexpr std::uint32_t controlKey = 0x1000;

// The stored texts of keys that type no character, by the names Qt gives those keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> keyNames { {
    { "↩", "Return" },
    { "⇥", "Tab" },
    { "⌫", "Backspace" },
    { "⎋", "Esc" },
    { "←", "Left" },
    { "→", "Right" },
    { "↑", "Up" },
    { "↓", "Down" },
    { " ", "Space" },
} };
} // namespace

bool Shortcut::isUsable() const
{
    // Shift alone does not count: modifiers 0x0200 with key "S" is unusable, while 0x0900
    // (Ctrl+Alt) with "S" is usable.
    return (modifiers & (cmdKey | optionKey | controlKey)) != 0 && !key.empty();
}

std::string Shortcut::label() const
{
    std::string text;
    if (modifiers & controlKey)
        text += "Meta+";
    if (modifiers & cmdKey)
        text += "Ctrl+";
    if (modifiers & optionKey)
        text += "Alt+";
    if (modifiers & shiftKey)
        text += "Shift+";
    // Key text found in the table is named as Qt names it; any other text is appended as stored,
    // e.g. Meta+"↩" gives "Meta+Return" and Alt+"F5" gives "Alt+F5".
    for (const auto& [stored, name] : keyNames) {
        if (key == stored)
            return text + std::string(name);
    }
    return text + key;
}

Shortcut Shortcut::defaultFor(HotKeyAction action)
{
    // Meta, Alt and Ctrl together: 0x1000 | 0x0800 | 0x0100 = 0x1900.
    constexpr std::uint32_t mask = controlKey | optionKey | cmdKey;
    switch (action) {
    case HotKeyAction::save:
        return { 1, mask, "S" };
    case HotKeyAction::switcher:
        return { 15, mask, "R" };
    }
    // Reached only by a value outside the two named actions, which gets the save combination.
    return { 1, mask, "S" };
}

} // namespace kavelo::app
