/*
 * Applies the name rules by decoding UTF-8 into a vector of code points, working on that vector,
 * and encoding the chosen range back; trimmed, saved, imported and exportFileName all share this
 * path and the trimming helpers. Case-blind comparison goes through QString, and CaselessName
 * compares byte by byte when both names are plain ASCII. uniqueName builds on uniqueNameWhere by
 * asking, for each candidate, whether any taken name matches it.
 */
#include "app/WorkspaceNames.h"

#include "base/Utf8.h"

#include <QString>

#include <algorithm>

namespace kavelo::app::WorkspaceNames {

namespace {

// Decodes the character at the start of `text`; U+FFFD and one byte for an ill-formed sequence.
char32_t decodeFirst(std::string_view text, std::size_t& length)
{
    // A length of zero marks an ill-formed sequence; otherwise the switch reads that many bytes
    // and joins their payload bits. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    length = Utf8::sequenceLength(text);
    if (length == 0) {
        length = 1;
        return U'\uFFFD';
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3:
        return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default:
        return (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) | (char32_t(byte(2) & 0x3F) << 6)
            | (byte(3) & 0x3F);
    }
}

// Each step removes at least one byte, so the loop ends on any input.
std::vector<char32_t> decode(std::string_view text)
{
    std::vector<char32_t> out;
    while (!text.empty()) {
        std::size_t length = 0;
        out.push_back(decodeFirst(text, length));
        text.remove_prefix(length);
    }
    return out;
}

// Encodes the half-open range [from, to) of characters.
std::string encode(const std::vector<char32_t>& characters, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to; ++i)
        Utf8::append(out, characters[i]);
    return out;
}

// The Unicode space separators (general category Zs) and the tab.
bool isTrimmed(char32_t c)
{
    return c == U'\t' || c == U' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F
        || c == 0x205F || c == 0x3000;
}

bool isLineBreak(char32_t c)
{
    return c == U'\n' || c == U'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The C0 and C1 control characters and DEL (line breaks and tabs among them).
bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::pair<std::size_t, std::size_t> trimmedRange(const std::vector<char32_t>& characters)
{
    std::size_t from = 0;
    std::size_t to = characters.size();
    while (from < to && isTrimmed(characters[from]))
        ++from;
    while (to > from && isTrimmed(characters[to - 1]))
        --to;
    return { from, to };
}

} // namespace

std::string trimmed(std::string_view name)
{
    const auto characters = decode(name);
    const auto [from, to] = trimmedRange(characters);
    return encode(characters, from, to);
}

std::string saved(std::string_view name)
{
    std::string result = trimmed(name);
    return result.empty() ? std::string(untitled) : result;
}

std::string imported(std::string_view name)
{
    auto characters = decode(name);
    for (auto& c : characters) {
        // Line breaks and tabs must become spaces before the control characters are erased, since
        // most of them are controls too and would otherwise vanish and join the words on either
        // side.
        if (isLineBreak(c) || c == U'\t')
            c = U' ';
    }
    // Control characters show as nothing, or as boxes: a name that looks like another's is none.
    std::erase_if(characters, isControl);
    auto [from, to] = trimmedRange(characters);
    // The cut counts characters after trimming and may end on a space, hence the second trim
    // below.
    if (to - from > importedNameLimit)
        to = from + importedNameLimit;
    while (to > from && isTrimmed(characters[to - 1]))
        --to;
    std::string result = encode(characters, from, to);
    return result.empty() ? std::string(untitled) : result;
}

std::string exportFileName(std::string_view name)
{
    auto characters = decode(name);
    for (auto& c : characters) {
        if (c == U'/' || c == U'\\')
            c = U'-';
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || isLineBreak(c))
            c = U' ';
    }
    auto [from, to] = trimmedRange(characters);
    // With the 12-byte suffix this leaves 243 bytes. Each character is encoded alone to learn its
    // size, and the first one that would pass the room ends the stem: 81 three-byte characters fit
    // exactly, and an 82nd is left out.
    const std::size_t room = fileNameLimit - exportSuffix.size();
    std::size_t bytes = 0;
    std::size_t end = from;
    for (; end < to; ++end) {
        std::string one;
        Utf8::append(one, characters[end]);
        if (bytes + one.size() > room)
            break;
        bytes += one.size();
    }
    to = end;
    while (to > from && isTrimmed(characters[to - 1]))
        --to;
    std::string stem = encode(characters, from, to);
    // An empty stem has no character other than a dot either, so it too becomes Untitled.
    if (stem.find_first_not_of('.') == std::string::npos)
        stem = untitled;
    return stem + std::string(exportSuffix);
}

namespace {

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    // Both names are converted to QString and compared with Qt's case-insensitive comparison.
    return QString::fromUtf8(a.data(), qsizetype(a.size()))
               .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive)
        == 0;
}

// The view is kept, not copied, so the text behind `name` must outlive the CaselessName.
CaselessName::CaselessName(std::string_view name)
    : m_name(name)
    , m_ascii(isAscii(name))
{
}

bool CaselessName::sameAs(std::string_view other) const
{
    // A name that is not plain ASCII can still equal an ASCII one without regard to case, so if
    // either name is not ASCII, the comparison takes the slow path.
    if (!m_ascii || !isAscii(other))
        return sameIgnoringCase(m_name, other);
    return m_name.size() == other.size() && std::equal(m_name.begin(), m_name.end(), other.begin(), [](char a, char b) {
        return asciiLower(a) == asciiLower(b);
    });
}

std::string uniqueName(std::string_view base, const std::vector<std::string>& taken)
{
    return uniqueNameWhere(base, [&](std::string_view candidate) {
        const CaselessName wanted(candidate);
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& name) { return wanted.sameAs(name); });
    });
}

std::string uniqueNameWhere(std::string_view base, const std::function<bool(std::string_view)>& taken)
{
    std::string candidate(base);
    // Example: base "Work" with "work" and "Work 2" taken tries "Work", then "Work 2", and returns
    // "Work 3".
    for (std::uint64_t n = 2; taken(candidate); ++n)
        candidate = std::string(base) + " " + std::to_string(n);
    return candidate;
}

} // namespace kavelo::app::WorkspaceNames
