/*
 * Translates between platform key codes, X11 keysyms and Qt key values using one constant table of
 * US-keyboard keys, and maps a Carbon modifier mask to an X11 one bit by bit. Each lookup scans
 * the table in order and returns a copy of the first matching entry. keysym and qtKey go through
 * byKeyCode and give the found key's unshifted value. The table is the only data and never
 * changes, so the functions share no mutable state and need no order of calls.
 */
#include "platform/system/VirtualKeyCodes.h"

#include "platform/system/HotKeyService.h"

namespace kavelo::platform {

namespace {

// keyCode, name, keysym, shifted keysym, Qt key, shifted Qt key, characters, shifted characters.
constexpr VirtualKey keys[] = {
    { 0, "A", 0x61, 0x41, 0x41, 0x41, "a", "A" },
    { 11, "B", 0x62, 0x42, 0x42, 0x42, "b", "B" },
    { 8, "C", 0x63, 0x43, 0x43, 0x43, "c", "C" },
    { 2, "D", 0x64, 0x44, 0x44, 0x44, "d", "D" },
    { 14, "E", 0x65, 0x45, 0x45, 0x45, "e", "E" },
    { 3, "F", 0x66, 0x46, 0x46, 0x46, "f", "F" },
    { 5, "G", 0x67, 0x47, 0x47, 0x47, "g", "G" },
    { 4, "H", 0x68, 0x48, 0x48, 0x48, "h", "H" },
    { 34, "I", 0x69, 0x49, 0x49, 0x49, "i", "I" },
    { 38, "J", 0x6a, 0x4a, 0x4a, 0x4a, "j", "J" },
    { 40, "K", 0x6b, 0x4b, 0x4b, 0x4b, "k", "K" },
    { 37, "L", 0x6c, 0x4c, 0x4c, 0x4c, "l", "L" },
    { 46, "M", 0x6d, 0x4d, 0x4d, 0x4d, "m", "M" },
    { 45, "N", 0x6e, 0x4e, 0x4e, 0x4e, "n", "N" },
    { 31, "O", 0x6f, 0x4f, 0x4f, 0x4f, "o", "O" },
    { 35, "P", 0x70, 0x50, 0x50, 0x50, "p", "P" },
    { 12, "Q", 0x71, 0x51, 0x51, 0x51, "q", "Q" },
    { 15, "R", 0x72, 0x52, 0x52, 0x52, "r", "R" },
    { 1, "S", 0x73, 0x53, 0x53, 0x53, "s", "S" },
    { 17, "T", 0x74, 0x54, 0x54, 0x54, "t", "T" },
    { 32, "U", 0x75, 0x55, 0x55, 0x55, "u", "U" },
    { 9, "V", 0x76, 0x56, 0x56, 0x56, "v", "V" },
    { 13, "W", 0x77, 0x57, 0x57, 0x57, "w", "W" },
    { 7, "X", 0x78, 0x58, 0x58, 0x58, "x", "X" },
    { 16, "Y", 0x79, 0x59, 0x59, 0x59, "y", "Y" },
    { 6, "Z", 0x7a, 0x5a, 0x5a, 0x5a, "z", "Z" },
    { 18, "1", 0x31, 0x21, 0x31, 0x21, "1", "!" },
    { 19, "2", 0x32, 0x40, 0x32, 0x40, "2", "@" },
    { 20, "3", 0x33, 0x23, 0x33, 0x23, "3", "#" },
    { 21, "4", 0x34, 0x24, 0x34, 0x24, "4", "$" },
    { 23, "5", 0x35, 0x25, 0x35, 0x25, "5", "%" },
    { 22, "6", 0x36, 0x5e, 0x36, 0x5e, "6", "^" },
    { 26, "7", 0x37, 0x26, 0x37, 0x26, "7", "&" },
    { 28, "8", 0x38, 0x2a, 0x38, 0x2a, "8", "*" },
    { 25, "9", 0x39, 0x28, 0x39, 0x28, "9", "(" },
    { 29, "0", 0x30, 0x29, 0x30, 0x29, "0", ")" },
    { 27, "Minus", 0x2d, 0x5f, 0x2d, 0x5f, "-", "_" },
    { 24, "Equal", 0x3d, 0x2b, 0x3d, 0x2b, "=", "+" },
    { 33, "LeftBracket", 0x5b, 0x7b, 0x5b, 0x7b, "[", "{" },
    { 30, "RightBracket", 0x5d, 0x7d, 0x5d, 0x7d, "]", "}" },
    { 42, "Backslash", 0x5c, 0x7c, 0x5c, 0x7c, "\\", "|" },
    { 41, "Semicolon", 0x3b, 0x3a, 0x3b, 0x3a, ";", ":" },
    { 39, "Quote", 0x27, 0x22, 0x27, 0x22, "'", "\"" },
    { 43, "Comma", 0x2c, 0x3c, 0x2c, 0x3c, ",", "<" },
    { 47, "Period", 0x2e, 0x3e, 0x2e, 0x3e, ".", ">" },
    { 44, "Slash", 0x2f, 0x3f, 0x2f, 0x3f, "/", "?" },
    { 50, "Grave", 0x60, 0x7e, 0x60, 0x7e, "`", "~" },
    { 36, "Return", 0xff0d, 0xff0d, 0x1000004, 0x1000004, "", "" },
    { 48, "Tab", 0xff09, 0xfe20, 0x1000001, 0x1000002, "", "" },
    { 49, "Space", 0x20, 0x20, 0x20, 0x20, " ", " " },
    { 51, "Delete", 0xff08, 0xff08, 0x1000003, 0x1000003, "", "" },
    { 53, "Escape", 0xff1b, 0xff1b, 0x1000000, 0x1000000, "", "" },
    { 123, "LeftArrow", 0xff51, 0xff51, 0x1000012, 0x1000012, "", "" },
    { 124, "RightArrow", 0xff53, 0xff53, 0x1000014, 0x1000014, "", "" },
    { 125, "DownArrow", 0xff54, 0xff54, 0x1000015, 0x1000015, "", "" },
    { 126, "UpArrow", 0xff52, 0xff52, 0x1000013, 0x1000013, "", "" },
    { 122, "F1", 0xffbe, 0xffbe, 0x1000030, 0x1000030, "", "" },
    { 120, "F2", 0xffbf, 0xffbf, 0x1000031, 0x1000031, "", "" },
    { 99, "F3", 0xffc0, 0xffc0, 0x1000032, 0x1000032, "", "" },
    { 118, "F4", 0xffc1, 0xffc1, 0x1000033, 0x1000033, "", "" },
    { 96, "F5", 0xffc2, 0xffc2, 0x1000034, 0x1000034, "", "" },
    { 97, "F6", 0xffc3, 0xffc3, 0x1000035, 0x1000035, "", "" },
    { 98, "F7", 0xffc4, 0xffc4, 0x1000036, 0x1000036, "", "" },
    { 100, "F8", 0xffc5, 0xffc5, 0x1000037, 0x1000037, "", "" },
    { 101, "F9", 0xffc6, 0xffc6, 0x1000038, 0x1000038, "", "" },
    { 109, "F10", 0xffc7, 0xffc7, 0x1000039, 0x1000039, "", "" },
    { 103, "F11", 0xffc8, 0xffc8, 0x100003a, 0x100003a, "", "" },
    { 111, "F12", 0xffc9, 0xffc9, 0x100003b, 0x100003b, "", "" },
};

} // namespace

namespace VirtualKeyCodes {

// The span covers the whole table in table order (letters, digits, punctuation, then the named
// keys), and the table has static storage, so the span stays valid for the life of the program.
std::span<const VirtualKey> all()
{
    return keys;
}

// A linear scan; the key codes in the table are all distinct, so at most one entry matches. The
// argument is compared with a 16-bit field, so any value above 65535 matches nothing and gives
// none.
std::optional<VirtualKey> byKeyCode(std::uint32_t keyCode)
{
    for (const auto& key : keys) {
        if (key.keyCode == keyCode)
            return key;
    }
    return std::nullopt;
}

// Both columns are checked in the same pass, so 0x61 and 0x41 both find the A entry; the first
// entry in table order that matches is returned.
std::optional<VirtualKey> byKeysym(std::uint32_t keysym)
{
    for (const auto& key : keys) {
        if (key.keysym == keysym || key.shiftedKeysym == keysym)
            return key;
    }
    return std::nullopt;
}

// Letters carry the same Qt value in both columns (0x41 for A), while Tab has distinct ones
// (0x1000001 and 0x1000002) that both find the Tab entry.
std::optional<VirtualKey> byQtKey(std::uint32_t qtKey)
{
    for (const auto& key : keys) {
        if (key.qtKey == qtKey || key.shiftedQtKey == qtKey)
            return key;
    }
    return std::nullopt;
}

// This is always the unshifted column: key code 18 gives 0x31, never its shifted 0x21.
std::optional<std::uint32_t> keysym(std::uint32_t keyCode)
{
    if (const auto key = byKeyCode(keyCode))
        return key->keysym;
    return std::nullopt;
}

// This is the unshifted Qt value, so key code 48 gives 0x1000001 rather than the shifted
// 0x1000002.
std::optional<std::uint32_t> qtKey(std::uint32_t keyCode)
{
    if (const auto key = byKeyCode(keyCode))
        return key->qtKey;
    return std::nullopt;
}

std::uint16_t x11Modifiers(std::uint32_t carbonModifiers)
{
    // Each tested Carbon bit sets one X11 bit independently, so shiftKey with cmdKey gives 1 | 64
    // = 65, and a mask with none of the four gives 0.
    std::uint16_t mask = 0;
    if (carbonModifiers & HotKeyModifier::shiftKey)
        mask |= 1;
    if (carbonModifiers & HotKeyModifier::controlKey)
        mask |= 4;
    if (carbonModifiers & HotKeyModifier::optionKey)
        mask |= 8;
    if (carbonModifiers & HotKeyModifier::cmdKey)
        mask |= 64;
    return mask;
}

} // namespace VirtualKeyCodes

} // namespace kavelo::platform
