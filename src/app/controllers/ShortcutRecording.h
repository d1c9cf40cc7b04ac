#pragma once

#include "app/records/Shortcut.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo::app {

// One key-down as the shortcut recorder sees it.
struct KeyDown {
    // The platform virtual key code.
    std::uint16_t keyCode = 0;
    // Carbon modifier bits (cmdKey, shiftKey, optionKey, controlKey); any other bit is ignored.
    std::uint32_t modifiers = 0;
    // The characters the key types ignoring every modifier but Shift; none when it types none.
    std::optional<std::string> charactersIgnoringModifiers;
};

namespace ShortcutRecording {

// The stored text of a key that types no useful character (Return "↩", Space "Space", F5 "F5", the
// arrows ...); none for every other key.
std::optional<std::string_view> keyLabel(std::uint32_t keyCode);

// The shortcut a key-down makes when it is usable (Shortcut::isUsable; Shift alone is not enough),
// its key text from the table above or else the typed characters upper-cased.
std::optional<Shortcut> fromKeyDown(const KeyDown& event);

// A key-down from a Qt key event: the key's Qt::Key value and Qt::KeyboardModifiers bits. Control
// is cmdKey and Meta (Super) controlKey, as the X11 registrar grabs them; Alt is optionKey, Shift
// shiftKey. None for a key outside the US keyboard table.
std::optional<KeyDown> keyDownFromQt(int qtKey, std::uint32_t qtModifiers);

// The action's name as the settings list it: "Save current desktop", "Open switcher".
std::string_view actionTitle(HotKeyAction action);

// Whether two shortcuts are the same keys: the key code and Ctrl, Shift, Alt and Meta (the label
// and any other modifier bit do not count).
bool sameKeys(const Shortcut& a, const Shortcut& b);

// Why `recorded` cannot be taken when `other` holds `otherShortcut`: "Already used for " + the
// other action's title when both are the same keys; none when they differ.
std::optional<std::string> collision(const Shortcut& recorded, HotKeyAction other, const Shortcut& otherShortcut);

} // namespace ShortcutRecording

} // namespace kavelo::app
