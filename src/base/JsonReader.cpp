#include "base/JsonReader.h"

#include "base/Utf8.h"

#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavelo {

namespace {

constexpr std::uint64_t repeated(unsigned char byte)
{
    return 0x0101010101010101ULL * byte;
}

constexpr std::uint64_t highBits = repeated(0x80);

// Whether any of the eight bytes of `word` is below `limit` (at most 0x80), or is `byte`. Neither
// test ever misses a byte; they may flag a word that has none, which the caller then reads byte
// by byte.
constexpr std::uint64_t anyBelow(std::uint64_t word, unsigned char limit)
{
    return (word - repeated(limit)) & ~word & highBits;
}
constexpr std::uint64_t anyEqual(std::uint64_t word, unsigned char byte)
{
    return anyBelow(word ^ repeated(byte), 1);
}

std::uint64_t load8(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

bool isWhitespace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// A byte a string holds as it stands: printable ASCII other than the quote and the backslash.
bool isPlain(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

} // namespace

// Whether `text` may hold the number "-0", which simdjson reads as the integer 0: a "-0" not
// followed by what would make it another number (a digit; a fraction or exponent gives a double,
// which keeps its sign). A "-0" inside a string counts too; that only costs the fast path.
bool mayHoldNegativeZero(std::string_view text)
{
    // Whether the "-0" at `at` ends there, as a number.
    const auto endsAfter = [text](std::size_t at) {
        const std::size_t next = at + 2;
        if (next == text.size())
            return true;
        const char c = text[next];
        return c == ',' || c == ']' || c == '}' || isWhitespace(c);
    };
    const char* data = text.data();
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen places at a time: a file holds many dashes (in its dates and identifiers), each of
    // which a search for "-0" would stop at.
    const __m128i dash = _mm_set1_epi8('-');
    const __m128i zero = _mm_set1_epi8('0');
    for (; at + 17 <= text.size(); at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 1));
        auto found = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, dash), _mm_cmpeq_epi8(after, zero))));
        for (; found != 0; found &= found - 1) {
            if (endsAfter(at + static_cast<std::size_t>(__builtin_ctz(found))))
                return true;
        }
    }
#endif
    for (; at + 1 < text.size(); ++at) {
        if (data[at] == '-' && data[at + 1] == '0' && endsAfter(at))
            return true;
    }
    return false;
}

// Recursive-descent parser; a friend of JsonValue so that it can build objects and numbers
// directly.
//
// It reads a byte at a time only where the grammar needs it: white space and the plain bytes of
// strings are skipped eight at a time, and every array and object is gathered on a scratch stack
// first and then moved into storage of its exact size, so a container costs one allocation.
class JsonParser {
public:
    explicit JsonParser(std::string_view text)
        : m_text(text)
    {
    }

    JsonParseResult run()
    {
        if (m_text.starts_with("\xEF\xBB\xBF"))
            m_pos = 3;
        JsonParseResult result;
        skipWhitespace();
        JsonValue value;
        if (parseValue(value, 0)) {
            skipWhitespace();
            if (m_pos != m_text.size())
                fail("unexpected text after the value");
            else
                result.value = std::move(value);
        }
        if (!result.value)
            result.error = m_error;
        return result;
    }

    // The value of a document simdjson has read (and so found to be JSON, strings valid UTF-8
    // without raw control characters or lone surrogates), built as this parser would build it.
    // False when only this parser can build it exactly: nesting deeper than the limit, or
    // a number whose text matters (a whole number written with a fraction or exponent, a number
    // beyond the int64 range, a value too small for a double).
    // The reader's hot path, one switch over simdjson's kinds with the duplicate-key rule inline;
    // kept whole and measured by the store benchmark. NOLINTNEXTLINE(readability-function-cognitive-complexity)
    static bool build(simdjson::dom::element element, JsonValue& out, std::size_t depth)
    {
        switch (element.type()) {
        case simdjson::dom::element_type::ARRAY: {
            if (depth + 1 > JsonReader::maximumDepth)
                return false;
            const simdjson::dom::array array(element);
            JsonValue::Array elements;
            elements.reserve(array.size());
            for (const simdjson::dom::element item : array) {
                elements.emplace_back();
                if (!build(item, elements.back(), depth + 1))
                    return false;
            }
            out.m_value = std::move(elements);
            return true;
        }
        case simdjson::dom::element_type::OBJECT: {
            if (depth + 1 > JsonReader::maximumDepth)
                return false;
            const simdjson::dom::object object(element);
            constexpr std::size_t searchLimit = 16;
            // A count this large is not exact (simdjson caps it): let the parser read it.
            if (object.size() >= 0xFFFFFF)
                return false;
            JsonValue::Object members;
            members.reserve(object.size()); // never outgrown, so views of the keys stay valid
            std::unordered_map<std::string_view, std::size_t> positions;
            for (const auto field : object) {
                JsonValue value;
                if (!build(field.value, value, depth + 1))
                    return false;
                const std::size_t count = members.size();
                std::size_t found = count;
                if (count < searchLimit) {
                    for (std::size_t i = 0; i < count; ++i) {
                        if (members[i].first == field.key) {
                            found = i;
                            break;
                        }
                    }
                } else {
                    if (positions.empty()) {
                        for (std::size_t i = 0; i < count; ++i)
                            positions.emplace(members[i].first, i);
                    }
                    if (const auto it = positions.find(field.key); it != positions.end())
                        found = it->second;
                }
                if (found < count) {
                    members[found].second = std::move(value);
                } else {
                    members.emplace_back(std::string(field.key), std::move(value));
                    if (!positions.empty())
                        positions.emplace(members.back().first, count);
                }
            }
            out.m_value = std::move(members);
            return true;
        }
        case simdjson::dom::element_type::STRING:
            out.m_value = std::string(std::string_view(element));
            return true;
        case simdjson::dom::element_type::INT64:
            out.m_value = std::int64_t(element);
            return true;
        case simdjson::dom::element_type::DOUBLE: {
            const double value = double(element);
            if (!std::isfinite(value) || std::trunc(value) == value)
                return false;
            out.m_value = value;
            return true;
        }
        case simdjson::dom::element_type::BOOL:
            out.m_value = bool(element);
            return true;
        case simdjson::dom::element_type::NULL_VALUE:
            out.m_value = std::monostate {};
            return true;
        case simdjson::dom::element_type::UINT64:
            return false;
        }
        return false;
    }

private:
    bool fail(std::string message)
    {
        if (m_error.message.empty())
            m_error = { m_pos, std::move(message) };
        return false;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skipWhitespace()
    {
        const char* const data = m_text.data();
        const std::size_t size = m_text.size();
        std::size_t pos = m_pos;
        while (true) {
            if (pos + 8 <= size && load8(data + pos) == repeated(' ')) {
                pos += 8;
                continue;
            }
            if (pos < size && isWhitespace(data[pos])) {
                ++pos;
                continue;
            }
            break;
        }
        m_pos = pos;
    }

    // Moves past the plain bytes of a string.
    void skipPlain()
    {
        const char* const data = m_text.data();
        const std::size_t size = m_text.size();
        std::size_t pos = m_pos;
        while (pos + 8 <= size) {
            const std::uint64_t word = load8(data + pos);
            if ((word & highBits) | anyBelow(word, 0x20) | anyEqual(word, '"') | anyEqual(word, '\\')) {
                for (const std::size_t end = pos + 8; pos < end; ++pos) {
                    if (!isPlain(static_cast<unsigned char>(data[pos]))) {
                        m_pos = pos;
                        return;
                    }
                }
                continue;
            }
            pos += 8;
        }
        while (pos < size && isPlain(static_cast<unsigned char>(data[pos])))
            ++pos;
        m_pos = pos;
    }

    bool consumeLiteral(std::string_view literal)
    {
        if (m_text.substr(m_pos, literal.size()) != literal)
            return false;
        m_pos += literal.size();
        return true;
    }

    bool parseValue(JsonValue& out, std::size_t depth)
    {
        if (atEnd())
            return fail("unexpected end of text");
        switch (peek()) {
        case '{':
            return parseObject(out, depth + 1);
        case '[':
            return parseArray(out, depth + 1);
        case '"': {
            std::string text;
            if (!parseString(text))
                return false;
            out.m_value = std::move(text);
            return true;
        }
        case 't':
            if (consumeLiteral("true")) {
                out.m_value = true;
                return true;
            }
            break;
        case 'f':
            if (consumeLiteral("false")) {
                out.m_value = false;
                return true;
            }
            break;
        case 'n':
            if (consumeLiteral("null")) {
                out.m_value = std::monostate {};
                return true;
            }
            break;
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
                return parseNumber(out);
        }
        return fail("unexpected character");
    }

    // One object's grammar in one loop, the duplicate-key rule inline (the reader's hot path).
    // NOLINTNEXTLINE(readability-function-cognitive-complexity)
    bool parseObject(JsonValue& out, std::size_t depth)
    {
        if (depth > JsonReader::maximumDepth)
            return fail("too deeply nested");
        ++m_pos; // {
        const std::size_t mark = m_members.size();
        // Keys seen so far, looked up by hashing once the object is too large to search.
        constexpr std::size_t searchLimit = 16;
        std::unordered_map<std::string, std::size_t> positions;
        skipWhitespace();
        if (!atEnd() && peek() == '}') {
            ++m_pos;
            out.m_value = JsonValue::Object {};
            return true;
        }
        const auto finish = [&](bool ok) {
            if (ok) {
                out.m_value = JsonValue::Object(std::make_move_iterator(m_members.begin() + std::ptrdiff_t(mark)),
                    std::make_move_iterator(m_members.end()));
            }
            m_members.resize(mark);
            return ok;
        };
        while (true) {
            skipWhitespace();
            if (atEnd() || peek() != '"')
                return finish(fail("expected a key"));
            std::string key;
            if (!parseString(key))
                return finish(false);
            skipWhitespace();
            if (atEnd() || peek() != ':')
                return finish(fail("expected ':'"));
            ++m_pos;
            skipWhitespace();
            JsonValue value;
            if (!parseValue(value, depth))
                return finish(false);
            const std::size_t count = m_members.size() - mark;
            std::size_t found = count;
            if (count < searchLimit) {
                for (std::size_t i = 0; i < count; ++i) {
                    if (m_members[mark + i].first == key) {
                        found = i;
                        break;
                    }
                }
            } else {
                if (positions.empty()) {
                    for (std::size_t i = 0; i < count; ++i)
                        positions.emplace(m_members[mark + i].first, i);
                }
                if (const auto it = positions.find(key); it != positions.end())
                    found = it->second;
                else
                    positions.emplace(key, count);
            }
            if (found < count)
                m_members[mark + found].second = std::move(value);
            else
                m_members.emplace_back(std::move(key), std::move(value));
            skipWhitespace();
            if (atEnd())
                return finish(fail("unexpected end of text"));
            if (peek() == '}') {
                ++m_pos;
                return finish(true);
            }
            if (peek() != ',')
                return finish(fail("expected ',' or '}'"));
            ++m_pos;
        }
    }

    bool parseArray(JsonValue& out, std::size_t depth)
    {
        if (depth > JsonReader::maximumDepth)
            return fail("too deeply nested");
        ++m_pos; // [
        const std::size_t mark = m_elements.size();
        skipWhitespace();
        if (!atEnd() && peek() == ']') {
            ++m_pos;
            out.m_value = JsonValue::Array {};
            return true;
        }
        const auto finish = [&](bool ok) {
            if (ok) {
                out.m_value = JsonValue::Array(std::make_move_iterator(m_elements.begin() + std::ptrdiff_t(mark)),
                    std::make_move_iterator(m_elements.end()));
            }
            m_elements.resize(mark);
            return ok;
        };
        while (true) {
            skipWhitespace();
            JsonValue value;
            if (!parseValue(value, depth))
                return finish(false);
            m_elements.push_back(std::move(value));
            skipWhitespace();
            if (atEnd())
                return finish(fail("unexpected end of text"));
            if (peek() == ']') {
                ++m_pos;
                return finish(true);
            }
            if (peek() != ',')
                return finish(fail("expected ',' or ']'"));
            ++m_pos;
        }
    }

    // Numbers are kept in the cheapest form that loses nothing: a plain integer that fits as an
    // int64, a number that is not whole as its double (its double is not whole either, so it
    // reads as no integer), anything else (a whole number in fraction or exponent form, "-0", a
    // number out of a double's range) as its text.
    bool parseNumber(JsonValue& out)
    {
        const std::size_t start = m_pos;
        const auto isDigit = [&] { return !atEnd() && peek() >= '0' && peek() <= '9'; };
        const bool negative = peek() == '-';
        if (negative)
            ++m_pos;
        if (!isDigit())
            return fail("invalid number");
        std::uint64_t magnitude = 0;
        std::size_t digits = 0;
        if (peek() == '0') {
            ++m_pos;
            digits = 1;
            if (isDigit())
                return fail("invalid number: leading zero");
        } else {
            while (isDigit()) {
                magnitude = magnitude * 10 + static_cast<std::uint64_t>(peek() - '0');
                ++digits;
                ++m_pos;
            }
        }
        bool plainInteger = true;
        if (!atEnd() && peek() == '.') {
            plainInteger = false;
            ++m_pos;
            if (!isDigit())
                return fail("invalid number: no digit after '.'");
            while (isDigit())
                ++m_pos;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            plainInteger = false;
            ++m_pos;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            if (!isDigit())
                return fail("invalid number: no digit in the exponent");
            while (isDigit())
                ++m_pos;
        }
        const std::string_view text = m_text.substr(start, m_pos - start);
        if (plainInteger && digits <= 18 && !(negative && magnitude == 0)) {
            const auto value = static_cast<std::int64_t>(magnitude); // below 10^18: fits
            out.m_value = negative ? -value : value;
            return true;
        }
        if (!plainInteger) {
            double value = 0;
            const auto converted = std::from_chars(text.data(), text.data() + text.size(), value);
            if (converted.ec == std::errc() && std::isfinite(value) && std::trunc(value) != value) {
                out.m_value = value;
                return true;
            }
        }
        out.m_value = JsonValue::NumberText { std::string(text) };
        return true;
    }

    std::optional<unsigned> parseHex4()
    {
        if (m_pos + 4 > m_text.size()) {
            fail("invalid \\u escape");
            return std::nullopt;
        }
        unsigned value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos + static_cast<std::size_t>(i)];
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else {
                fail("invalid \\u escape");
                return std::nullopt;
            }
            value = value * 16 + digit;
        }
        m_pos += 4;
        return value;
    }

    // Reads a string into `out` (empty on entry).
    bool parseString(std::string& out)
    {
        ++m_pos; // opening quote
        std::size_t runStart = m_pos; // bytes not yet copied to `out`
        const auto flush = [&] { out.append(m_text.data() + runStart, m_pos - runStart); };
        while (true) {
            skipPlain();
            if (atEnd())
                return fail("unterminated string");
            const auto byte = static_cast<unsigned char>(peek());
            if (byte == '"') {
                flush();
                ++m_pos;
                return true;
            }
            if (byte < 0x20)
                return fail("control character in string");
            if (byte >= 0x80) {
                const std::size_t length = Utf8::sequenceLength(m_text.substr(m_pos));
                if (length == 0)
                    return fail("invalid UTF-8");
                m_pos += length;
                continue;
            }
            // A backslash.
            flush();
            ++m_pos;
            if (atEnd())
                return fail("unterminated string");
            const char escape = peek();
            ++m_pos;
            switch (escape) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                const std::size_t escapeStart = m_pos - 2;
                const auto unit = parseHex4();
                if (!unit)
                    return false;
                char32_t codePoint = *unit;
                if (*unit >= 0xDC00 && *unit <= 0xDFFF) {
                    m_pos = escapeStart;
                    return fail("lone low surrogate in \\u escape");
                }
                if (*unit >= 0xD800 && *unit <= 0xDBFF) {
                    if (!consumeLiteral("\\u")) {
                        m_pos = escapeStart;
                        return fail("lone high surrogate in \\u escape");
                    }
                    const auto low = parseHex4();
                    if (!low)
                        return false;
                    if (*low < 0xDC00 || *low > 0xDFFF) {
                        m_pos = escapeStart;
                        return fail("lone high surrogate in \\u escape");
                    }
                    codePoint = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
                }
                Utf8::append(out, codePoint);
                break;
            }
            default:
                m_pos -= 2;
                return fail("invalid escape");
            }
            runStart = m_pos;
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    JsonParseError m_error;
    // The elements and members of the containers being read, innermost last.
    std::vector<JsonValue> m_elements;
    std::vector<JsonValue::Member> m_members;
};

JsonParseResult JsonReader::parse(std::string_view text)
{
    // Most texts are read by simdjson, many times faster; whatever it refuses, and whatever it
    // cannot read exactly as this parser does, this parser reads (and names the fault of).
    if (!mayHoldNegativeZero(text)) {
        // simdjson reads a little past the text's end, so it reads a copy with room after it. The
        // parser and the copy are kept from text to text, so that reading many files allocates
        // them once; a text larger than most gets its own, freed after it.
        constexpr std::size_t keptSize = std::size_t { 1 } << 20;
        const auto read = [text](simdjson::dom::parser& parser, std::vector<char>& padded) -> std::optional<JsonValue> {
            if (padded.size() < text.size() + simdjson::SIMDJSON_PADDING)
                padded.resize(text.size() + simdjson::SIMDJSON_PADDING);
            std::memcpy(padded.data(), text.data(), text.size());
            simdjson::dom::element document;
            JsonValue value;
            if (parser.parse(padded.data(), text.size(), false).get(document) != simdjson::SUCCESS
                || !JsonParser::build(document, value, 0))
                return std::nullopt;
            return value;
        };
        std::optional<JsonValue> value;
        if (text.size() <= keptSize) {
            thread_local simdjson::dom::parser parser;
            thread_local std::vector<char> padded;
            value = read(parser, padded);
        } else {
            simdjson::dom::parser parser;
            std::vector<char> padded;
            value = read(parser, padded);
        }
        if (value)
            return { std::move(value), {} };
    }
    return parseExactly(text);
}

JsonParseResult JsonReader::parseExactly(std::string_view text)
{
    return JsonParser(text).run();
}

} // namespace kavelo
