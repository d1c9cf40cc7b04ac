#include "platform/linux/X11HotKeyService.h"
#include "platform/linux/X11WindowSystem.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace kavelo::platform;

namespace {

// Under the offscreen platform Qt's X11 interface may exist with no connection behind it.
TEST(HotKeysWithoutDisplay, EveryRegistrationIsInvalidAndNothingBreaks)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    linuxos::X11HotKeyService service;
    EXPECT_FALSE(service.hasDisplay());
    const HotKeyHandlerRef handler = service.installHandler([](HotKeyID) {});
    for (const auto& [keyCode, modifiers] : { std::pair { 1u, 0x1900u }, std::pair { 15u, 0x0100u } }) {
        const HotKeyRegistration registration = service.registerHotKey(keyCode, modifiers, { 0x4B564C4F, 1 });
        EXPECT_EQ(registration.status, eventHotKeyInvalidErr);
        EXPECT_EQ(registration.ref, std::nullopt);
    }
    service.unregisterHotKey(1);
    service.removeHandler(handler);
    service.removeHandler(handler);
}

} // namespace

namespace {

// The window system without a display: nothing is sent, and every question is answered no.
TEST(WindowSystemWithoutDisplay, DoesNothingAndAnswersNo)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    linuxos::X11WindowSystem windows;
    windows.beep();
    windows.putOnEveryDesktop(42, false);
    windows.putOnEveryDesktop(42, true);
    EXPECT_FALSE(windows.isOnEveryDesktop(42));
    EXPECT_FALSE(windows.hasState(42, "STICKY"));
    EXPECT_FALSE(windows.compositing());
}

} // namespace
