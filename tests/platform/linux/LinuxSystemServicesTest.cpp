#include "platform/linux/LinuxSystemServices.h"
#include "platform/linux/PortalAppearance.h"

#include <QtGlobal>

#include <gtest/gtest.h>

using namespace kavelo::platform;

namespace {

// What the program creates at start: every facility comes up without a display, a feed or logind.
TEST(LinuxSystemServices, StartWithoutADisplayAFeedOrLogind)
{
    qunsetenv("KAVELO_UPDATE_FEED");
    linuxos::LinuxSystemServices system;
    SystemServices services = system.services();
    EXPECT_EQ(services.hotKeys.registerHotKey(1, HotKeyModifier::cmdKey, { 1, 1 }).status, eventHotKeyInvalidErr);
    services.updater.start();
    EXPECT_FALSE(services.updater.canCheck());
    EXPECT_LT(services.random.index(3), 3u);
    EXPECT_EQ(services.random.index(0), 0u);
    EXPECT_FALSE(system.appearance().reduceMotion());
}

} // namespace
