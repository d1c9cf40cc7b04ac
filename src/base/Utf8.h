#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kavelo::Utf8 {

// The length of the well-formed UTF-8 sequence at the start of `text` (1 to 4), or 0 when the
// text is empty or starts with an ill-formed sequence (a stray continuation byte, an overlong
// form, an encoded surrogate, a code point above U+10FFFF or a truncated sequence).
std::size_t sequenceLength(std::string_view text);

bool isValid(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD, one per byte that starts none; a
// well-formed text comes back unchanged. For texts from outside, such as file names, before they
// are shown.
std::string repaired(std::string_view text);

// Appends the UTF-8 form of `codePoint`, which must be a Unicode scalar value.
void append(std::string& out, char32_t codePoint);

} // namespace kavelo::Utf8
