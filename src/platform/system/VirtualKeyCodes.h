#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kavelo::platform {

// One physical key of a US keyboard: its platform virtual key code (the form shortcuts are stored
// in), the X11 keysyms and Qt key values it produces without and with Shift, and the characters it
// types (empty for keys that type none the shortcut labels use).
//
// `qtKey` and `shiftedQtKey` are Qt::Key values, kept as numbers so that this layer does not need
// Qt.
struct VirtualKey {
    std::uint16_t keyCode = 0;
    std::string_view name;
    std::uint32_t keysym = 0;
    std::uint32_t shiftedKeysym = 0;
    std::uint32_t qtKey = 0;
    std::uint32_t shiftedQtKey = 0;
    std::string_view characters;
    std::string_view shiftedCharacters;
};

namespace VirtualKeyCodes {

// Letters, digits, F1-F12, Return, Tab, Space, Delete (backspace), Escape, the four arrows and
// the punctuation keys.
std::span<const VirtualKey> all();

std::optional<VirtualKey> byKeyCode(std::uint32_t keyCode);
// The key producing this keysym, with or without Shift (upper- and lower-case letters both).
std::optional<VirtualKey> byKeysym(std::uint32_t keysym);
// The key producing this Qt::Key value, with or without Shift.
std::optional<VirtualKey> byQtKey(std::uint32_t qtKey);

// The keysym a hot key's key code is grabbed by (the unshifted one).
std::optional<std::uint32_t> keysym(std::uint32_t keyCode);
std::optional<std::uint32_t> qtKey(std::uint32_t keyCode);

// The X11 modifier mask of a Carbon modifier mask: shiftKey is Shift (1), controlKey Control (4),
// optionKey Mod1 (Alt, 8), cmdKey Mod4 (Super, 64). Other bits are dropped.
std::uint16_t x11Modifiers(std::uint32_t carbonModifiers);

} // namespace VirtualKeyCodes

} // namespace kavelo::platform
