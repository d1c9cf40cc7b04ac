#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo {

// A 128-bit universally unique identifier. The default value is the nil UUID (all zero).
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes)
        : m_bytes(bytes)
    {
    }

    // Exactly the 36-character form, 8-4-4-4-12 hexadecimal digits separated by hyphens, digits in
    // either case. Nothing else parses: no braces, no "urn:uuid:", no white space.
    static std::optional<Uuid> parse(std::string_view text);

    // A new random (version 4) identifier.
    static Uuid random();

    const Bytes& bytes() const { return m_bytes; }

    // The canonical upper-case text ("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90").
    std::string toString() const;
    std::string toLowerString() const;

    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
    friend constexpr std::strong_ordering operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes m_bytes {};
};

} // namespace kavelo

template <> struct std::hash<kavelo::Uuid> {
    std::size_t operator()(const kavelo::Uuid& uuid) const noexcept
    {
        std::size_t h = 1469598103934665603ull;
        for (const auto byte : uuid.bytes())
            h = (h ^ byte) * 1099511628211ull;
        return h;
    }
};
