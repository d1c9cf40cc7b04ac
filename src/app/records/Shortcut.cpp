#include "app/records/Shortcut.h"

namespace kavelo::app {

namespace {
constexpr std::uint32_t cmdKey = 0x0100;
constexpr std::uint32_t shiftKey = 0x0200;
constexpr std::uint32_t optionKey = 0x0800;
constexpr std::uint32_t controlKey = 0x1000;
} // namespace

std::string Shortcut::label() const
{
    std::string text;
    if (modifiers & controlKey)
        text += "⌃";
    if (modifiers & optionKey)
        text += "⌥";
    if (modifiers & shiftKey)
        text += "⇧";
    if (modifiers & cmdKey)
        text += "⌘";
    return text + key;
}

Shortcut Shortcut::defaultFor(HotKeyAction action)
{
    constexpr std::uint32_t mask = controlKey | optionKey | cmdKey;
    switch (action) {
    case HotKeyAction::save:
        return { 1, mask, "S" };
    case HotKeyAction::switcher:
        return { 15, mask, "R" };
    }
    return { 1, mask, "S" };
}

} // namespace kavelo::app
