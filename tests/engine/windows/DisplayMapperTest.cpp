/*
 * Tests DisplayMapper, the geometry that carries saved windows onto whichever displays are
 * attached now, and DisplayMap, which must give the same targets. targetDisplay chooses a current
 * display for a saved display identifier. bestTopologyMatch picks the candidate lying in the same
 * place relative to the primary. clamp keeps a frame inside bounds, and place combines these into
 * a Placement holding the new frame and whether the window must move. The helpers fill the fields
 * that don't matter, so each case states only identifiers, frames and normalized frames.
 */
#include "engine/windows/DisplayMapper.h"

#include "engine/windows/DisplayMap.h"

#include <gtest/gtest.h>

using namespace kavelo;
using DisplayMapper::Placement;

namespace {

// The visible frame defaults to the full frame; displays default to scale 2 and not primary.
DisplaySnapshot display(
    std::string id, Rect frame, bool primary = false, double scale = 2, std::optional<Rect> visible = std::nullopt)
{
    return DisplaySnapshot(std::move(id), frame, visible.value_or(frame), scale, primary);
}

// `normalized` is the frame as fractions of its display, which place uses when the display has
// changed.
WindowSnapshot window(std::optional<std::string> displayID, Rect frame, Rect normalized)
{
    return WindowSnapshot("W", "AXStandardWindow", std::nullopt, frame, std::move(displayID), std::nullopt, normalized,
        false, false, std::nullopt, 0);
}

// The primary laptop's visible frame leaves out the top 25 points, so frame and visible frame
// differ.
const auto laptop = display("LAPTOP", Rect(0, 0, 1440, 900), true, 2, Rect(0, 25, 1440, 875));
// The saved right-hand display, 1920x1080 at scale 1, starting at the laptop's right edge.
const auto savedRight = display("RIGHT", Rect(1440, 0, 1920, 1080), false, 1);

} // namespace

// Moves a frame inside the bounds and shrinks it only when it is too big.
TEST(DisplayMapper, Clamp)
{
    const Rect bounds(0, 25, 1440, 875);
    // 1700 + 400 exceeds 1440, so x becomes 1440 − 400 = 1040; y 100 already fits within 25..900.
    EXPECT_EQ(DisplayMapper::clamp(Rect(1700, 100, 400, 300), bounds), Rect(1040, 100, 400, 300));
    // Larger than the bounds both ways, so the result is the bounds themselves.
    EXPECT_EQ(DisplayMapper::clamp(Rect(-50, 0, 2000, 1000), bounds), Rect(0, 25, 1440, 875));
    EXPECT_EQ(DisplayMapper::clamp(Rect(10, 30, 100, 100), bounds), Rect(10, 30, 100, 100));
}

TEST(DisplayMapper, TargetDisplay)
{
    const std::vector<DisplaySnapshot> saved { laptop, savedRight };
    const auto other = display("OTHER", Rect(-1920, 0, 1920, 1080), false, 1);
    const auto bigger = display("BIG", Rect(1440, 0, 2560, 1440), false, 1);
    const auto currentLaptop = display("LAPTOP", Rect(0, 0, 1440, 900), true);
    struct Case {
        std::optional<std::string> id;
        std::vector<DisplaySnapshot> current;
        std::optional<std::string> expected;
    };
    // Rows give the saved identifier, the current displays and the expected target; BIG matches
    // neither identifier nor size, so the primary is taken.
    const Case cases[] = {
        { "RIGHT", {}, std::nullopt }, { "RIGHT", { currentLaptop, savedRight }, "RIGHT" },
        { std::nullopt, { savedRight, currentLaptop }, "LAPTOP" }, // the one marked primary
        { "UNKNOWN", { savedRight, currentLaptop }, "LAPTOP" },
        { "RIGHT", { currentLaptop, other }, "OTHER" }, // the one display of the same size and scale
        { "RIGHT", { currentLaptop, bigger }, "LAPTOP" },
        { "RIGHT", { display("A", Rect(0, 0, 10, 10)), bigger }, "A" }, // no primary marked: the first
    };
    for (const auto& c : cases) {
        const auto found = DisplayMapper::targetDisplay(c.id, saved, c.current);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.expected) << c.id.value_or("-");
        // The map works each saved display's target out once, to the same answer.
        EXPECT_EQ(DisplayMap(saved, c.current).target(c.id), found) << c.id.value_or("-");
    }
    // An identifier that names no saved display goes to the fallback even when a current display has it.
    EXPECT_EQ(DisplayMapper::targetDisplay("RIGHT", { laptop }, { currentLaptop, savedRight })->id, "LAPTOP");
    // The map follows the same rule as the function for an identifier missing from the saved list.
    EXPECT_EQ(DisplayMap({ laptop }, { currentLaptop, savedRight }).target("RIGHT")->id, "LAPTOP");
    // Two saved displays under one identifier: the first stands for it.
    const auto sameIDOtherSize = display("RIGHT", Rect(1440, 0, 2560, 1440), false, 1);
    // Built from the same duplicated list, the map and the function must pick the same saved
    // display for "RIGHT".
    EXPECT_EQ(DisplayMap({ laptop, savedRight, sameIDOtherSize }, { currentLaptop, other, bigger }).target("RIGHT"),
        DisplayMapper::targetDisplay(
            "RIGHT", { laptop, savedRight, sameIDOtherSize }, { currentLaptop, other, bigger }));
}

TEST(DisplayMapper, BestTopologyMatchPrefersTheSameRelativePlace)
{
    const std::vector<DisplaySnapshot> saved { laptop, savedRight };
    const auto left = display("L2", Rect(-1920, 0, 1920, 1080), false, 1);
    const auto right = display("R2", Rect(1440, 0, 1920, 1080), false, 1);
    const auto currentLaptop = display("LAPTOP", Rect(0, 0, 1440, 900), true);
    // R2 lies where RIGHT lay, to the primary's right, so it wins in either candidate order.
    EXPECT_EQ(DisplayMapper::bestTopologyMatch(savedRight, saved, { currentLaptop, left, right })->id, "R2");
    EXPECT_EQ(DisplayMapper::bestTopologyMatch(savedRight, saved, { currentLaptop, right, left })->id, "R2");
    // Equal distances keep the earlier candidate.
    const auto above = display("UP", Rect(-240, -1080, 1920, 1080), false, 1);
    const auto below = display("DOWN", Rect(-240, 900, 1920, 1080), false, 1);
    // C's centre matches the laptop's (720, 450); UP's centre is 990 above it and DOWN's 990
    // below, a tie.
    const auto centred = display("C", Rect(-240, -90, 1920, 1080), false, 1);
    EXPECT_EQ(
        DisplayMapper::bestTopologyMatch(centred, { laptop, centred }, { currentLaptop, above, below })->id, "UP");
    // No primary in either list: the first candidate.
    EXPECT_EQ(DisplayMapper::bestTopologyMatch(savedRight, { savedRight }, { currentLaptop, left, right })->id, "L2");
    // A primary without area divides by one point.
    const auto dot = display("DOT", Rect(0, 0, 0, 0), true);
    EXPECT_EQ(DisplayMapper::bestTopologyMatch(savedRight, { dot, savedRight }, { dot, left, right })->id, "R2");
    // With only the primary in the current list, no candidate is returned.
    EXPECT_FALSE(DisplayMapper::bestTopologyMatch(savedRight, saved, { currentLaptop }));
}

TEST(DisplayMapper, Place)
{
    const std::vector<DisplaySnapshot> saved { laptop, savedRight };
    const Rect half(0.25, 0.25, 0.5, 0.5);
    const auto onRight = window("RIGHT", Rect(1500, 100, 800, 600), half);
    struct Case {
        const char* name;
        WindowSnapshot window;
        std::vector<DisplaySnapshot> current;
        std::optional<Placement> expected;
    };
    const auto sameRightDockLeft = display("RIGHT", Rect(1440, 0, 1920, 1080), false, 1, Rect(1600, 0, 1760, 1080));
    const auto rightAtOtherResolution = display("RIGHT", Rect(1440, 0, 2560, 1440), false, 1);
    const auto replacement = display("NEW", Rect(-1920, 0, 1920, 1080), false, 1);
    // Dock moved: x 1500 lies left of the visible 1600, so it is clamped there and flagged. New
    // resolution: half on 2560x1440 gives 1440 + 640 = 2080, 360, 1280x720. Replacement: −1920 +
    // 480 = −1440, 270, 960x540. Gone or unnamed: the laptop's full frame gives 360, 225, 720x450.
    const Case cases[] = {
        { "no current displays", onRight, {}, std::nullopt },
        { "same display, fits", onRight, { laptop, savedRight }, Placement { Rect(1500, 100, 800, 600), false } },
        { "same display, Dock moved", onRight, { laptop, sameRightDockLeft },
            Placement { Rect(1600, 100, 800, 600), true } },
        { "same display, new resolution", onRight, { laptop, rightAtOtherResolution },
            Placement { Rect(2080, 360, 1280, 720), true } },
        { "replaced by one of the same size", onRight, { laptop, replacement },
            Placement { Rect(-1440, 270, 960, 540), true } },
        { "gone", onRight, { laptop }, Placement { Rect(360, 225, 720, 450), true } },
        { "no display identifier", window(std::nullopt, Rect(10, 40, 100, 100), half), { laptop },
            Placement { Rect(360, 225, 720, 450), true } },
        // An all-zero normalized frame is recomputed from the saved frame in the saved display.
        { "zero normalized, saved display gone", window("RIGHT", Rect(1440 + 480, 270, 960, 540), Rect(0, 0, 0, 0)),
            { laptop }, Placement { Rect(360, 225, 720, 450), true } },
        { "zero normalized, unknown display", window("GONE", Rect(360, 225, 720, 450), Rect(0, 0, 0, 0)), { laptop },
            Placement { Rect(360, 225, 720, 450), true } },
    };
    // The zero-normalized row on RIGHT recovers 480/1920 = 0.25, 270/1080 = 0.25 and half sizes,
    // hence the same result as `half` on the laptop.
    for (const auto& c : cases)
        EXPECT_EQ(DisplayMapper::place(c.window, saved, c.current), c.expected) << c.name;

    // A changed display frame is always adjusted, even when the numbers come out the same.
    const auto moved = display("LAPTOP", Rect(0, 0, 1440, 900.5), true);
    const auto w = window("LAPTOP", Rect(0, 0, 1440, 900.5), Rect(0, 0, 1, 1));
    // The 900.5 height makes the frame differ from the saved laptop's 900 while the window's
    // numbers stay the same.
    EXPECT_EQ(DisplayMapper::place(w, saved, { moved }), (Placement { Rect(0, 0, 1440, 900.5), true }));
}
