#pragma once

#include <string>
#include <string_view>

namespace kavelo::PercentEncoding {

// The value of a hexadecimal digit (either case), or -1.
int hexDigitValue(char c);

// Decodes every "%XX" escape; a "%" that is not followed by two hexadecimal digits stays as
// written. The result may hold any byte, NUL included: callers decide what they accept.
std::string decode(std::string_view text);

} // namespace kavelo::PercentEncoding
