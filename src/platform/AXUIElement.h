#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kavelo::platform {

// A reference to one accessibility element (an application or one of its windows, or any other
// element of its tree). The installed accessibility facility hands the references out; it gives
// the same reference for the same element every time, so two reads of one window compare equal
// and a reference can key a map. A default-constructed reference names nothing.
class AXUIElement {
public:
    constexpr AXUIElement() = default;
    constexpr explicit AXUIElement(std::uint64_t reference)
        : m_reference(reference)
    {
    }

    constexpr std::uint64_t reference() const { return m_reference; }
    constexpr explicit operator bool() const { return m_reference != 0; }

    friend constexpr bool operator==(AXUIElement, AXUIElement) = default;

private:
    std::uint64_t m_reference = 0;
};

} // namespace kavelo::platform

template <> struct std::hash<kavelo::platform::AXUIElement> {
    std::size_t operator()(kavelo::platform::AXUIElement element) const noexcept
    {
        return std::hash<std::uint64_t>()(element.reference());
    }
};
