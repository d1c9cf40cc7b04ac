/*
 * Turns key events into Shortcut values for the recorder. keyDownFromQt maps a Qt key and its
 * modifiers to a KeyDown, and fromKeyDown keeps only the four modifier bits and labels the key
 * from the fixed table or from its upper-cased characters. sameKeys and collision compare recorded
 * shortcuts on the key code and those four bits alone.
 */
#include "app/controllers/ShortcutRecording.h"

#include "platform/system/HotKeyService.h"
#include "platform/system/VirtualKeyCodes.h"

#include <QString>
#include <Qt>

#include <array>
#include <utility>

namespace kavelo::app::ShortcutRecording {

namespace {

using namespace platform::HotKeyModifier;

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 21> labels { {
    { 36, "↩" },
    { 48, "⇥" },
    { 49, "Space" },
    { 51, "⌫" },
    { 53, "⎋" },
    { 123, "←" },
    { 124, "→" },
    { 126, "↑" },
    { 125, "↓" },
    { 122, "F1" },
    { 120, "F2" },
    { 99, "F3" },
    { 118, "F4" },
    { 96, "F5" },
    { 97, "F6" },
    { 98, "F7" },
    { 100, "F8" },
    { 101, "F9" },
    { 109, "F10" },
    { 103, "F11" },
    { 111, "F12" },
} };

} // namespace

std::optional<std::string_view> keyLabel(std::uint32_t keyCode)
{
    // A linear scan; the entries need no particular order.
    for (const auto& [code, label] : labels) {
        if (code == keyCode)
            return label;
    }
    return std::nullopt;
}

std::optional<Shortcut> fromKeyDown(const KeyDown& event)
{
    // Any other modifier bit is dropped, so key-downs that differ only in such bits make equal
    // shortcuts.
    const std::uint32_t mask = event.modifiers & (cmdKey | shiftKey | optionKey | controlKey);
    std::string label;
    if (const auto fixed = keyLabel(event.keyCode)) {
        label = *fixed;
    } else {
        // Without a fixed label and without characters the key has no text to store, so it cannot
        // be recorded.
        if (!event.charactersIgnoringModifiers)
            return std::nullopt;
        // Full upper-casing: "ß" becomes "SS".
        label = QString::fromStdString(*event.charactersIgnoringModifiers).toUpper().toStdString();
    }
    Shortcut shortcut { event.keyCode, mask, std::move(label) };
    if (!shortcut.isUsable())
        return std::nullopt;
    return shortcut;
}

std::optional<KeyDown> keyDownFromQt(int qtKey, std::uint32_t qtModifiers)
{
    const auto key = platform::VirtualKeyCodes::byQtKey(static_cast<std::uint32_t>(qtKey));
    if (!key)
        return std::nullopt;
    std::uint32_t mask = 0;
    // Qt's cross-platform convention, the one the X11 registrar grabs by: Control is ⌘ (cmdKey)
    // and Meta (Super) is ⌃ (controlKey).
    if (qtModifiers & Qt::ControlModifier)
        mask |= cmdKey;
    if (qtModifiers & Qt::AltModifier)
        mask |= optionKey;
    if (qtModifiers & Qt::ShiftModifier)
        mask |= shiftKey;
    if (qtModifiers & Qt::MetaModifier)
        mask |= controlKey;
    // Shift picks the shifted characters, because charactersIgnoringModifiers keeps Shift;
    // Control, Alt and Meta do not change the text.
    const std::string_view characters = (mask & shiftKey) ? key->shiftedCharacters : key->characters;
    KeyDown event { key->keyCode, mask, std::nullopt };
    // An empty string leaves the characters absent, so fromKeyDown then rejects a key that has no
    // fixed label.
    if (!characters.empty())
        event.charactersIgnoringModifiers = std::string(characters);
    return event;
}

std::string_view actionTitle(HotKeyAction action)
{
    switch (action) {
    case HotKeyAction::save:
        return "Save current desktop";
    case HotKeyAction::switcher:
        return "Open switcher";
    }
    // Reached only for a value outside the two actions, which gets an empty title.
    return {};
}

bool sameKeys(const Shortcut& a, const Shortcut& b)
{
    const std::uint32_t bits = cmdKey | shiftKey | optionKey | controlKey;
    return a.keyCode == b.keyCode && (a.modifiers & bits) == (b.modifiers & bits);
}

std::optional<std::string> collision(const Shortcut& recorded, HotKeyAction other, const Shortcut& otherShortcut)
{
    if (!sameKeys(recorded, otherShortcut))
        return std::nullopt;
    // An action outside the two listed gives the bare prefix, since its title is empty.
    return "Already used for " + std::string(actionTitle(other));
}

} // namespace kavelo::app::ShortcutRecording
