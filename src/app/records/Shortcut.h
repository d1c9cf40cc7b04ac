#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kavelo::app {

// The two global actions. The raw value is the hot key's identifier number and, as decimal text,
// the key of a custom shortcut in the settings.
enum class HotKeyAction : std::uint32_t { save = 1, switcher = 2 };

inline constexpr std::array<HotKeyAction, 2> allHotKeyActions { HotKeyAction::save, HotKeyAction::switcher };

// A key combination as it is stored: the platform virtual key code, the modifier mask (cmdKey
// 0x0100 = Ctrl, shiftKey 0x0200 = Shift, optionKey 0x0800 = Alt, controlKey 0x1000 = Meta, the
// Super key) and the key's stored text ("S", "F5", "↩").
struct Shortcut {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    std::string key;

    // Whether the combination may be a global shortcut: at least one of Ctrl, Alt and Meta (a
    // bare or Shift-only key would be taken from every other program), and a key. The one check
    // of a shortcut's validity.
    bool isUsable() const;

    // The combination in this system's key names, in the order and form of Qt's native text:
    // "Meta+Ctrl+Alt+Shift+K", "Ctrl+Return", "Alt+F5".
    std::string label() const;

    // The combination an action has when the person chose none: Meta+Ctrl+Alt+S for save,
    // Meta+Ctrl+Alt+R for the switcher.
    static Shortcut defaultFor(HotKeyAction action);

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

} // namespace kavelo::app
