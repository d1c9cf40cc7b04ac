#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The interface's colour palette as plain numbers, for the theme and its tests.
namespace kavelo::ui::ThemePalette {

// The user's appearance choice.
enum class Appearance { System, Light, Dark };

// "system", "light", "dark" exactly; anything else (another capitalisation included) is none.
std::optional<Appearance> appearanceFromText(std::string_view text);
std::string_view text(Appearance appearance);

// Whether the dark palette applies: the choice, or the system's look when the choice is System.
bool isDark(Appearance choice, bool systemIsDark);

// One adaptive colour: a 0xRRGGBB value for the light and one for the dark appearance.
struct Adaptive {
    std::uint32_t light;
    std::uint32_t dark;
    constexpr std::uint32_t resolve(bool dark) const { return dark ? this->dark : light; }
};

inline constexpr Adaptive canvas { 0xFDFDFD, 0x1A1A1E };
inline constexpr Adaptive surface { 0xFFFFFF, 0x242429 };
inline constexpr Adaptive raised { 0xE8E8E8, 0x2D2D33 };
inline constexpr Adaptive muted { 0xF2F2F2, 0x1F1E24 };
inline constexpr Adaptive fg { 0x161616, 0xFBFBFB };
inline constexpr Adaptive fgMuted { 0x717171, 0x9B9B9B };
inline constexpr Adaptive hairline { 0xEBEBEB, 0x2F3032 };
inline constexpr Adaptive hairlineStrong { 0xCECECE, 0x46484B };
inline constexpr Adaptive accent { 0x5864F4, 0x7E87EC };
inline constexpr Adaptive accentSolid { 0x5864F4, 0x5865F2 };
inline constexpr Adaptive accentFg { 0xFFFFFF, 0xFFFFFF };
inline constexpr Adaptive accentSoft { 0xE2E8FF, 0x282E4A };
inline constexpr Adaptive destructive { 0xFF3B30, 0xFF6362 };
inline constexpr Adaptive success { 0x2C835C, 0x72C89D };
inline constexpr Adaptive warning { 0xFFCC00, 0xFFD60A };

// How an outcome went, as its status dot shows it: as asked, changed to fit, left out, failed.
enum class Status { done, adjusted, skipped, failed };

// The colour of a status dot: the accent, the warning yellow, the muted foreground or the
// destructive red.
constexpr Adaptive statusColor(Status status)
{
    switch (status) {
    case Status::adjusted:
        return warning;
    case Status::skipped:
        return fgMuted;
    case Status::failed:
        return destructive;
    case Status::done:
        break;
    }
    return accent;
}

// A workspace colour as sRGB components from 0 to 1, the same in both appearances.
struct Rgb {
    double red;
    double green;
    double blue;
    friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour of a workspace colour name, compared exactly; any other name ("slate" included)
// gives slate grey.
Rgb workspaceColor(std::string_view name);

} // namespace kavelo::ui::ThemePalette
