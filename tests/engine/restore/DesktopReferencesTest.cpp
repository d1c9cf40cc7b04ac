/*
 * Checks how Restore::desktopReferences merges the snapshot's recorded desktops with those its
 * windows name, giving one entry per display and index. It keeps the first uuid found, with
 * recorded entries ahead of windows, and sorts by display in byte order and then by index as a
 * number. Windows without a desktop add nothing. It also checks that desktopNumber turns a
 * zero-based index into one-based text without overflowing at either end of the 64-bit range.
 */
#include "engine/restore/DesktopReferences.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kavelo;

namespace {

WindowSnapshot windowOn(std::optional<DesktopSnapshot> desktop)
{
    return WindowSnapshot("W", "AXStandardWindow", std::nullopt, Rect(0, 0, 100, 100), "D1", std::move(desktop),
        Rect(0, 0, 0.1, 0.1), false, false, std::nullopt, 0);
}

// Each inner list becomes one application, named App0, App1 and so on, with one window per listed
// desktop.
WorkspaceSnapshot snapshot(std::optional<std::vector<DesktopSnapshot>> desktops,
    std::vector<std::vector<std::optional<DesktopSnapshot>>> windowDesktopsPerApplication)
{
    WorkspaceSnapshot result;
    result.desktops = std::move(desktops);
    int n = 0;
    for (auto& windowDesktops : windowDesktopsPerApplication) {
        std::vector<WindowSnapshot> windows;
        for (auto& desktop : windowDesktops)
            windows.push_back(windowOn(std::move(desktop)));
        const auto name = "App" + std::to_string(n++);
        result.applications.emplace_back("com.example." + name, name, std::nullopt, std::move(windows), std::nullopt);
    }
    return result;
}

} // namespace

TEST(DesktopReferences, NothingReferencedGivesNothing)
{
    EXPECT_TRUE(Restore::desktopReferences(snapshot(std::nullopt, { { std::nullopt } })).empty());
    EXPECT_TRUE(Restore::desktopReferences(snapshot(std::vector<DesktopSnapshot> {}, {})).empty());
}

TEST(DesktopReferences, OnePerKeyWithTheFirstUuid)
{
    // Recorded without uuid, named by a window with one: returned once, with the uuid.
    auto result = Restore::desktopReferences(
        snapshot(std::vector { DesktopSnapshot("D1", 0, std::nullopt) }, { { DesktopSnapshot("D1", 0, "U-window") } }));
    // The recorded entry has no uuid, so the window's uuid fills it in.
    EXPECT_EQ(result, (std::vector { DesktopSnapshot("D1", 0, "U-window") }));

    // Two uuids for one key: the first candidate with one wins, whatever follows.
    result = Restore::desktopReferences(snapshot(std::vector { DesktopSnapshot("D1", 1, "U-recorded") },
        { { DesktopSnapshot("D1", 1, "U-first-window"), DesktopSnapshot("D1", 1, std::nullopt) },
            { DesktopSnapshot("D1", 1, "U-second-app") } }));
    // The recorded uuid is the first candidate, so both window uuids are ignored.
    EXPECT_EQ(result, (std::vector { DesktopSnapshot("D1", 1, "U-recorded") }));

    result = Restore::desktopReferences(snapshot(std::nullopt,
        { { DesktopSnapshot("D1", 1, std::nullopt), DesktopSnapshot("D1", 1, "U-a") },
            { DesktopSnapshot("D1", 1, "U-b") } }));
    // With nothing recorded, the first window's entry without a uuid is passed over and U-a, the
    // first with one, is kept.
    EXPECT_EQ(result, (std::vector { DesktopSnapshot("D1", 1, "U-a") }));
}

TEST(DesktopReferences, WindowDesktopsJoinTheRecordedOnesInDisplayThenIndexOrder)
{
    const auto result = Restore::desktopReferences(
        snapshot(std::vector { DesktopSnapshot("b-display", 10, "U1"), DesktopSnapshot("b-display", 2, "U2") },
            { { DesktopSnapshot("gone-display", 0, std::nullopt), std::nullopt },
                { DesktopSnapshot("B-display", 5, "U3"), DesktopSnapshot("b-display", 3, std::nullopt) } }));
    // The display used only by a window is still returned, and the window with no desktop adds
    // nothing.
    EXPECT_EQ(result,
        (std::vector {
            DesktopSnapshot("B-display", 5, "U3"), // plain byte order: upper case first
            DesktopSnapshot("b-display", 2, "U2"),
            DesktopSnapshot("b-display", 3, std::nullopt),
            DesktopSnapshot("b-display", 10, "U1"), // numeric, not text, order of the index
            DesktopSnapshot("gone-display", 0, std::nullopt),
        }));
}

TEST(DesktopReferences, DesktopNumberCannotOverflow)
{
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(Restore::desktopNumber(0), "1");
    EXPECT_EQ(Restore::desktopNumber(2), "3");
    // The maximum plus one is written out in full, beyond what an int64 holds. -1 becomes "0" and
    // the minimum becomes its value plus one.
    EXPECT_EQ(Restore::desktopNumber(max), "9223372036854775808");
    EXPECT_EQ(Restore::desktopNumber(-1), "0");
    EXPECT_EQ(Restore::desktopNumber(min), "-9223372036854775807");
}
