#pragma once

#include "base/Geometry.h"
#include "platform/AXUIElement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kavelo::platform {

// An address value (the platform's URL object): its absolute text.
struct AXURL {
    std::string text;
    friend bool operator==(const AXURL&, const AXURL&) = default;
};

// The value of an accessibility attribute: a text, a boolean, a number (integer or floating), a
// point, a size or a rectangle (the platform's boxed geometry values), one element, a list of
// elements or an address. Readers ask for the type they expect and treat any other as a failed
// read.
struct AXValue {
    using Storage = std::variant<std::string, bool, std::int64_t, double, Point, Size, Rect, AXUIElement,
        std::vector<AXUIElement>, AXURL>;
    Storage value;

    AXValue() = default;
    // The constraint keeps AXValue itself out (a variant of these never holds one); clang-tidy 14
    // does not read requires-clauses. NOLINTBEGIN(bugprone-forwarding-reference-overload)
    template <class T>
    requires std::is_constructible_v<Storage, T&&> AXValue(T&& v)
        : value(std::forward<T>(v))
    {
    }
    // NOLINTEND(bugprone-forwarding-reference-overload)
    AXValue(const char* text)
        : value(std::string(text))
    {
    }
    AXValue(int number)
        : value(std::int64_t { number })
    {
    }

    template <class T> const T* get() const { return std::get_if<T>(&value); }

    friend bool operator==(const AXValue&, const AXValue&) = default;
};

} // namespace kavelo::platform
