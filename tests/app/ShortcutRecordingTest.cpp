/*
 * Checks how a key press becomes a recorded shortcut. fromKeyDown turns a platform KeyDown (key
 * code, modifier bits, optional characters) into a Shortcut or none. keyDownFromQt first maps a Qt
 * key and modifier mask into such a KeyDown, and collision reports which other action already
 * holds the same keys. The parameterized suites run one table row per case, each test named after
 * the row's name field. The remaining tests pin the label table's size, check that labels equal
 * Qt's native text for the same combination, and check that the virtual key table carries Qt's own
 * key values.
 */
#include "app/controllers/ShortcutRecording.h"
#include "platform/system/VirtualKeyCodes.h"

#include <QKeySequence>
#include <Qt>
#include <gtest/gtest.h>

#include <map>
#include <string_view>

namespace kavelo {
namespace {

using app::KeyDown;
using app::Shortcut;
namespace Recording = app::ShortcutRecording;

// One row: the event fed in, the shortcut expected (none when the press should not record), and
// the label expected. The label defaults to empty and is only checked when a shortcut is made.
struct KeyDownCase {
    const char* name;
    KeyDown event;
    std::optional<Shortcut> expected;
    std::string label = {};
};

class ShortcutFromKeyDown : public ::testing::TestWithParam<KeyDownCase> { };

TEST_P(ShortcutFromKeyDown, MakesTheShortcutOrNone)
{
    const auto& c = GetParam();
    const auto shortcut = Recording::fromKeyDown(c.event);
    EXPECT_EQ(shortcut, c.expected);
    // The label is compared only when a shortcut came back, so rows expecting none need no label.
    if (shortcut) {
        EXPECT_EQ(shortcut->label(), c.label);
    }
}

// The rows pin the rules. Shift alone or no modifier records nothing. The bit that 0x0500 adds
// over 0x0100 is dropped, so CapsLockIgnored gives 0x0100 and Ctrl+S. Characters are upper-cased
// fully, so ß becomes SS. Missing or empty characters make no shortcut unless the key code has a
// table label, as key 36 gets ↩ with none. Key 49 with a space character is stored as Space.
INSTANTIATE_TEST_SUITE_P(Cases, ShortcutFromKeyDown,
    ::testing::Values(KeyDownCase { "ShiftAlone", { 1, 0x0200, "S" }, std::nullopt },
        KeyDownCase { "NoModifier", { 1, 0, "s" }, std::nullopt },
        KeyDownCase { "ShiftCommandFive", { 23, 0x0300, "%" }, Shortcut { 23, 0x0300, "%" }, "Ctrl+Shift+%" },
        KeyDownCase { "CommandSpace", { 49, 0x0100, " " }, Shortcut { 49, 0x0100, "Space" }, "Ctrl+Space" },
        KeyDownCase { "ControlOptionF5", { 96, 0x1800, "\xEF\x9C\x88" }, Shortcut { 96, 0x1800, "F5" }, "Meta+Alt+F5" },
        KeyDownCase { "ControlOptionCommandS", { 1, 0x1900, "s" }, Shortcut { 1, 0x1900, "S" }, "Meta+Ctrl+Alt+S" },
        KeyDownCase { "CapsLockIgnored", { 1, 0x0500, "s" }, Shortcut { 1, 0x0100, "S" }, "Ctrl+S" },
        KeyDownCase { "NoCharacters", { 1, 0x0100, std::nullopt }, std::nullopt },
        KeyDownCase { "EmptyCharacters", { 1, 0x0100, "" }, std::nullopt },
        KeyDownCase {
            "TableKeyNeedsNoCharacters", { 36, 0x1000, std::nullopt }, Shortcut { 36, 0x1000, "↩" }, "Meta+Return" },
        KeyDownCase { "FullUpperCasing", { 27, 0x0800, "ß" }, Shortcut { 27, 0x0800, "SS" }, "Alt+SS" }),
    [](const auto& info) { return std::string(info.param.name); });

// reason is the message collision should return, or none when the two shortcuts do not clash.
struct CollisionCase {
    const char* name;
    Shortcut recorded;
    app::HotKeyAction other;
    Shortcut otherShortcut;
    std::optional<std::string> reason;
};

class ShortcutCollision : public ::testing::TestWithParam<CollisionCase> { };

TEST_P(ShortcutCollision, NamesTheActionThatHoldsTheKeys)
{
    const auto& c = GetParam();
    EXPECT_EQ(Recording::collision(c.recorded, c.other, c.otherShortcut), c.reason);
}

// Only key code and modifiers count. A different label case or the extra 0x0400 bit still clashes,
// while a differing Shift bit or key code means no clash.
INSTANTIATE_TEST_SUITE_P(Cases, ShortcutCollision,
    ::testing::Values(CollisionCase { "SaveShortcutForTheSwitcher", { 1, 0x1900, "S" }, app::HotKeyAction::save,
                          Shortcut::defaultFor(app::HotKeyAction::save), "Already used for Save current desktop" },
        CollisionCase { "SwitcherShortcutForSaving", { 15, 0x1900, "R" }, app::HotKeyAction::switcher,
            Shortcut::defaultFor(app::HotKeyAction::switcher), "Already used for Open switcher" },
        CollisionCase { "TheLabelDoesNotCount", { 38, 0x0300, "J" }, app::HotKeyAction::save, { 38, 0x0300, "j" },
            "Already used for Save current desktop" },
        CollisionCase { "CapsLockDoesNotCount", { 38, 0x0300, "J" }, app::HotKeyAction::save, { 38, 0x0700, "J" },
            "Already used for Save current desktop" },
        CollisionCase {
            "ShiftMakesItAnother", { 38, 0x0100, "J" }, app::HotKeyAction::save, { 38, 0x0300, "J" }, std::nullopt },
        CollisionCase {
            "AnotherKey", { 37, 0x0300, "L" }, app::HotKeyAction::switcher, { 38, 0x0300, "J" }, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShortcutRecording, TheLabelTableHasItsTwentyOneKeys)
{
    // Counts every code below 256 that keyLabel knows, so a label added or lost anywhere in that
    // range moves the count away from 21.
    int found = 0;
    for (std::uint32_t code = 0; code < 256; ++code)
        found += Recording::keyLabel(code).has_value();
    EXPECT_EQ(found, 21);
    EXPECT_EQ(Recording::keyLabel(111), "F12");
    EXPECT_EQ(Recording::keyLabel(125), "↓");
}

TEST(ShortcutRecording, QtKeyEventsBecomeTheSameShortcutsAsPlatformKeyDowns)
{
    // Goes through keyDownFromQt and then fromKeyDown, so a Qt key with no platform key yields
    // none before fromKeyDown is tried.
    const auto shortcutOf = [](int key, Qt::KeyboardModifiers modifiers) -> std::optional<Shortcut> {
        const auto event = Recording::keyDownFromQt(key, static_cast<std::uint32_t>(modifiers.toInt()));
        return event ? Recording::fromKeyDown(*event) : std::nullopt;
    };
    EXPECT_EQ(
        shortcutOf(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier), (Shortcut { 1, 0x1900, "S" }));
    // Control is ⌘ and Meta (Super) is ⌃, as the X11 registrar grabs them.
    EXPECT_EQ(shortcutOf(Qt::Key_Percent, Qt::ShiftModifier | Qt::ControlModifier), (Shortcut { 23, 0x0300, "%" }));
    // Qt's Meta alone maps to the 0x1000 bit and is enough to record K.
    EXPECT_EQ(shortcutOf(Qt::Key_K, Qt::MetaModifier), (Shortcut { 40, 0x1000, "K" }));
    EXPECT_EQ(shortcutOf(Qt::Key_F5, Qt::MetaModifier | Qt::AltModifier), (Shortcut { 96, 0x1800, "F5" }));
    // Qt reports Shift+Tab as Key_Backtab. It comes out as key 48 labelled ⇥ with the Shift bit
    // kept.
    EXPECT_EQ(shortcutOf(Qt::Key_Backtab, Qt::ShiftModifier | Qt::MetaModifier), (Shortcut { 48, 0x1200, "⇥" }));
    EXPECT_EQ(shortcutOf(Qt::Key_Slash, Qt::ControlModifier), (Shortcut { 44, 0x0100, "/" }));
    // Shift alone records nothing, matching the ShiftAlone row.
    EXPECT_EQ(shortcutOf(Qt::Key_S, Qt::ShiftModifier), std::nullopt);
    // Here keyDownFromQt itself returns none, so no KeyDown exists to record.
    EXPECT_EQ(Recording::keyDownFromQt(Qt::Key_Home, Qt::ControlModifier), std::nullopt);
}

// A recorded shortcut's label is what Qt itself calls that combination on this system.
TEST(ShortcutRecording, LabelsAreQtsNativeTextOfTheRecordedCombination)
{
    const std::pair<int, Qt::KeyboardModifiers> pressed[] {
        { Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier },
        { Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier },
        { Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier },
        { Qt::Key_Return, Qt::MetaModifier },
        { Qt::Key_Tab, Qt::ControlModifier },
        { Qt::Key_Backspace, Qt::AltModifier },
        { Qt::Key_Escape, Qt::ControlModifier },
        { Qt::Key_Space, Qt::ControlModifier },
        { Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier },
        { Qt::Key_Down, Qt::MetaModifier },
        { Qt::Key_F5, Qt::MetaModifier | Qt::AltModifier },
        { Qt::Key_Percent, Qt::ControlModifier | Qt::ShiftModifier },
        { Qt::Key_Comma, Qt::ControlModifier },
    };
    for (const auto& [key, modifiers] : pressed) {
        // Qt's NativeText rendering is the expected label, so the test follows whatever text Qt
        // gives on the system it runs on rather than fixed strings.
        const auto native = QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString(QKeySequence::NativeText);
        const auto event = Recording::keyDownFromQt(key, static_cast<std::uint32_t>(modifiers.toInt()));
        // ASSERT stops at the first combination that cannot be mapped, with its native text in the
        // message to name it.
        ASSERT_TRUE(event) << native.toStdString();
        const auto shortcut = Recording::fromKeyDown(*event);
        ASSERT_TRUE(shortcut) << native.toStdString();
        EXPECT_EQ(shortcut->label(), native.toStdString());
    }
}

TEST(ShortcutRecording, TheKeyTableHoldsQtsOwnKeyValues)
{
    // Table names differ from Qt's: Delete is Qt's Backspace, Grave is QuoteLeft and Quote is
    // Apostrophe.
    const std::map<std::string_view, int> named { { "A", Qt::Key_A }, { "Z", Qt::Key_Z }, { "0", Qt::Key_0 },
        { "Return", Qt::Key_Return }, { "Tab", Qt::Key_Tab }, { "Space", Qt::Key_Space },
        { "Delete", Qt::Key_Backspace }, { "Escape", Qt::Key_Escape }, { "LeftArrow", Qt::Key_Left },
        { "RightArrow", Qt::Key_Right }, { "UpArrow", Qt::Key_Up }, { "DownArrow", Qt::Key_Down }, { "F1", Qt::Key_F1 },
        { "F12", Qt::Key_F12 }, { "Grave", Qt::Key_QuoteLeft }, { "Quote", Qt::Key_Apostrophe },
        { "Backslash", Qt::Key_Backslash } };
    int seen = 0;
    // Only table entries whose name is in the map are checked. Counting them afterwards proves
    // each of the 17 names was found, so a renamed entry fails instead of being skipped.
    for (const auto& key : platform::VirtualKeyCodes::all()) {
        if (const auto found = named.find(key.name); found != named.end()) {
            EXPECT_EQ(key.qtKey, std::uint32_t(found->second)) << key.name;
            ++seen;
        }
    }
    EXPECT_EQ(seen, int(named.size()));
}

} // namespace
} // namespace kavelo
