/*
 * Implements the property-list value over one variant whose alternatives run null, boolean,
 * signed, unsigned and floating numbers, text, bytes, array and boxed dictionary. Readers convert
 * only among the number alternatives, and only when the value fits exactly; the 32-bit readers
 * narrow the 64-bit ones. The dictionary and array mutators replace a value of another kind before
 * changing it, so a set or append on a number discards the number.
 */
#include "platform/CFValue.h"

#include <cmath>
#include <limits>

namespace kavelo::platform {

// Compares entries in order, so two dictionaries holding the same keys inserted in a different
// order are unequal.
bool CFValue::DictionaryBox::operator==(const DictionaryBox& other) const
{
    return entries == other.entries;
}

CFValue CFValue::dictionary(Dictionary entries)
{
    CFValue value;
    value.m_value = DictionaryBox { std::move(entries) };
    return value;
}

CFValue::Kind CFValue::kind() const
{
    // Relies on the order of the variant's alternatives: indices 2 to 4 are the three number
    // alternatives and 8 is the dictionary box.
    switch (m_value.index()) {
    case 0:
        return Kind::Null;
    case 1:
        return Kind::Boolean;
    case 2:
    case 3:
    case 4:
        return Kind::Number;
    case 5:
        return Kind::String;
    case 6:
        return Kind::Data;
    case 7:
        return Kind::Array;
    default:
        return Kind::Dictionary;
    }
}

std::optional<CFValue::NumberKind> CFValue::numberKind() const
{
    if (std::holds_alternative<std::int64_t>(m_value))
        return NumberKind::Signed;
    if (std::holds_alternative<std::uint64_t>(m_value))
        return NumberKind::Unsigned;
    if (std::holds_alternative<double>(m_value))
        return NumberKind::Float;
    return std::nullopt;
}

std::optional<bool> CFValue::asBool() const
{
    if (const auto* value = std::get_if<bool>(&m_value))
        return *value;
    return std::nullopt;
}

const std::string* CFValue::asString() const
{
    return std::get_if<std::string>(&m_value);
}
const CFValue::Data* CFValue::asData() const
{
    return std::get_if<Data>(&m_value);
}
const CFValue::Array* CFValue::asArray() const
{
    return std::get_if<Array>(&m_value);
}

const CFValue::Dictionary* CFValue::asDictionary() const
{
    if (const auto* box = std::get_if<DictionaryBox>(&m_value))
        return &box->entries;
    return nullptr;
}

std::optional<double> CFValue::asDouble() const
{
    if (const auto* value = std::get_if<std::int64_t>(&m_value))
        return static_cast<double>(*value);
    if (const auto* value = std::get_if<std::uint64_t>(&m_value))
        return static_cast<double>(*value);
    if (const auto* value = std::get_if<double>(&m_value))
        return *value;
    return std::nullopt;
}

namespace {

// A whole, finite double within the range of T (int64 or uint64). 2^63 and 2^64 are exact doubles,
// so the upper bound is compared exclusively against them.
template <class T> std::optional<T> wholeDouble(double value)
{
    // NaN, the infinities and anything with a fraction fail before the range check, so the cast
    // below only sees whole values.
    if (!std::isfinite(value) || std::trunc(value) != value)
        return std::nullopt;
    constexpr bool isSigned = std::numeric_limits<T>::is_signed;
    const double lower = isSigned ? -9223372036854775808.0 : 0.0;
    const double upperExclusive = isSigned ? 9223372036854775808.0 : 18446744073709551616.0;
    // For example 2^63 fails for int64 but reads as 9223372036854775808 for uint64, and -0.0
    // passes the unsigned check and reads as 0.
    if (value < lower || value >= upperExclusive)
        return std::nullopt;
    return static_cast<T>(value);
}

} // namespace

std::optional<std::int64_t> CFValue::asInt64() const
{
    if (const auto* value = std::get_if<std::int64_t>(&m_value))
        return *value;
    if (const auto* value = std::get_if<std::uint64_t>(&m_value)) {
        // An unsigned value above the int64 maximum, such as 2^63, reads as none rather than
        // wrapping to a negative number.
        if (*value > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(*value);
    }
    if (const auto* value = std::get_if<double>(&m_value))
        return wholeDouble<std::int64_t>(*value);
    return std::nullopt;
}

std::optional<std::uint64_t> CFValue::asUInt64() const
{
    if (const auto* value = std::get_if<std::int64_t>(&m_value)) {
        if (*value < 0)
            return std::nullopt;
        return std::uint64_t(*value);
    }
    if (const auto* value = std::get_if<std::uint64_t>(&m_value))
        return *value;
    if (const auto* value = std::get_if<double>(&m_value))
        return wholeDouble<std::uint64_t>(*value);
    return std::nullopt;
}

std::optional<std::int32_t> CFValue::asInt32() const
{
    const auto wide = asInt64();
    // Narrows the 64-bit reading, so a double of 3.0 reads as 3 here too, while 2^31 reads as
    // none.
    if (!wide || *wide < std::numeric_limits<std::int32_t>::min() || *wide > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(*wide);
}

std::optional<std::uint32_t> CFValue::asUInt32() const
{
    const auto wide = asUInt64();
    if (!wide || *wide > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return std::uint32_t(*wide);
}

const CFValue* CFValue::find(std::string_view key) const
{
    const auto* entries = asDictionary();
    if (!entries)
        return nullptr;
    // A linear search in insertion order; with duplicate keys, which dictionary() accepts
    // unchecked, the first match wins.
    for (const auto& [name, value] : *entries) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

void CFValue::set(std::string key, CFValue value)
{
    // Any other kind, an array or a text included, is discarded and replaced by an empty
    // dictionary.
    if (!std::holds_alternative<DictionaryBox>(m_value))
        m_value = DictionaryBox {};
    auto& entries = std::get<DictionaryBox>(m_value).entries;
    // Only the first entry with an equal key is replaced, keeping its position; a new key goes to
    // the end.
    for (auto& [name, existing] : entries) {
        if (name == key) {
            existing = std::move(value);
            return;
        }
    }
    entries.emplace_back(std::move(key), std::move(value));
}

void CFValue::remove(std::string_view key)
{
    auto* box = std::get_if<DictionaryBox>(&m_value);
    if (!box)
        return;
    // Erases every entry with the key, so duplicates all go; a missing key or a non-dictionary
    // value is left as it is.
    std::erase_if(box->entries, [&](const Entry& entry) { return entry.first == key; });
}

void CFValue::append(CFValue value)
{
    // A non-array value, a dictionary included, is dropped and replaced by an empty array before
    // the push.
    if (!std::holds_alternative<Array>(m_value))
        m_value = Array {};
    std::get<Array>(m_value).push_back(std::move(value));
}

bool CFValue::isArrayOfDictionaries() const
{
    const auto* elements = asArray();
    if (!elements)
        return false;
    // One non-dictionary element fails the whole array; an empty array passes because the loop
    // never runs.
    for (const auto& element : *elements) {
        if (element.kind() != Kind::Dictionary)
            return false;
    }
    return true;
}

std::vector<std::uint32_t> CFValue::uint32Elements() const
{
    std::vector<std::uint32_t> out;
    if (const auto* elements = asArray()) {
        for (const auto& element : *elements) {
            // For example [1, -1, 2.0, 4294967296, "x"] gives [1, 2]: the negative, too-large and
            // text elements read as none and are skipped.
            if (const auto number = element.asUInt32())
                out.push_back(*number);
        }
    }
    return out;
}

} // namespace kavelo::platform
