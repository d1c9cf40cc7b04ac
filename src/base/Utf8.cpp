/*
 * Checks, measures and repairs UTF-8 text. sequenceLength() holds the one rule for a well-formed
 * sequence, narrowing the range allowed for the second byte after the leads E0, ED, F0 and F4.
 * isValid() applies that rule after skipping ASCII runs, and repaired() applies it at each step,
 * replacing each rejected byte with U+FFFD, which append() encodes.
 */
#include "base/Utf8.h"

#include <cstdint>
#include <cstring>

namespace kavelo::Utf8 {

std::size_t sequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    // C0 and C1 could only start overlong two-byte forms. They, F5 to FF and the continuation
    // bytes 80 to BF all fall to the final branch and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text gives 0 before any byte past the end is read.
    if (text.size() < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

bool isValid(std::string_view text)
{
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size) {
        // Runs of ASCII, eight bytes at a time.
        while (pos + 8 <= size) {
            std::uint64_t word;
            // memcpy reads the eight bytes with no alignment requirement. Any byte with its high
            // bit set stops the fast loop.
            std::memcpy(&word, data + pos, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            pos += 8;
        }
        if (pos == size)
            break;
        // The word that stopped the fast loop may begin with ASCII bytes; they are taken here one
        // at a time.
        if (static_cast<unsigned char>(data[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t length = sequenceLength(text.substr(pos));
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

void append(std::string& out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string repaired(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = sequenceLength(text);
        // Each rejected byte gives one U+FFFD: the truncated "\xE2\x82" becomes two replacement
        // characters, because the lone 0x82 is then rejected as a lead byte too.
        if (length == 0) {
            append(out, U'\uFFFD');
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, length));
            text.remove_prefix(length);
        }
    }
    return out;
}

} // namespace kavelo::Utf8
