#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavelo {

// A JSON document held in memory: null, a boolean, a number, a string, an array or an object.
//
// Numbers keep the form they came in. A number read from text keeps its source text, so integers
// are read exactly whatever their size; a number made from an int64 is written exactly; a number
// made from a double is written in its shortest round-trip form. A number counts as an integer
// when its value is a whole number, whatever its notation: "100", "100.0" and "1e2" all read as
// the integer 100, "1.5" and "1e-1" are not integers.
//
// Objects keep their members in order. Setting a key that is already present replaces its value
// in place, so a document parsed from text with a duplicate key keeps the last value, at the
// position of the first occurrence. Strings hold UTF-8.
class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Member = std::pair<std::string, JsonValue>;
    using Object = std::vector<Member>;

    // Whether a number is a whole number, and whether it fits the asked range.
    enum class IntegerStatus { NotAnInteger, OutOfRange, InRange };

    JsonValue() = default;
    JsonValue(std::nullptr_t) { }
    JsonValue(bool value)
        : m_value(value)
    {
    }
    JsonValue(double value)
        : m_value(value)
    {
    }
    JsonValue(std::int64_t value)
        : m_value(value)
    {
    }
    JsonValue(int value)
        : m_value(std::int64_t { value })
    {
    }
    JsonValue(std::uint32_t value)
        : m_value(std::int64_t { value })
    {
    }
    JsonValue(std::string value)
        : m_value(std::move(value))
    {
    }
    JsonValue(std::string_view value)
        : m_value(std::string(value))
    {
    }
    JsonValue(const char* value)
        : m_value(std::string(value))
    {
    }
    JsonValue(Array value)
        : m_value(std::move(value))
    {
    }
    // A number given by its JSON text, which must follow the JSON number grammar.
    static JsonValue numberFromText(std::string text);
    static JsonValue array() { return JsonValue(Array {}); }
    static JsonValue object();
    // An object of `members` in their order, built in time linear in their number (set() searches
    // the members, so building a large object by set() is quadratic). A key given twice keeps the
    // last value at the position of the first, as set() would.
    static JsonValue object(Object members);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }

    // Each gives none (or nullptr) when the value is of another kind.
    std::optional<bool> asBool() const;
    const std::string* asString() const;
    const Array* asArray() const;
    const Object* asObject() const;
    // The nearest double; a number too large for a double gives an infinity.
    std::optional<double> asDouble() const;
    std::optional<std::int64_t> asInt64() const;
    // For a number: whether it is a whole number within [minimum, maximum]. NotAnInteger for other
    // kinds too.
    IntegerStatus integerStatus(std::int64_t minimum, std::int64_t maximum) const;

    // Objects: the member's value, or nullptr.
    const JsonValue* find(std::string_view key) const;
    // Objects: replaces the value of `key` or appends a member. Turns any other value into an
    // object first.
    void set(std::string key, JsonValue value);
    // Arrays: appends an element. Turns any other value into an array first.
    void append(JsonValue value);

    // The text a number is written as: the source text's integer exactly, an int64 exactly, a
    // source text that is no whole number but nearest to a whole double in int64 range as that
    // double's integer, or else the shortest round-trip form of the double (see
    // JsonWriter::formatNumber). Writing a number that was read is thus stable: the text given
    // reads back as a number with the same text. None for a number that is not finite and for
    // other kinds.
    std::optional<std::string> numberText() const;

    // Whether two values read the same whatever form their numbers are kept in: the same kind,
    // numbers with the same text, double (sign of zero included) and integer status, strings
    // equal, arrays and objects equal element by element and member by member, in order.
    bool readsTheSameAs(const JsonValue& other) const;

private:
    friend class JsonParser;
    struct NumberText {
        std::string text;
    };

    std::variant<std::monostate, bool, double, std::int64_t, NumberText, std::string, Array, Object> m_value;
};

} // namespace kavelo
