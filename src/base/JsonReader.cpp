#include "base/JsonReader.h"

#include "base/Utf8.h"

#include <unordered_map>

namespace kavelo {

// Recursive-descent parser; a friend of JsonValue so that it can build objects without the
// quadratic cost of JsonValue::set on large objects.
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
        std::optional<JsonValue> value = parseValue(0);
        if (value) {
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

private:
    std::nullopt_t fail(std::string message)
    {
        if (m_error.message.empty())
            m_error = { m_pos, std::move(message) };
        return std::nullopt;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skipWhitespace()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_pos;
    }

    bool consumeLiteral(std::string_view literal)
    {
        if (m_text.substr(m_pos, literal.size()) != literal)
            return false;
        m_pos += literal.size();
        return true;
    }

    std::optional<JsonValue> parseValue(std::size_t depth)
    {
        if (atEnd())
            return fail("unexpected end of text");
        switch (peek()) {
        case '{':
            return parseObject(depth + 1);
        case '[':
            return parseArray(depth + 1);
        case '"': {
            auto text = parseString();
            if (!text)
                return std::nullopt;
            return JsonValue(std::move(*text));
        }
        case 't':
            if (consumeLiteral("true"))
                return JsonValue(true);
            break;
        case 'f':
            if (consumeLiteral("false"))
                return JsonValue(false);
            break;
        case 'n':
            if (consumeLiteral("null"))
                return JsonValue();
            break;
        default:
            if (peek() == '-' || (peek() >= '0' && peek() <= '9'))
                return parseNumber();
        }
        return fail("unexpected character");
    }

    std::optional<JsonValue> parseObject(std::size_t depth)
    {
        if (depth > JsonReader::maximumDepth)
            return fail("too deeply nested");
        ++m_pos; // {
        JsonValue result = JsonValue::object();
        auto& members = std::get<JsonValue::Object>(result.m_value);
        std::unordered_map<std::string, std::size_t> positions;
        skipWhitespace();
        if (!atEnd() && peek() == '}') {
            ++m_pos;
            return result;
        }
        while (true) {
            skipWhitespace();
            if (atEnd() || peek() != '"')
                return fail("expected a key");
            auto key = parseString();
            if (!key)
                return std::nullopt;
            skipWhitespace();
            if (atEnd() || peek() != ':')
                return fail("expected ':'");
            ++m_pos;
            skipWhitespace();
            auto value = parseValue(depth);
            if (!value)
                return std::nullopt;
            if (const auto found = positions.find(*key); found != positions.end()) {
                members[found->second].second = std::move(*value);
            } else {
                positions.emplace(*key, members.size());
                members.emplace_back(std::move(*key), std::move(*value));
            }
            skipWhitespace();
            if (atEnd())
                return fail("unexpected end of text");
            if (peek() == '}') {
                ++m_pos;
                return result;
            }
            if (peek() != ',')
                return fail("expected ',' or '}'");
            ++m_pos;
        }
    }

    std::optional<JsonValue> parseArray(std::size_t depth)
    {
        if (depth > JsonReader::maximumDepth)
            return fail("too deeply nested");
        ++m_pos; // [
        JsonValue result = JsonValue::array();
        auto& elements = std::get<JsonValue::Array>(result.m_value);
        skipWhitespace();
        if (!atEnd() && peek() == ']') {
            ++m_pos;
            return result;
        }
        while (true) {
            skipWhitespace();
            auto value = parseValue(depth);
            if (!value)
                return std::nullopt;
            elements.push_back(std::move(*value));
            skipWhitespace();
            if (atEnd())
                return fail("unexpected end of text");
            if (peek() == ']') {
                ++m_pos;
                return result;
            }
            if (peek() != ',')
                return fail("expected ',' or ']'");
            ++m_pos;
        }
    }

    std::optional<JsonValue> parseNumber()
    {
        const std::size_t start = m_pos;
        const auto isDigit = [&] { return !atEnd() && peek() >= '0' && peek() <= '9'; };
        if (peek() == '-')
            ++m_pos;
        if (!isDigit())
            return fail("invalid number");
        if (peek() == '0') {
            ++m_pos;
            if (isDigit())
                return fail("invalid number: leading zero");
        } else {
            while (isDigit())
                ++m_pos;
        }
        if (!atEnd() && peek() == '.') {
            ++m_pos;
            if (!isDigit())
                return fail("invalid number: no digit after '.'");
            while (isDigit())
                ++m_pos;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++m_pos;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            if (!isDigit())
                return fail("invalid number: no digit in the exponent");
            while (isDigit())
                ++m_pos;
        }
        return JsonValue::numberFromText(std::string(m_text.substr(start, m_pos - start)));
    }

    std::optional<unsigned> parseHex4()
    {
        if (m_pos + 4 > m_text.size())
            return fail("invalid \\u escape");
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
            else
                return fail("invalid \\u escape");
            value = value * 16 + digit;
        }
        m_pos += 4;
        return value;
    }

    std::optional<std::string> parseString()
    {
        ++m_pos; // opening quote
        std::string out;
        while (true) {
            if (atEnd())
                return fail("unterminated string");
            const auto byte = static_cast<unsigned char>(peek());
            if (byte == '"') {
                ++m_pos;
                return out;
            }
            if (byte < 0x20)
                return fail("control character in string");
            if (byte >= 0x80) {
                const std::size_t length = Utf8::sequenceLength(m_text.substr(m_pos));
                if (length == 0)
                    return fail("invalid UTF-8");
                out.append(m_text.substr(m_pos, length));
                m_pos += length;
                continue;
            }
            if (byte != '\\') {
                out += static_cast<char>(byte);
                ++m_pos;
                continue;
            }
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
                    return std::nullopt;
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
                        return std::nullopt;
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
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    JsonParseError m_error;
};

JsonParseResult JsonReader::parse(std::string_view text)
{
    return JsonParser(text).run();
}

} // namespace kavelo
