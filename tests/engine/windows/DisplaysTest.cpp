/*
 * Tests Displays, which turns the platform's screens into DisplaySnapshots and offers rectangle
 * helpers built on them. current() gives one snapshot per screen with frame, visible frame, scale
 * and primary flag. identifier() names a screen by its uuid when its screen number can be read,
 * and by sizeIdentifier otherwise. normalize and denormalize convert between points and fractions
 * of a display, and display() picks the display holding a window.
 */
#include "engine/windows/Displays.h"

#include "platform/SimFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kavelo;
using platform::CFValue;

namespace {

// An empty fixture: SimTest supplies the `desk` simulation, which starts with no screens.
class DisplaysTest : public kavelo::testing::SimTest { };

} // namespace

TEST_F(DisplaysTest, NoScreensGiveNoDisplays)
{
    EXPECT_TRUE(Displays::current().empty());
}

TEST_F(DisplaysTest, CurrentConvertsToTopLeftCoordinatesOfThePrimary)
{
    // The primary sits at the origin, and its visible frame is reported unchanged.
    desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .visibleFrame = Rect(0, 25, 1440, 805) });
    desk.addDisplay({ .frame = { 0, -1080, 1920, 1080 }, .scale = 1 }); // above the primary
    // It has no uuid, so its identifier falls back to its size and the default scale 2.
    desk.addDisplay({ .frame = { -1280, 100, 1280, 800 }, .withoutUUID = true }); // to its left
    const auto displays = Displays::current();
    ASSERT_EQ(displays.size(), 3u);
    EXPECT_EQ(displays[0],
        DisplaySnapshot(desk.displayAt(0)->uuid->toString(), Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 805), 2, true));
    EXPECT_EQ(displays[1].frame, Rect(0, -1080, 1920, 1080));
    EXPECT_FALSE(displays[1].isPrimary);
    EXPECT_EQ(displays[1].scale, 1);
    EXPECT_EQ(displays[2].frame, Rect(-1280, 100, 1280, 800));
    EXPECT_EQ(displays[2].id, "1280x800@2.0");
}

TEST_F(DisplaysTest, ScreenNumberIsReadByOneRule)
{
    auto& display = desk.addDisplay({ .frame = { 0, 0, 1511.5, 982 }, .scale = 1.5 });
    const std::string uuid = display.uuid->toString();
    struct Case {
        std::optional<CFValue> stored; // none: the sim's own number; null: key missing
        bool readsUuid;
    };
    // Only the display's own number, stored as an integer or an exact whole float, leads to the
    // uuid; a missing key, a string, a fraction, a negative, NaN or a value with high bits set
    // falls back to the size identifier.
    const Case cases[] = {
        { std::nullopt, true },
        { CFValue(double(display.number)), true }, // a whole float is exactly the number
        { CFValue(std::uint64_t { display.number }), true },
        { CFValue(), false },
        { CFValue("1"), false },
        { CFValue(display.number + 0.5), false },
        { CFValue(-1), false },
        { CFValue(std::uint64_t { 1 } << 32 | display.number), false }, // would alias the display when truncated
        { CFValue(std::numeric_limits<double>::quiet_NaN()), false },
    };
    for (const auto& c : cases) {
        // The same display is rewritten on each pass and read three ways, which must agree.
        desk.display(display.number)->screenNumberOverride = c.stored;
        const auto screens = desk.screens().screens();
        EXPECT_EQ(Displays::screenNumber(screens[0]).has_value(), c.readsUuid);
        // Width 1511.5 is cut to 1511, and scale 1.5 keeps its decimal.
        EXPECT_EQ(Displays::identifier(screens[0]), c.readsUuid ? uuid : "1511x982@1.5");
        EXPECT_EQ(Displays::current()[0].id, c.readsUuid ? uuid : "1511x982@1.5");
    }
}

// Width and height are truncated, not rounded (1511.9 gives 1511), and the scale shows at least
// one decimal, more when needed.
TEST(Displays, SizeIdentifier)
{
    EXPECT_EQ(Displays::sizeIdentifier(Rect(0, 0, 1440, 900), 2), "1440x900@2.0");
    EXPECT_EQ(Displays::sizeIdentifier(Rect(0, 0, 1920, 1080), 1), "1920x1080@1.0");
    EXPECT_EQ(Displays::sizeIdentifier(Rect(0, 0, 1511.9, 982.2), 1.5), "1511x982@1.5");
    EXPECT_EQ(Displays::sizeIdentifier(Rect(0, 0, 1280, 800), 1.25), "1280x800@1.25");
}

TEST(Displays, NormalizeAndDenormalize)
{
    // Offsets from the display origin are divided by its size: 720/1440 and 450/900 both give 0.5.
    const Rect n = Displays::normalize(Rect(100, 50, 720, 450), Rect(0, 0, 1440, 900));
    EXPECT_DOUBLE_EQ(n.origin.x, 100.0 / 1440);
    EXPECT_DOUBLE_EQ(n.origin.y, 50.0 / 900);
    EXPECT_EQ(n.size, (Size { 0.5, 0.5 }));
    // A display with zero width or height yields an all-zero rect instead of a division by zero.
    EXPECT_EQ(Displays::normalize(Rect(1, 2, 3, 4), Rect(0, 0, 0, 900)), Rect(0, 0, 0, 0));
    EXPECT_EQ(Displays::normalize(Rect(1, 2, 3, 4), Rect(0, 0, 1440, 0)), Rect(0, 0, 0, 0));
    EXPECT_EQ(Displays::normalize(Rect(-720, 0, 2880, 900), Rect(0, 0, 1440, 900)), Rect(-0.5, 0, 2, 1)); // not clamped
    // 1440 + 0.5 × 1920 = 2400 and 0.5 × 1080 = 540.
    EXPECT_EQ(Displays::denormalize(Rect(0.5, 0.5, 0.5, 0.5), Rect(1440, 0, 1920, 1080)), Rect(2400, 540, 960, 540));
    // A negative width counts from the other edge.
    EXPECT_EQ(Displays::normalize(Rect(820, 50, -720, 450), Rect(0, 0, 1440, 900)).origin.x, 100.0 / 1440);
}

// display() takes the display containing the window's centre, and compares overlap areas only when
// the centre lies on none.
TEST(Displays, DisplayContainingARectangle)
{
    const DisplaySnapshot left("L", Rect(0, 0, 1440, 900), Rect(0, 25, 1440, 875), 2, true);
    const DisplaySnapshot right("R", Rect(1440, 0, 1440, 900), Rect(1440, 0, 1440, 900), 2, false);
    const DisplaySnapshot below("B", Rect(0, 900, 1440, 900), Rect(0, 900, 1440, 900), 2, false);
    const std::vector<DisplaySnapshot> pair { left, right };
    const std::vector<DisplaySnapshot> lShape { left, right, below };
    struct Case {
        Rect window;
        const std::vector<DisplaySnapshot>* displays;
        std::optional<std::string> expected;
    };
    // Seam: centre x 1040 + 400 = 1440 is the right display's left edge. Gap: centre (1500, 1100)
    // lies on none, and B overlaps 40×200 while R overlaps nothing. Equal: centre (1440, 900) lies
    // on none, and each display overlaps 100×100, so the first listed wins.
    const Case cases[] = {
        { Rect(100, 100, 800, 600), &pair, "L" },
        { Rect(1040, 100, 800, 600), &pair, "R" }, // centre exactly on the seam: the right-hand one
        { Rect(1400, 1000, 200, 200), &lShape, "B" }, // centre in the L's gap: most overlap
        { Rect(1340, 800, 200, 200), &lShape, "L" }, // centre in the gap, equal overlaps: the earlier
        { Rect(5000, 5000, 100, 100), &pair, std::nullopt },
        { Rect(0, 0, 10, 10), nullptr, std::nullopt },
    };
    const std::vector<DisplaySnapshot> none;
    for (const auto& c : cases) {
        // A null display list stands for an empty one.
        const auto found = Displays::display(c.window, c.displays ? *c.displays : none);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.expected) << c.window.origin.x;
    }
}
