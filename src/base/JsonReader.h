#pragma once

#include "base/JsonValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo {

struct JsonParseError {
    std::size_t offset = 0; // byte offset into the text where the fault was found
    std::string message;
};

struct JsonParseResult {
    std::optional<JsonValue> value; // none when the text is not JSON
    JsonParseError error; // set when `value` is none
};

namespace JsonReader {

// Arrays and objects nested deeper than this fail the parse, so a hostile text cannot exhaust the
// stack.
inline constexpr std::size_t maximumDepth = 512;

// Parses exactly one JSON text (RFC 8259), strictly: no comments, no trailing commas, no single
// quotes, no leading "+" or zeros, no NaN or Infinity, nothing but white space (space, tab, line
// feed, carriage return) after the value. Strings must be valid UTF-8 without raw control
// characters, and a \u escape of a surrogate must form a pair. One UTF-8 byte-order mark at the
// very start is skipped. A duplicate key keeps its last value (see JsonValue).
JsonParseResult parse(std::string_view text);

// The same reading by this program's own parser alone; parse() gives the same result, faster on
// most texts. For tests that hold the two to the same result.
JsonParseResult parseExactly(std::string_view text);

} // namespace JsonReader

// Whether `text` may hold the number "-0" (which simdjson reads as the integer 0, losing the sign
// this reader keeps). A "-0" inside a string counts too.
bool mayHoldNegativeZero(std::string_view text);

} // namespace kavelo
