/*
 * Converts the appearance choice to and from its stored text, decides whether the dark palette
 * applies, and maps a workspace colour name to sRGB components. Text parsing is exact and
 * case-sensitive, and input it does not accept gives no value instead of a default.
 */
#include "ui/logic/ThemePalette.h"

namespace kavelo::ui::ThemePalette {

std::optional<Appearance> appearanceFromText(std::string_view text)
{
    if (text == "system")
        return Appearance::System;
    if (text == "light")
        return Appearance::Light;
    if (text == "dark")
        return Appearance::Dark;
    return std::nullopt;
}

// A value outside the three enumerators falls through to "system", as System does, so the three
// accepted words each come back unchanged through appearanceFromText and text.
std::string_view text(Appearance appearance)
{
    switch (appearance) {
    case Appearance::Light:
        return "light";
    case Appearance::Dark:
        return "dark";
    case Appearance::System:
        break;
    }
    return "system";
}

bool isDark(Appearance choice, bool systemIsDark)
{
    switch (choice) {
    case Appearance::Light:
        return false;
    case Appearance::Dark:
        return true;
    case Appearance::System:
        break;
    }
    // Reached only for System, or for a value outside the enumerators.
    return systemIsDark;
}

Rgb workspaceColor(std::string_view name)
{
    struct Entry {
        std::string_view name;
        Rgb rgb;
    };
    constexpr Entry table[] = {
        { "coral", { 1.0, 0.42, 0.34 } },
        { "amber", { 0.96, 0.65, 0.14 } },
        { "lime", { 0.49, 0.72, 0.24 } },
        { "teal", { 0.17, 0.71, 0.63 } },
        { "sky", { 0.24, 0.55, 1.0 } },
        { "violet", { 0.55, 0.36, 0.96 } },
        { "rose", { 0.96, 0.25, 0.48 } },
    };
    // Linear search with an exact, case-sensitive comparison, so "Coral" does not match "coral".
    for (const auto& entry : table) {
        if (entry.name == name)
            return entry.rgb;
    }
    // The fallback grey for any unlisted name, the empty name included.
    return { 0.42, 0.45, 0.5 };
}

} // namespace kavelo::ui::ThemePalette
