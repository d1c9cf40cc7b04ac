/*
 * Implements the reading, building and comparing of JsonValue. A number kept as source text is
 * reduced by decompose to a sign, its significant digits and a power of ten. integerFromText reads
 * whole numbers exactly from that form, and doubleFromText uses std::from_chars, falling back on
 * the decomposition only to give an out-of-range result its direction and sign. Numbers held as
 * doubles go through integerFromDouble instead. numberText and readsTheSameAs combine these
 * readers so that a number's written text and its integer status agree whichever alternative holds
 * it.
 */
#include "base/JsonValue.h"

#include "base/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace kavelo {

namespace {

// A number from JSON text as digits × 10^exponent, the digits without leading or trailing zeros
// (empty for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    std::int64_t exponent = 0;
};

// Example: "-0.0120e3" sets negative, collects digits "120" with 4 fraction digits and exponent 3,
// giving exponent 3 - 4 = -1; trimming the trailing zero then leaves digits "12", exponent 0, that
// is 12.
Decimal decompose(std::string_view text)
{
    Decimal d;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        d.negative = true;
        ++i;
    }
    std::int64_t fractionDigits = 0;
    bool inFraction = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            inFraction = true;
        } else if (c >= '0' && c <= '9') {
            // Zeros before the first nonzero digit are dropped; later zeros are kept here and
            // trimmed below only if trailing.
            if (!(d.digits.empty() && c == '0'))
                d.digits += c;
            if (inFraction)
                ++fractionDigits;
        } else {
            // The scan stops at the first character that is neither a digit nor a point, which in
            // a JSON number is the exponent marker or the end.
            break;
        }
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        // The exponent stops growing at about 2^40, so an exponent with many digits cannot
        // overflow int64, even after fractionDigits is subtracted.
        constexpr std::int64_t saturation = std::int64_t { 1 } << 40;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (exponent < saturation)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    // Leading zeros of the fraction were skipped but still count as fraction digits.
    d.exponent = exponent - fractionDigits;
    // Trailing zeros move into the exponent: "1500" becomes digits "15", exponent 2.
    while (!d.digits.empty() && d.digits.back() == '0') {
        d.digits.pop_back();
        ++d.exponent;
    }
    // Zero in any notation ("0", "-0.000", "0e5") ends with empty digits and exponent 0; only the
    // sign flag still tells "-0" apart.
    if (d.digits.empty())
        d.exponent = 0;
    return d;
}

// value is 0 unless status is InRange.
struct IntegerValue {
    JsonValue::IntegerStatus status = JsonValue::IntegerStatus::NotAnInteger;
    std::int64_t value = 0;
};

// The whole-number test works on the decimal digits, not on a double: "100.0" becomes digits "1",
// exponent 2, giving InRange 100, while "1.5" keeps exponent -1 and is NotAnInteger.
IntegerValue integerFromText(std::string_view text)
{
    const Decimal d = decompose(text);
    if (d.digits.empty())
        return { JsonValue::IntegerStatus::InRange, 0 };
    // With trailing zeros trimmed, a negative exponent always means a nonzero fractional part.
    if (d.exponent < 0)
        return { JsonValue::IntegerStatus::NotAnInteger, 0 };
    // More than 19 digits in total means at least 10^19, past 2^63 (about 9.22e18), so the number
    // is rejected without being built; 19 digits or fewer stay below 10^19 and fit a uint64.
    if (static_cast<std::int64_t>(d.digits.size()) + d.exponent > 19)
        return { JsonValue::IntegerStatus::OutOfRange, 0 };
    std::uint64_t magnitude = 0;
    const auto accumulate = [&](int digit) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit); // at most 19 digits: no overflow
    };
    for (const char c : d.digits)
        accumulate(c - '0');
    for (std::int64_t k = 0; k < d.exponent; ++k)
        accumulate(0);
    // 2^63 is one past the int64 maximum and the magnitude of the int64 minimum, so only the
    // negative side accepts it.
    constexpr std::uint64_t limit = std::uint64_t { 1 } << 63;
    if (d.negative) {
        if (magnitude > limit)
            return { JsonValue::IntegerStatus::OutOfRange, 0 };
        return { JsonValue::IntegerStatus::InRange,
            magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude) };
    }
    if (magnitude >= limit)
        return { JsonValue::IntegerStatus::OutOfRange, 0 };
    return { JsonValue::IntegerStatus::InRange, static_cast<std::int64_t>(magnitude) };
}

double doubleFromText(const std::string& text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives an infinity, too small a zero, each with its sign.
        const Decimal d = decompose(text);
        // digits.size() + exponent counts the digits before the decimal point, so a positive count
        // means an overflow: "1e400" gives 1 + 400 > 0, an infinity, and "1e-400" gives 1 - 400, a
        // zero.
        const bool tooLarge = static_cast<std::int64_t>(d.digits.size()) + d.exponent > 0;
        value = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
        return d.negative ? -value : value;
    }
    return value;
}

IntegerValue integerFromDouble(double value)
{
    // NaN and the infinities fail isfinite before trunc is reached; trunc then rejects any
    // fractional part.
    if (!std::isfinite(value) || std::trunc(value) != value)
        return { JsonValue::IntegerStatus::NotAnInteger, 0 };
    // 2^63 is exact as a double, so [-2^63, 2^63) converts to int64 without overflow; 9.3e18 is
    // OutOfRange.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (value < -limit || value >= limit)
        return { JsonValue::IntegerStatus::OutOfRange, 0 };
    return { JsonValue::IntegerStatus::InRange, static_cast<std::int64_t>(value) };
}

} // namespace

JsonValue JsonValue::numberFromText(std::string text)
{
    JsonValue value;
    value.m_value = NumberText { std::move(text) };
    return value;
}

JsonValue JsonValue::object()
{
    JsonValue value;
    value.m_value = Object {};
    return value;
}

// positions maps each key, as a view of the string already stored in distinct, to its index, so a
// repeated key is found without a linear search. Example: a=1, b=2, a=3 give a=3, b=2.
JsonValue JsonValue::object(Object members)
{
    std::unordered_map<std::string_view, std::size_t> positions;
    positions.reserve(members.size());
    Object distinct;
    distinct.reserve(members.size()); // never outgrown, so the views of the keys stay valid
    for (auto& member : members) {
        if (const auto it = positions.find(member.first); it != positions.end()) {
            distinct[it->second].second = std::move(member.second);
            continue;
        }
        distinct.push_back(std::move(member));
        // The view is taken from distinct.back(), not from the moved-from member, whose string may
        // now be empty.
        positions.emplace(distinct.back().first, distinct.size() - 1);
    }
    JsonValue value;
    value.m_value = std::move(distinct);
    return value;
}

// The indices follow the order of m_value's alternatives (monostate, bool, double, int64,
// NumberText, string, Array, Object); reordering the variant means changing these cases.
JsonValue::Kind JsonValue::kind() const
{
    switch (m_value.index()) {
    case 0:
        return Kind::Null;
    case 1:
        return Kind::Bool;
    case 2:
    case 3:
    case 4:
        return Kind::Number;
    case 5:
        return Kind::String;
    case 6:
        return Kind::Array;
    default:
        return Kind::Object;
    }
}

std::optional<bool> JsonValue::asBool() const
{
    if (const bool* value = std::get_if<bool>(&m_value))
        return *value;
    return std::nullopt;
}

const std::string* JsonValue::asString() const
{
    return std::get_if<std::string>(&m_value);
}
const JsonValue::Array* JsonValue::asArray() const
{
    return std::get_if<Array>(&m_value);
}
const JsonValue::Object* JsonValue::asObject() const
{
    return std::get_if<Object>(&m_value);
}

// An int64 beyond 2^53 becomes the nearest double, so it may lose its low digits.
std::optional<double> JsonValue::asDouble() const
{
    if (const double* value = std::get_if<double>(&m_value))
        return *value;
    if (const std::int64_t* value = std::get_if<std::int64_t>(&m_value))
        return static_cast<double>(*value);
    if (const NumberText* value = std::get_if<NumberText>(&m_value))
        return doubleFromText(value->text);
    return std::nullopt;
}

JsonValue::IntegerStatus JsonValue::integerStatus(std::int64_t minimum, std::int64_t maximum) const
{
    // For a value that is no number, integer keeps its default NotAnInteger.
    IntegerValue integer;
    if (const double* value = std::get_if<double>(&m_value))
        integer = integerFromDouble(*value);
    else if (const std::int64_t* value = std::get_if<std::int64_t>(&m_value))
        integer = { IntegerStatus::InRange, *value };
    else if (const NumberText* value = std::get_if<NumberText>(&m_value))
        integer = integerFromText(value->text);
    // Range is checked after the whole-number test: 300 asked within [0, 255] gives OutOfRange.
    if (integer.status == IntegerStatus::InRange && (integer.value < minimum || integer.value > maximum))
        return IntegerStatus::OutOfRange;
    return integer.status;
}

std::optional<std::int64_t> JsonValue::asInt64() const
{
    IntegerValue integer;
    if (const double* value = std::get_if<double>(&m_value))
        integer = integerFromDouble(*value);
    else if (const std::int64_t* value = std::get_if<std::int64_t>(&m_value))
        return *value;
    else if (const NumberText* value = std::get_if<NumberText>(&m_value))
        integer = integerFromText(value->text);
    if (integer.status != IntegerStatus::InRange)
        return std::nullopt;
    return integer.value;
}

// A linear search in member order; set() and object() keep keys unique, so the first match is the
// only one.
const JsonValue* JsonValue::find(std::string_view key) const
{
    if (const Object* object = asObject()) {
        for (const auto& member : *object) {
            if (member.first == key)
                return &member.second;
        }
    }
    return nullptr;
}

// The linear search makes n calls quadratic in n; a replaced value keeps its member's position.
void JsonValue::set(std::string key, JsonValue value)
{
    // Any other kind, null included, is replaced by an empty object, and its old content is lost.
    if (!asObject())
        m_value = Object {};
    auto& object = std::get<Object>(m_value);
    for (auto& member : object) {
        if (member.first == key) {
            member.second = std::move(value);
            return;
        }
    }
    object.emplace_back(std::move(key), std::move(value));
}

void JsonValue::append(JsonValue value)
{
    if (!asArray())
        m_value = Array {};
    std::get<Array>(m_value).push_back(std::move(value));
}

std::optional<std::string> JsonValue::numberText() const
{
    if (const std::int64_t* value = std::get_if<std::int64_t>(&m_value))
        return std::to_string(*value);
    if (const NumberText* value = std::get_if<NumberText>(&m_value)) {
        const IntegerValue integer = integerFromText(value->text);
        if (integer.status == IntegerStatus::InRange)
            return std::to_string(integer.value);
        // Not whole as written, but nearest to a whole double: written as that double's exact
        // integer, it reads back as the same integer. (The exponent form of a large whole double,
        // "9.009012345634568e+17", would read back as another integer, so a second write would
        // differ from the first.)
        const IntegerValue nearest = integerFromDouble(doubleFromText(value->text));
        // Example: "0.99999999999999999999" is not whole but reads as the double 1.0, so it is
        // written "1".
        if (nearest.status == IntegerStatus::InRange)
            return std::to_string(nearest.value);
    }
    // Reached for doubles and for texts far from a whole int64: "1.5" gives "1.5", while "1e400"
    // reads as an infinity and gives none.
    const auto value = asDouble();
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return JsonWriter::formatNumber(*value);
}

// Example: the int64 100 and the text "1e2" read the same (double 100, text "100", InRange 100),
// while the text "-0" and the int64 0 do not, because their doubles differ in sign.
bool JsonValue::readsTheSameAs(const JsonValue& other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return asBool() == other.asBool();
    case Kind::Number: {
        constexpr auto minimum = std::numeric_limits<std::int64_t>::min();
        constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
        // Both values are numbers here, and asDouble gives a value for every number alternative.
        const double a = *asDouble();
        const double b = *other.asDouble();
        // Two NaNs count as the same, although == is false for them, and 0.0 and -0.0 count as
        // different, although == is true for them.
        const bool sameDouble = (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
        return sameDouble && numberText() == other.numberText()
            && integerStatus(minimum, maximum) == other.integerStatus(minimum, maximum) && asInt64() == other.asInt64();
    }
    case Kind::String:
        return *asString() == *other.asString();
    case Kind::Array: {
        const Array& a = *asArray();
        const Array& b = *other.asArray();
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!a[i].readsTheSameAs(b[i]))
                return false;
        }
        return true;
    }
    case Kind::Object: {
        const Object& a = *asObject();
        const Object& b = *other.asObject();
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // Members are compared in order, so the same members in another order do not read the
            // same.
            if (a[i].first != b[i].first || !a[i].second.readsTheSameAs(b[i].second))
                return false;
        }
        return true;
    }
    }
    // Reached only for a kind outside the enumeration.
    return false;
}

} // namespace kavelo
