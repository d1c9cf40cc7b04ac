#include "app/AppSettings.h"

namespace kavelo::app {

std::string_view appearanceText(Appearance appearance)
{
    switch (appearance) {
    case Appearance::system:
        return "system";
    case Appearance::light:
        return "light";
    case Appearance::dark:
        return "dark";
    }
    return "system";
}

std::optional<Appearance> appearanceFromText(std::string_view text)
{
    for (const auto appearance : { Appearance::system, Appearance::light, Appearance::dark }) {
        if (appearanceText(appearance) == text)
            return appearance;
    }
    return std::nullopt;
}

std::string AppSettings::shortcutKey(HotKeyAction action)
{
    return std::to_string(static_cast<std::uint32_t>(action));
}

Shortcut AppSettings::shortcut(HotKeyAction action) const
{
    const auto it = shortcuts.find(shortcutKey(action));
    if (it != shortcuts.end() && it->second.isUsable())
        return it->second;
    return Shortcut::defaultFor(action);
}

} // namespace kavelo::app
