#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo {

// An absolute address (a web address, a file address, ...) that keeps its text byte for byte:
// text() is exactly what was parsed and is never re-normalised, so an address read from a file
// is written back unchanged.
//
// Url::parse accepts a text when:
// - it is not empty;
// - it starts with a scheme, ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), followed by ":" (so a
//   relative reference or a text without scheme does not parse);
// - it holds no byte below 0x21 (no space, tab, line break, NUL or other control) and no DEL;
// - it is valid UTF-8.
// Everything else is accepted as it stands, non-ASCII characters, stray "%" and characters that
// a strict parser would refuse included: browsers hand us real-world addresses.
class Url {
public:
    static std::optional<Url> parse(std::string_view text);
    // Whether parse() accepts `text`, without making the address.
    static bool isValid(std::string_view text) { return parsedSchemeLength(text) != 0; }

    // A "file://" address for an absolute local path, with every byte outside the unreserved
    // characters, the sub-delimiters, ":", "@" and "/" percent-encoded (upper-case hex). With
    // `isDirectory` a trailing "/" is added when missing. None for a path that is empty, not
    // absolute (does not start with "/") or holds a NUL byte.
    static std::optional<Url> fromLocalPath(std::string_view path, bool isDirectory);

    const std::string& text() const { return m_text; }

    // As written: "HTTP" stays "HTTP".
    std::string_view scheme() const;
    // The scheme compared to "file" without regard to case.
    bool isFileUrl() const;
    // The authority ("//" up to the next "/", "?" or "#") without user information and port, as
    // written (an IPv6 literal keeps its brackets). Empty when the address has no authority.
    std::string_view host() const;
    // The path (after the authority, up to "?" or "#"), percent-decoded. Empty when there is none,
    // and also when decoding would give a NUL byte, so a damaged address never names a file.
    std::string path() const;

    friend bool operator==(const Url&, const Url&) = default;
    friend std::strong_ordering operator<=>(const Url& a, const Url& b) { return a.m_text <=> b.m_text; }

private:
    explicit Url(std::string text, std::size_t schemeLength)
        : m_text(std::move(text))
        , m_schemeLength(schemeLength)
    {
    }

    std::string_view afterScheme() const;
    // The length of the scheme of a text that parses; 0 for one that does not.
    static std::size_t parsedSchemeLength(std::string_view text);

    std::string m_text;
    std::size_t m_schemeLength = 0;
};

} // namespace kavelo

template <> struct std::hash<kavelo::Url> {
    std::size_t operator()(const kavelo::Url& url) const noexcept { return std::hash<std::string>()(url.text()); }
};
