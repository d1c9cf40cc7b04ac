/*
 * Tests the X11 global hot key service against a live X server: each test registers combinations,
 * presses keys through xdotool, and checks which ids the installed handler recorded. The fixture
 * installs one handler that appends each fired id to a list. expectPresses waits for that list,
 * compares it and clears it, so each check sees only the presses since the one before. Second X
 * clients grab the same keys to show whether the service still holds its grabs or has given them
 * back.
 */
#include "platform/linux/X11HotKeyService.h"

#include "support/QtWait.h"
#include "support/X11OtherClient.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRasterWindow>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <vector>

using namespace kavelo::platform;
using kavelo::test::waitUntil;

namespace {

constexpr std::uint32_t signature = 0x4B564C4F; // 'KVLO'
constexpr std::uint32_t keyS = 1;
constexpr std::uint32_t keyR = 15;
constexpr std::uint32_t commandOptionControl = 0x1900;

using kavelo::test::X11OtherClient;

constexpr std::uint16_t controlAltSuper = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

class X11HotKeyServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The checks need an X server that the service and xdotool share; under another Qt
        // platform every press check would fail.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run inside x11-session --x11";
        ASSERT_TRUE(service.hasDisplay());
        handler = service.installHandler([this](HotKeyID id) { pressed.push_back(id.id); });
    }

    // A key press from the keyboard (XTest, through xdotool).
    static void key(const QString& keys)
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        ASSERT_FALSE(xdotool.isEmpty()) << "xdotool is missing (scripts/setup installs it)";
        QProcess process;
        process.start(xdotool, { QStringLiteral("key"), keys });
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }

    void expectPresses(std::vector<std::uint32_t> expected)
    {
        // Waits for at least as many presses as expected, which passes at once when none are
        // expected. It then runs events 200 ms more, so a duplicate or stray press also shows in
        // the comparison.
        EXPECT_TRUE(waitUntil([&] { return pressed.size() >= expected.size(); }));
        kavelo::test::runEventLoopFor(std::chrono::milliseconds(200)); // and nothing more
        EXPECT_EQ(pressed, expected);
        pressed.clear();
    }

    linuxos::X11HotKeyService service;
    HotKeyHandlerRef handler = 0;
    std::vector<std::uint32_t> pressed;
};

TEST_F(X11HotKeyServiceTest, AGrabbedCombinationFiresOncePerPressWhateverTheLocks)
{
    // keyS, keyR and commandOptionControl must reach the service as the S key, the R key and
    // Ctrl+Alt+Super, as the keys pressed below show.
    const auto save = service.registerHotKey(keyS, commandOptionControl, { signature, 1 });
    ASSERT_EQ(save.status, hotKeyNoErr);
    ASSERT_TRUE(save.ref.has_value());
    const auto switcher
        = service.registerHotKey(keyR, HotKeyModifier::cmdKey | HotKeyModifier::shiftKey, { signature, 2 });
    ASSERT_EQ(switcher.status, hotKeyNoErr);

    key(QStringLiteral("ctrl+alt+super+s"));
    expectPresses({ 1 });
    key(QStringLiteral("ctrl+shift+r"));
    expectPresses({ 2 });

    // Each lock is toggled twice. The presses run with Caps Lock on, then Caps and Num Lock on,
    // then Num Lock alone, and the last Num_Lock leaves both off for later tests.
    key(QStringLiteral("Caps_Lock"));
    key(QStringLiteral("ctrl+alt+super+s"));
    expectPresses({ 1 });
    key(QStringLiteral("Num_Lock"));
    key(QStringLiteral("ctrl+shift+r"));
    expectPresses({ 2 });
    key(QStringLiteral("Caps_Lock"));
    key(QStringLiteral("ctrl+alt+super+s"));
    expectPresses({ 1 });
    key(QStringLiteral("Num_Lock"));

    // Other modifiers are another combination.
    key(QStringLiteral("ctrl+alt+s"));
    key(QStringLiteral("ctrl+r"));
    expectPresses({});
}

TEST_F(X11HotKeyServiceTest, UnregisteringReleasesTheKeysAndRemovedHandlersHearNothing)
{
    const auto save = service.registerHotKey(keyS, commandOptionControl, { signature, 1 });
    ASSERT_EQ(save.status, hotKeyNoErr);
    service.unregisterHotKey(*save.ref);
    // Unregistering the same ref twice changes nothing more, and the key no longer fires.
    service.unregisterHotKey(*save.ref); // unknown now: nothing
    key(QStringLiteral("ctrl+alt+super+s"));
    expectPresses({});
    X11OtherClient other;
    // Another client can grab both the plain and the Caps Lock variant only if the service
    // released every variant it held.
    EXPECT_TRUE(other.grab('s', controlAltSuper));
    EXPECT_TRUE(other.grab('s', controlAltSuper | XCB_MOD_MASK_LOCK));

    const auto again = service.registerHotKey(keyR, commandOptionControl, { signature, 2 });
    ASSERT_EQ(again.status, hotKeyNoErr);
    // With the handler removed, a combination that was registered and grabbed reaches no one.
    service.removeHandler(handler);
    key(QStringLiteral("ctrl+alt+super+r"));
    expectPresses({});
}

TEST_F(X11HotKeyServiceTest, ACombinationAnotherClientHoldsExistsAndLeavesNothingGrabbed)
{
    X11OtherClient holder;
    // Only the Caps Lock variant is taken: the plain one is granted first and must be given back.
    ASSERT_TRUE(holder.grab('s', controlAltSuper | XCB_MOD_MASK_LOCK));
    const auto save = service.registerHotKey(keyS, commandOptionControl, { signature, 1 });
    // A single variant held elsewhere fails the whole registration, and no ref is returned.
    EXPECT_EQ(save.status, eventHotKeyExistsErr);
    EXPECT_EQ(save.ref, std::nullopt);

    X11OtherClient third;
    // This grab of the plain variant succeeds only if the service gave back the grab it was
    // granted before the failure.
    EXPECT_TRUE(third.grab('s', controlAltSuper));

    // The other action still registers and fires.
    const auto switcher = service.registerHotKey(keyR, commandOptionControl, { signature, 2 });
    ASSERT_EQ(switcher.status, hotKeyNoErr);
    key(QStringLiteral("ctrl+alt+super+r"));
    expectPresses({ 2 });
}

TEST_F(X11HotKeyServiceTest, TheSameCombinationTwiceExistsAndAKeyWithoutACodeIsInvalid)
{
    ASSERT_EQ(service.registerHotKey(keyS, commandOptionControl, { signature, 1 }).status, hotKeyNoErr);
    EXPECT_EQ(service.registerHotKey(keyS, commandOptionControl, { signature, 2 }).status, eventHotKeyExistsErr);
    // A key number with no key code is rejected, and the earlier registration still fires exactly
    // once.
    EXPECT_EQ(service.registerHotKey(0xFFFF, commandOptionControl, { signature, 3 }).status, eventHotKeyInvalidErr);
    key(QStringLiteral("ctrl+alt+super+s"));
    expectPresses({ 1 });
}

TEST_F(X11HotKeyServiceTest, ACombinationFiresAgainWhileAWindowOfTheProgramHasTheFocus)
{
    // The grab reports events to the program's own windows as usual, so a window of the program
    // that holds the focus (one the combination just opened, say) gets the key's release.
    const auto save = service.registerHotKey(keyS, commandOptionControl, { signature, 1 });
    ASSERT_EQ(save.status, hotKeyNoErr);
    QRasterWindow window;
    window.resize(200, 100);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window.isActive(); }));

    key(QStringLiteral("ctrl+alt+super+s"));
    expectPresses({ 1 });
    // The second press checks that the release going to the focused window does not stop the
    // combination from firing again.
    key(QStringLiteral("ctrl+alt+super+s"));
    expectPresses({ 1 });
}

} // namespace
