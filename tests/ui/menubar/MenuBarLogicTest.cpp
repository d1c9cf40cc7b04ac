// The menu-bar window's decisions, as tables.
#include "ui/menubar/MenuBarLogic.h"

#include <gtest/gtest.h>

#include <utility>

namespace kavelo::testing {
namespace {

TEST(MenuBarLogic, CountShelfEntriesAndUpdateRow)
{
    // The count uses the same word for one as for many.
    EXPECT_EQ(ui::MenuBarLogic::savedCount(0), "0 saved");
    EXPECT_EQ(ui::MenuBarLogic::savedCount(1), "1 saved");
    EXPECT_EQ(ui::MenuBarLogic::savedCount(12), "12 saved");
    // The shelf is 62 for one entry and 50 more for each further one, up to 312 at six entries and
    // beyond.
    const std::pair<int, double> heights[] = { { 1, 62 }, { 2, 112 }, { 5, 262 }, { 6, 312 }, { 7, 312 }, { 40, 312 } };
    for (const auto& [n, height] : heights)
        EXPECT_EQ(ui::MenuBarLogic::shelfHeight(n), height) << n;
    // Restore needs both flags.
    EXPECT_TRUE(ui::MenuBarLogic::restoreEnabled(true, true));
    EXPECT_FALSE(ui::MenuBarLogic::restoreEnabled(false, true));
    EXPECT_FALSE(ui::MenuBarLogic::restoreEnabled(true, false));
    // The first flag wins over the second; with neither set the row is empty.
    EXPECT_EQ(ui::MenuBarLogic::updateRow(true, true), "ready");
    EXPECT_EQ(ui::MenuBarLogic::updateRow(false, true), "available");
    EXPECT_EQ(ui::MenuBarLogic::updateRow(false, false), "");
    // The keycap shows only when the second flag is set and the third is not.
    EXPECT_EQ(ui::MenuBarLogic::globalKeycap("Ctrl+Alt+R", true, false), "Ctrl+Alt+R");
    EXPECT_EQ(ui::MenuBarLogic::globalKeycap("Ctrl+Alt+R", false, false), "");
    EXPECT_EQ(ui::MenuBarLogic::globalKeycap("Ctrl+Alt+R", true, true), "");
}

} // namespace
} // namespace kavelo::testing
