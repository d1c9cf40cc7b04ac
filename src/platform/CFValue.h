#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kavelo::platform {

// A property-list value as the platform's C interfaces hand them over: null, a boolean, a number,
// a text, raw bytes, an array or a dictionary with text keys.
//
// A number remembers how it was made (a signed integer, an unsigned integer or a floating-point
// value), so a reader can tell "exactly representable as an unsigned 32-bit value" from "some
// number". Dictionaries keep their entries in insertion order; setting a key that is present
// replaces its value in place.
class CFValue {
public:
    enum class Kind { Null, Boolean, Number, String, Data, Array, Dictionary };
    enum class NumberKind { Signed, Unsigned, Float };
    using Array = std::vector<CFValue>;
    using Entry = std::pair<std::string, CFValue>;
    using Dictionary = std::vector<Entry>;
    using Data = std::vector<std::uint8_t>;

    CFValue() = default;
    CFValue(std::nullptr_t) { }
    CFValue(bool value)
        : m_value(value)
    {
    }
    CFValue(int value)
        : m_value(std::int64_t { value })
    {
    }
    CFValue(long value)
        : m_value(std::int64_t { value })
    {
    }
    CFValue(long long value)
        : m_value(std::int64_t { value })
    {
    }
    CFValue(unsigned value)
        : m_value(std::uint64_t { value })
    {
    }
    CFValue(unsigned long value)
        : m_value(std::uint64_t { value })
    {
    }
    CFValue(unsigned long long value)
        : m_value(std::uint64_t { value })
    {
    }
    CFValue(double value)
        : m_value(value)
    {
    }
    CFValue(std::string value)
        : m_value(std::move(value))
    {
    }
    CFValue(std::string_view value)
        : m_value(std::string(value))
    {
    }
    CFValue(const char* value)
        : m_value(std::string(value))
    {
    }
    CFValue(Array value)
        : m_value(std::move(value))
    {
    }
    CFValue(Data value)
        : m_value(std::move(value))
    {
    }
    static CFValue array(Array elements = {}) { return CFValue(std::move(elements)); }
    static CFValue dictionary(Dictionary entries = {});
    static CFValue data(Data bytes) { return CFValue(std::move(bytes)); }

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const { return kind() == Kind::Number; }
    // For numbers only.
    std::optional<NumberKind> numberKind() const;

    // Each gives none (or nullptr) for a value of another kind.
    std::optional<bool> asBool() const;
    const std::string* asString() const;
    const Data* asData() const;
    const Array* asArray() const;
    const Dictionary* asDictionary() const;

    // Numbers: the value as a double (integers beyond 2^53 round).
    std::optional<double> asDouble() const;
    // Numbers whose value is a whole number exactly representable in the asked type; floating
    // values count when they are whole and in range (3.0 reads as 3, 3.5 reads as nothing).
    std::optional<std::int64_t> asInt64() const;
    std::optional<std::uint64_t> asUInt64() const;
    std::optional<std::int32_t> asInt32() const;
    std::optional<std::uint32_t> asUInt32() const;

    // Dictionaries: the value under `key`, or nullptr. Any other kind: nullptr.
    const CFValue* find(std::string_view key) const;
    // Dictionaries: replaces or appends. Turns any other value into a dictionary first.
    void set(std::string key, CFValue value);
    // Dictionaries: removes the key when present.
    void remove(std::string_view key);
    // Arrays: appends. Turns any other value into an array first.
    void append(CFValue value);

    // An array whose every element is a dictionary (an empty array qualifies).
    bool isArrayOfDictionaries() const;
    // Arrays: the elements that read as unsigned 32-bit values (asUInt32), in order; the others
    // are passed over. Any other kind: none.
    std::vector<std::uint32_t> uint32Elements() const;

    friend bool operator==(const CFValue&, const CFValue&) = default;

private:
    struct DictionaryBox {
        Dictionary entries;
        // Defined where CFValue is complete: comparing entries needs the whole type.
        bool operator==(const DictionaryBox& other) const;
    };
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Data, Array, DictionaryBox>
        m_value;
};

} // namespace kavelo::platform
