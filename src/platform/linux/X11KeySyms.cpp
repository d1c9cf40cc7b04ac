/*
 * Maps stored virtual key codes to X keysyms through a fixed table of 60 pairs, and gives none for
 * any code the table lacks.
 */
#include "platform/linux/X11KeySyms.h"

#include <array>
#include <utility>

namespace kavelo::platform::linuxos {

// Letters and digits use character literals, since X keysyms for printable Latin-1 characters
// equal their character codes; for example 8 yields 'c' and 29 yields '0'.
std::optional<std::uint32_t> keysymForVirtualKeyCode(std::uint32_t keyCode)
{
    // Letters, digits and the named keys of the stored shortcuts.
    static constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 60> table { {
        { 0, 'a' },
        { 11, 'b' },
        { 8, 'c' },
        { 2, 'd' },
        { 14, 'e' },
        { 3, 'f' },
        { 5, 'g' },
        { 4, 'h' },
        { 34, 'i' },
        { 38, 'j' },
        { 40, 'k' },
        { 37, 'l' },
        { 46, 'm' },
        { 45, 'n' },
        { 31, 'o' },
        { 35, 'p' },
        { 12, 'q' },
        { 15, 'r' },
        { 1, 's' },
        { 17, 't' },
        { 32, 'u' },
        { 9, 'v' },
        { 13, 'w' },
        { 7, 'x' },
        { 16, 'y' },
        { 6, 'z' },
        { 29, '0' },
        { 18, '1' },
        { 19, '2' },
        { 20, '3' },
        { 21, '4' },
        { 23, '5' },
        { 22, '6' },
        { 26, '7' },
        { 28, '8' },
        { 25, '9' },
        { 36, 0xff0d },
        { 48, 0xff09 },
        { 49, ' ' },
        { 51, 0xff08 },
        { 53, 0xff1b },
        { 123, 0xff51 },
        { 124, 0xff53 },
        { 125, 0xff54 },
        { 126, 0xff52 },
        { 122, 0xffbe },
        { 120, 0xffbf },
        { 99, 0xffc0 },
        { 118, 0xffc1 },
        { 96, 0xffc2 },
        { 97, 0xffc3 },
        { 98, 0xffc4 },
        { 100, 0xffc5 },
        { 101, 0xffc6 },
        { 109, 0xffc7 },
        { 103, 0xffc8 },
        { 111, 0xffc9 },
        { 27, '-' },
        { 24, '=' },
        { 44, '/' },
    } };
    // Linear scan over the pairs; each code appears once, so the first match is the only one.
    for (const auto& [code, keysym] : table) {
        if (code == keyCode)
            return keysym;
    }
    // A code absent from the table, such as 10, lands here and callers get no keysym.
    return std::nullopt;
}

} // namespace kavelo::platform::linuxos
