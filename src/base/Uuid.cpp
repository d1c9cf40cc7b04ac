/*
 * Reads, writes and generates 128-bit identifiers in the hyphenated 8-4-4-4-12 form. parse() and
 * format() both map the 32 hex digits onto the 16 bytes in order, two digits per byte with the
 * high half first. The hyphens fall after bytes 4, 6, 8 and 10, which are text positions 8, 13, 18
 * and 23.
 */
#include "base/Uuid.h"

#include "base/PercentEncoding.h"

#include <QUuid>

namespace kavelo {

namespace {

bool isHyphenPosition(std::size_t i)
{
    return i == 8 || i == 13 || i == 18 || i == 23;
}

std::string format(const Uuid::Bytes& bytes, const char* digits)
{
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Bytes bytes {};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            continue;
        }
        const int value = PercentEncoding::hexDigitValue(text[i]);
        if (value < 0)
            return std::nullopt;
        // An even nibble count fills the high half of the byte and an odd one the low half, so
        // "5B" gives 0x5B.
        bytes[nibble / 2] = static_cast<std::uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? value << 4 : value));
        ++nibble;
    }
    return Uuid(bytes);
}

Uuid Uuid::random()
{
    // toRfc4122() gives the 16 bytes in the order the text form shows them.
    const QByteArray raw = QUuid::createUuid().toRfc4122();
    Bytes bytes {};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(raw.at(static_cast<qsizetype>(i)));
    return Uuid(bytes);
}

std::string Uuid::toString() const
{
    return format(m_bytes, "0123456789ABCDEF");
}

std::string Uuid::toLowerString() const
{
    return format(m_bytes, "0123456789abcdef");
}

} // namespace kavelo
