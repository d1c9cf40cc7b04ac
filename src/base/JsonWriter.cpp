/*
 * Writes a JsonValue as pretty-printed text. write sizes the output once with estimatedSize, then
 * writeValue walks the value recursively, sending strings to writeString and numbers to
 * JsonValue::numberText, whose double case ends in formatNumber here. Object members are sorted
 * through pointers, so the value itself is not reordered. A number without a finite text throws
 * the Error built by notFinite, so the caller gets no partial output.
 */
#include "base/JsonWriter.h"

#include "base/Error.h"
#include "base/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kavelo::JsonWriter {

namespace {

Error notFinite()
{
    return Error(Error::Domain::Encoding, Error::encodingInvalidValueCode,
        "The value cannot be written because it holds a number that is not finite.");
}

// A byte below 0x80 is escaped or copied alone. A byte at 0x80 or above starts a sequence that
// Utf8::sequenceLength measures: a well-formed sequence is copied whole, and for an ill-formed one
// (length 0) U+FFFD is written and only that first byte is skipped, so the next byte is tried as a
// new start.
void writeString(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        if (byte >= 0x80) {
            const std::size_t length = Utf8::sequenceLength(text);
            if (length == 0) {
                Utf8::append(out, U'\uFFFD');
                text.remove_prefix(1);
            } else {
                out.append(text.substr(0, length));
                text.remove_prefix(length);
            }
            continue;
        }
        text.remove_prefix(1);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
            } else {
                out += static_cast<char>(byte);
            }
        }
    }
    out += '"';
}

void indent(std::string& out, int level)
{
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

void writeValue(std::string& out, const JsonValue& value, int level)
{
    switch (value.kind()) {
    case JsonValue::Kind::Null:
        out += "null";
        return;
    case JsonValue::Kind::Bool:
        out += *value.asBool() ? "true" : "false";
        return;
    case JsonValue::Kind::Number: {
        const auto text = value.numberText();
        // numberText gives none only for a number that is not finite.
        if (!text)
            throw notFinite();
        out += *text;
        return;
    }
    case JsonValue::Kind::String:
        writeString(out, *value.asString());
        return;
    case JsonValue::Kind::Array: {
        const auto& array = *value.asArray();
        out += "[\n";
        // An empty container writes "[\n", this extra "\n", then its indentation and "]", which is
        // the empty line the layout requires.
        if (array.empty())
            out += '\n';
        for (std::size_t i = 0; i < array.size(); ++i) {
            indent(out, level + 1);
            writeValue(out, array[i], level + 1);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        indent(out, level);
        out += ']';
        return;
    }
    case JsonValue::Kind::Object: {
        const auto& object = *value.asObject();
        std::vector<const JsonValue::Member*> members;
        members.reserve(object.size());
        for (const auto& member : object)
            members.push_back(&member);
        // std::string's < compares bytes as unsigned values, which puts keys in ascending byte
        // order.
        std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        out += "{\n";
        if (members.empty())
            out += '\n';
        for (std::size_t i = 0; i < members.size(); ++i) {
            indent(out, level + 1);
            writeString(out, members[i]->first);
            out += " : ";
            writeValue(out, members[i]->second, level + 1);
            out += i + 1 < members.size() ? ",\n" : "\n";
        }
        indent(out, level);
        out += '}';
        return;
    }
    }
}

// About the number of bytes writeValue gives (escapes aside, numbers at their longest), so that the
// output is allocated once and not regrown and copied as it fills.
std::size_t estimatedSize(const JsonValue& value, int level)
{
    switch (value.kind()) {
    case JsonValue::Kind::String:
        return value.asString()->size() + 2;
    case JsonValue::Kind::Array: {
        // The 4 covers the brackets and their newlines; each element adds its indentation and
        // ",\n".
        std::size_t size = 4 + static_cast<std::size_t>(level) * 2;
        for (const auto& element : *value.asArray())
            size += static_cast<std::size_t>(level + 1) * 2 + 2 + estimatedSize(element, level + 1);
        return size;
    }
    case JsonValue::Kind::Object: {
        std::size_t size = 4 + static_cast<std::size_t>(level) * 2;
        for (const auto& [key, member] : *value.asObject())
            size += static_cast<std::size_t>(level + 1) * 2 + key.size() + 7 + estimatedSize(member, level + 1);
        return size;
    }
    default:
        // 24 bytes fit null, the booleans and the longest number text, such as
        // "-1.2345678901234567e-308".
        return 24;
    }
}

} // namespace

std::string write(const JsonValue& value)
{
    std::string out;
    out.reserve(estimatedSize(value, 0));
    writeValue(out, value, 0);
    return out;
}

// std::to_chars in scientific form without a precision gives the shortest mantissa that reads back
// as the value; the code then only moves its decimal point or reformats its exponent.
std::string formatNumber(double value)
{
    if (!std::isfinite(value))
        throw notFinite();
    // One form for zero: "-0" reads back as the integer 0, so writing it would not be stable.
    if (value == 0)
        return "0";

    // The shortest digits that read back as the value, as d.ddde[+-]xx.
    std::array<char, 64> buffer {};
    const auto result
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view scientific(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const auto e = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e);
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.remove_prefix(1);
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.')
            digits += c;
    }
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

    std::string out = negative ? "-" : "";
    const double magnitude = std::fabs(value);
    // Examples: 1600 is "1.6e+03", digits "16", exponent 3, point position 4, so "16" plus "00"
    // gives "1600"; 0.00015 is "1.5e-04", point position -3, giving "0.00015"; 123.45 gives point
    // position 3, so "123.45".
    if (magnitude >= 1e-4 && magnitude < 1e16) {
        const int pointPosition = exponent + 1; // digits before the decimal point
        if (pointPosition <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-pointPosition), '0');
            out += digits;
        } else if (static_cast<std::size_t>(pointPosition) >= digits.size()) {
            out += digits;
            out.append(static_cast<std::size_t>(pointPosition) - digits.size(), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(pointPosition));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(pointPosition));
        }
        return out;
    }
    // Outside that range, 1e16 gives "1e+16" and 0.000015 gives "1.5e-05", the exponent padded to
    // two digits.
    out += digits.front();
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int absExponent = std::abs(exponent);
    if (absExponent < 10)
        out += '0';
    out += std::to_string(absExponent);
    return out;
}

} // namespace kavelo::JsonWriter
