/*
 * Decodes percent escapes: decode makes one pass over the text, turns each "%" followed by two
 * hexadecimal digits (read by hexDigitValue) into the single byte they give, and copies every
 * other byte unchanged.
 */
#include "base/PercentEncoding.h"

namespace kavelo::PercentEncoding {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string decode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 2 < size requires both digits to be present, so a "%4" at the end stays as written,
        // while "%%2F" gives "%/".
        const int high = text[i] == '%' && i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexDigitValue(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

} // namespace kavelo::PercentEncoding
