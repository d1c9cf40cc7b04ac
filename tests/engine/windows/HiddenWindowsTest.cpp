/*
 * Tests Accessibility::hiddenWindows, which filters the simulated window list down to candidates
 * for one process, and FullscreenCaptureMerge::apply, which appends such candidates to existing
 * window snapshots. The fixture puts each window of the process on the second desktop of a
 * two-desktop display, beside a second application. Candidates come back front to back, each
 * carrying its number, frame and full-screen flag. The merge gives each candidate a display, an
 * optional desktop from the lookup and a frame relative to that display.
 */
#include "engine/windows/Accessibility.h"
#include "engine/windows/FullscreenCaptureMerge.h"

#include "platform/SimFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kavelo;
using platform::CFValue;

namespace {

class HiddenWindowsTest : public kavelo::testing::SimTest {
protected:
    void SetUp() override
    {
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
        pid = desk.addApplication({ .name = "Notes" }).pid;
        otherPid = desk.addApplication({ .name = "Other" }).pid;
    }

    // Adds a window owned by pid on desktop (0, 1) and returns its number; a window added later
    // comes earlier in the front-to-back results.
    std::uint32_t add(Rect frame, std::int32_t layer = 0, bool fullscreen = false)
    {
        return desk
            .addWindow(
                { .pid = pid, .frame = frame, .fullscreen = fullscreen, .space = desk.desktop(0, 1), .layer = layer })
            .number;
    }

    std::int32_t pid = 0;
    std::int32_t otherPid = 0;
};

// Reduces candidates to their numbers so order can be compared in one check.
std::vector<std::uint32_t> numbers(const std::vector<HiddenWindowCandidate>& candidates)
{
    std::vector<std::uint32_t> out;
    for (const auto& c : candidates)
        out.push_back(c.windowID);
    return out;
}

} // namespace

// Expected order is full, tiny, standard, the reverse of creation. Left out are the panel on layer
// 3, the 1-pixel-wide window, the excluded window, the one with attributes and tags changed, and
// the other process's window; the 2 by 2 window stays. The full-screen window, added with an empty
// frame, reports the display frame. One window list query serves the whole call.
TEST_F(HiddenWindowsTest, KeepsStandardNormalLayerWindowsOfTheProcess)
{
    const auto standard = add({ 10, 20, 800, 600 });
    const auto panel = add({ 10, 20, 300, 300 }, 3);
    const auto thin = add({ 10, 20, 1, 500 });
    const auto tiny = add({ 10, 20, 2, 2 });
    const auto excluded = add({ 10, 20, 800, 600 });
    const auto nonStandard = add({ 10, 20, 800, 600 });
    desk.window(nonStandard)->attributes = 0;
    desk.window(nonStandard)->tags = 0x1;
    const auto full = add({}, 0, true);
    desk.addWindow({ .pid = otherPid, .frame = { 0, 0, 800, 600 } });

    const auto candidates = Accessibility::hiddenWindows(pid, { excluded });
    EXPECT_EQ(numbers(candidates), (std::vector<std::uint32_t> { full, tiny, standard })); // front to back
    EXPECT_EQ(candidates[0], (HiddenWindowCandidate { full, Rect(0, 0, 1440, 900), true }));
    EXPECT_EQ(candidates[2], (HiddenWindowCandidate { standard, Rect(10, 20, 800, 600), false }));
    (void)panel;
    (void)thin;
    EXPECT_EQ(desk.counters().windowListQueries, 1);
}

TEST_F(HiddenWindowsTest, MalformedEntriesAreSkipped)
{
    struct Case {
        const char* key;
        std::optional<CFValue> value; // none removes the key
        bool kept;
        // Frame expected when the entry is kept; only the case without X differs, where X reads as
        // 0.
        Rect frame = Rect(10, 20, 800, 600);
    };
    const CFValue bounds = CFValue::dictionary({ { "X", 10 }, { "Y", 20 }, { "Width", 800 }, { "Height", 600 } });
    auto withoutX = bounds;
    withoutX.remove("X");
    auto textWidth = bounds;
    textWidth.set("Width", "800");
    auto infiniteHeight = bounds;
    infiniteHeight.set("Height", std::numeric_limits<double>::infinity());
    // A layer given as the double 0.0 is still accepted. A textual PID, a negative number, bounds
    // that are not a dictionary, a textual width or an infinite height each drop the entry.
    const Case cases[] = {
        { "kCGWindowOwnerPID", std::nullopt, false },
        { "kCGWindowOwnerPID", CFValue("501"), false },
        { "kCGWindowLayer", std::nullopt, false },
        { "kCGWindowLayer", CFValue(0.0), true },
        { "kCGWindowNumber", std::nullopt, false },
        { "kCGWindowNumber", CFValue(-1), false },
        { "kCGWindowBounds", std::nullopt, false },
        { "kCGWindowBounds", CFValue(3), false },
        { "kCGWindowBounds", withoutX, true, Rect(0, 20, 800, 600) },
        { "kCGWindowBounds", textWidth, false },
        { "kCGWindowBounds", infiniteHeight, false },
    };
    for (const auto& c : cases) {
        // Each case adds its own window and closes it at the end, so no override leaks into the
        // next case.
        const auto number = add({ 10, 20, 800, 600 });
        desk.overrideWindowListEntry(number, c.key, c.value);
        const auto candidates = Accessibility::hiddenWindows(pid, {});
        // The newest window is frontmost, so a kept entry leads the list.
        const bool kept = !candidates.empty() && candidates.front().windowID == number;
        EXPECT_EQ(kept, c.kept) << c.key;
        if (kept) {
            EXPECT_EQ(candidates.front().frame, c.frame) << c.key;
        }
        desk.closeWindow(number);
    }
}

TEST_F(HiddenWindowsTest, WindowNumberBeyondThirtyTwoBitsDoesNotAliasAnother)
{
    const auto real = add({ 10, 20, 800, 600 });
    const auto fake = add({ 10, 20, 800, 600 });
    // The overridden number is real plus 2^32; cut to 32 bits it would equal real, yet the real
    // window must appear exactly once.
    desk.overrideWindowListEntry(fake, "kCGWindowNumber", CFValue((std::uint64_t { 1 } << 32) + real));
    EXPECT_EQ(numbers(Accessibility::hiddenWindows(pid, {})), std::vector<std::uint32_t> { real });
}

TEST_F(HiddenWindowsTest, UnavailableListGivesNothing)
{
    add({ 10, 20, 800, 600 });
    desk.setWindowListAvailable(false);
    EXPECT_TRUE(Accessibility::hiddenWindows(pid, {}).empty());
}

TEST(FullscreenCaptureMerge, AppendsSnapshotsAfterTheGivenWindows)
{
    const DisplaySnapshot main("MAIN", Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 805), 2, true);
    const DisplaySnapshot side("SIDE", Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1080), 1, false);
    const DesktopSnapshot desktop("SIDE", 2, "U");
    // Records every lookup, so the test can check which candidates were asked about and with which
    // display.
    std::vector<std::pair<std::uint32_t, std::optional<std::string>>> asked;
    const auto lookup
        = [&](std::uint32_t window, const std::optional<std::string>& display) -> std::optional<DesktopSnapshot> {
        asked.emplace_back(window, display);
        // A desktop comes back only when a display was found.
        return display ? std::optional(desktop) : std::nullopt;
    };
    std::vector<WindowSnapshot> given(3);
    for (std::size_t i = 0; i < given.size(); ++i)
        given[i].index = std::int64_t(i);

    // With no candidates, the given snapshots come back unchanged.
    EXPECT_EQ(FullscreenCaptureMerge::apply(given, {}, { main, side }, lookup), given);

    const std::vector<HiddenWindowCandidate> hidden {
        { 7, Rect(1440, 0, 1920, 1080), true },
        { 8, Rect(1680, 135, 960, 540), false },
        { 9, Rect(5000, 5000, 300, 200), false },
        { 10, Rect(5000, 5000, 0, 200), false },
    };
    // Four candidates follow the three given snapshots and take indexes 3 to 6.
    const auto merged = FullscreenCaptureMerge::apply(given, hidden, { main, side }, lookup);
    ASSERT_EQ(merged.size(), 7u);
    EXPECT_EQ(std::vector<WindowSnapshot>(merged.begin(), merged.begin() + 3), given);

    const WindowSnapshot full(std::nullopt, "AXStandardWindow", std::nullopt, Rect(1440, 0, 1920, 1080), "SIDE",
        std::nullopt, Rect(0, 0, 1, 1), false, true, true, 3);
    EXPECT_EQ(merged[3], full);
    // Normalized against SIDE (1440, 0, 1920, 1080): x = (1680 - 1440) / 1920 = 0.125, y = 135 /
    // 1080 = 0.125, width 960 / 1920 = 0.5, height 540 / 1080 = 0.5.
    const WindowSnapshot onSide(std::nullopt, "AXStandardWindow", std::nullopt, Rect(1680, 135, 960, 540), "SIDE",
        desktop, Rect(0.125, 0.125, 0.5, 0.5), false, false, true, 4);
    EXPECT_EQ(merged[4], onSide);
    // A candidate off every display gets no display, no desktop and the unit frame.
    EXPECT_EQ(merged[5].displayID, std::nullopt);
    EXPECT_EQ(merged[5].desktop, std::nullopt);
    EXPECT_EQ(merged[5].normalizedFrame, Rect(0, 0, 1, 1));
    // Zero width gives an all-zero normalized frame, and the index still continues at 6.
    EXPECT_EQ(merged[6].normalizedFrame, Rect(0, 0, 0, 0));
    EXPECT_EQ(merged[6].index, 6);

    // The full-screen candidate was never asked about.
    const std::vector<std::pair<std::uint32_t, std::optional<std::string>>> expected { { 8, "SIDE" },
        { 9, std::nullopt }, { 10, std::nullopt } };
    EXPECT_EQ(asked, expected);
}
