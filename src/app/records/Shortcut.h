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

// A key combination: the platform virtual key code, the Carbon modifier mask (cmdKey 0x0100,
// shiftKey 0x0200, optionKey 0x0800, controlKey 0x1000) and the key's label as shown ("S", "F5",
// "↩").
struct Shortcut {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    std::string key;

    // The modifier glyphs present, always in the order ⌃ ⌥ ⇧ ⌘, then the key.
    std::string label() const;

    // The combination an action has when the person chose none: Control-Option-Command-S for
    // save, Control-Option-Command-R for the switcher.
    static Shortcut defaultFor(HotKeyAction action);

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

} // namespace kavelo::app
