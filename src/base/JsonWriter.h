#pragma once

#include "base/JsonValue.h"

#include <string>

namespace kavelo::JsonWriter {

// Writes `value` pretty-printed with sorted keys, in exactly this layout:
// - every member of an object and every element of an array on a line of its own, indented by
//   two spaces per level, `"key" : value`, a comma at the end of every line but the last one of
//   its container; the closing bracket on a line of its own at the container's indentation;
// - an empty array or object is its opening bracket, a newline, an empty line and the closing
//   bracket at the container's indentation ("[\n\n" + indent + "]");
// - keys in ascending byte order;
// - strings escape `"`, `\` and `/` (as `\/`), write \b \f \n \r \t for those controls and
//   \u00xx (lower-case hex) for every other control character; everything else, non-ASCII
//   included, is written as raw UTF-8 (an ill-formed UTF-8 sequence is written as U+FFFD, so the
//   output always reads back);
// - numbers as formatNumber() writes them, int64 values exactly;
// - no newline after the last closing bracket.
// Throws Error (domain Encoding) when a number is not finite; nothing is returned then.
std::string write(const JsonValue& value);

// The shortest decimal text that reads back as `value`: plain decimal notation without a fraction
// for whole numbers ("1600", "2", and "0" for either zero) when 1e-4 <= |value| < 1e16 (or value
// is zero), otherwise
// the exponent form with the shortest mantissa and a signed exponent of at least two digits
// ("1e+16", "1.5e-05"). Throws Error (domain Encoding) when the value is not finite.
std::string formatNumber(double value);

} // namespace kavelo::JsonWriter
