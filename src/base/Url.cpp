/*
 * Parses absolute addresses while keeping their text byte for byte, takes them apart, and builds
 * file addresses from local paths. parsedSchemeLength() is the one acceptance rule that both
 * parse() and isValid() use. The scheme length stored at parse time lets scheme(), afterScheme(),
 * host() and path() slice m_text without parsing it again. fromLocalPath() builds its text by
 * percent-encoding the path and then passes it through parse() too.
 */
#include "base/Url.h"

#include "base/PercentEncoding.h"
#include "base/Utf8.h"

namespace kavelo {

namespace {

bool isAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Characters a file address carries unencoded in its path: the unreserved characters, the
// sub-delimiters, ":", "@" and "/".
bool isPathCharacter(unsigned char c)
{
    const char character = static_cast<char>(c);
    return isAlpha(character) || isDigit(character)
        || (c != 0 && std::string_view("-._~!$&'()*+,;=:@/").find(character) != std::string_view::npos);
}

} // namespace

std::size_t Url::parsedSchemeLength(std::string_view text)
{
    if (text.empty() || !isAlpha(text.front()))
        return 0;
    std::size_t length = 1;
    while (length < text.size()) {
        const char c = text[length];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            break;
        ++length;
    }
    if (length == text.size() || text[length] != ':')
        return 0;
    // Unlike the scheme loop, this check covers the whole text, not only the scheme.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte == 0x7F)
            return 0;
    }
    if (!Utf8::isValid(text))
        return 0;
    return length;
}

std::optional<Url> Url::parse(std::string_view text)
{
    const std::size_t length = parsedSchemeLength(text);
    if (length == 0)
        return std::nullopt;
    return Url(std::string(text), length);
}

std::optional<Url> Url::fromLocalPath(std::string_view path, bool isDirectory)
{
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (isPathCharacter(byte)) {
            text += c;
        } else {
            text += '%';
            // Each byte outside the allowed set becomes two upper-case hex digits, high half
            // first: a space (0x20) becomes "%20", and byte 0xC3 becomes "%C3".
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        }
    }
    if (isDirectory && text.back() != '/')
        text += '/';
    // Every byte of `text` is now printable ASCII after the "file:" scheme, so parse() accepts it.
    return parse(text);
}

std::string_view Url::scheme() const
{
    return std::string_view(m_text).substr(0, m_schemeLength);
}

bool Url::isFileUrl() const
{
    const std::string_view s = scheme();
    // OR-ing 0x20 lower-cases an ASCII letter, so "FILE", "File" and "file" all match. No digit or
    // "+-." maps to these letters.
    return s.size() == 4 && (s[0] | 0x20) == 'f' && (s[1] | 0x20) == 'i' && (s[2] | 0x20) == 'l'
        && (s[3] | 0x20) == 'e';
}

std::string_view Url::afterScheme() const
{
    // The +1 skips the ":" that parse() required right after the scheme.
    return std::string_view(m_text).substr(m_schemeLength + 1);
}

std::string_view Url::host() const
{
    std::string_view rest = afterScheme();
    if (!rest.starts_with("//"))
        return {};
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // rfind takes the last "@", so user information that itself holds "@" is removed whole.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        // "[::1]:8080" gives "[::1]". With no closing bracket, the whole authority is returned.
        return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
    }
    // "example.com:80" gives "example.com".
    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos)
        authority = authority.substr(0, colon);
    return authority;
}

std::string Url::path() const
{
    std::string_view rest = afterScheme();
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto end = rest.find_first_of("/?#");
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));

    std::string decoded = PercentEncoding::decode(rest);
    // A "%00" anywhere in the path would decode to NUL.
    if (decoded.find('\0') != std::string::npos)
        return {};
    return decoded;
}

} // namespace kavelo
