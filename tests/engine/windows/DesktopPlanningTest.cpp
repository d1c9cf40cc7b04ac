/*
 * Checks how DesktopSpaces plans saved desktops onto the current displays. preferredIndices
 * assigns each saved desktop an index through a DisplayMap. resolveTargets pairs saved desktops
 * with live ones by uuid, then position, then the nearest free position. prepare reads the layout,
 * asks an injected creation function for missing desktops display by display, and resolves against
 * the new layout. Keys have the form display#desktop#index, and A is the primary 1440x900 display
 * with B to its right and C to its left. The preparation fixture uses a simulated desktop with two
 * displays holding two desktops and one.
 */
#include "engine/windows/DesktopSpaces.h"

#include "async/Async.h"
#include "engine/windows/Displays.h"
#include "platform/SimFixture.h"
#include "platform/sim/SimMissionControl.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kavelo;
using namespace std::chrono_literals;

namespace {

DisplaySnapshot display(std::string id, Rect frame, bool primary = false)
{
    // The same frame is passed for both rectangle parameters.
    return DisplaySnapshot(std::move(id), frame, frame, 2, primary);
}

DesktopSnapshot desktop(std::string displayID, std::int64_t index, std::optional<std::string> uuid = std::nullopt)
{
    return DesktopSnapshot(std::move(displayID), index, std::move(uuid));
}

NativeDesktop live(std::uint64_t id, std::string displayID, std::int64_t index, std::optional<std::string> uuid = {})
{
    return NativeDesktop { id, std::move(displayID), index, std::move(uuid) };
}

const auto A = display("A", Rect(0, 0, 1440, 900), true);
const auto B = display("B", Rect(1440, 0, 1920, 1080));
const auto C = display("C", Rect(-1920, 0, 1920, 1080));

using Planned = std::map<std::string, std::int64_t>;
using Targets = std::map<std::string, std::uint64_t>;

} // namespace

TEST(DesktopPlanning, StacksDesktopsOfDisconnectedDisplaysAfterThoseOfTheirTarget)
{
    // A still connected with 0, 1, 2; B gone and mapped onto A, with 0 and 2.
    EXPECT_EQ(DesktopSpaces::preferredIndices(
                  { desktop("B", 0), desktop("A", 0), desktop("B", 2), desktop("A", 1), desktop("A", 2) },
                  DisplayMap({ A, B }, { A })),
        (Planned { { "A#desktop#0", 0 }, { "A#desktop#1", 1 }, { "A#desktop#2", 2 }, { "B#desktop#0", 3 },
            { "B#desktop#2", 5 } }));

    // Present displays first, then the absent ones in ascending order: B keeps its positions, A's
    // follow B's highest, C's follow A's (gaps kept).
    const auto b = display("B", Rect(0, 0, 1440, 900), true);
    EXPECT_EQ(DesktopSpaces::preferredIndices({ desktop("C", 0), desktop("A", 0), desktop("A", 2), desktop("B", 1) },
                  DisplayMap({ A, b, C }, { b })),
        (Planned { { "B#desktop#1", 1 }, { "A#desktop#0", 2 }, { "A#desktop#2", 4 }, { "C#desktop#0", 5 } }));

    // Only positions 0 to 15 take part; no current display, no plan.
    EXPECT_EQ(DesktopSpaces::preferredIndices(
                  { desktop("A", -1), desktop("A", 16), desktop("A", 15) }, DisplayMap({ A }, { A })),
        (Planned { { "A#desktop#15", 15 } }));
    // With no current display in the map, nothing is planned.
    EXPECT_TRUE(DesktopSpaces::preferredIndices({ desktop("A", 0) }, DisplayMap({ A }, {})).empty());
}

TEST(DesktopPlanning, ResolvesByUuidThenPositionThenNearestFree)
{
    // Display A has live desktops 10 to 13 at positions 0 to 3 with uuids u0 to u3; B has 20 with
    // uB.
    const std::vector<NativeDesktop> layout { live(10, "A", 0, "u0"), live(11, "A", 1, "u1"), live(12, "A", 2, "u2"),
        live(13, "A", 3, "u3"), live(20, "B", 0, "uB") };
    struct Case {
        const char* name;
        std::vector<DesktopSnapshot> saved;
        Targets expected;
    };
    // In the first case, A#0 takes 12 through u2. A#2's position is then taken, and positions 1
    // (id 11) and 3 (id 13) are both one away, so the lower, 11, wins. A saved position of 16
    // stays unresolved even with a matching uuid.
    const Case cases[] = {
        { "uuid wins; the position taken falls back to the nearest, the lower on a tie",
            { desktop("A", 0, "u2"), desktop("A", 2) }, { { "A#desktop#0", 12 }, { "A#desktop#2", 11 } } },
        { "a uuid on another display does not count", { desktop("A", 1, "uB") }, { { "A#desktop#1", 11 } } },
        { "two saved desktops with one uuid: the first gets it, the second goes by position",
            { desktop("A", 0, "u3"), desktop("A", 1, "u3") }, { { "A#desktop#0", 13 }, { "A#desktop#1", 11 } } },
        { "no live desktop at the planned position: unresolved", { desktop("A", 5) }, {} },
        { "saved position beyond the limit: unresolved", { desktop("A", 16, "u0") }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopSpaces::resolveTargets(c.saved, layout, DisplayMap({ A, B }, { A, B })), c.expected);
    }

    // Every desktop of the target display already paired.
    const std::vector<NativeDesktop> small { live(10, "A", 0, "x"), live(11, "A", 1, "y") };
    EXPECT_EQ(DesktopSpaces::resolveTargets(
                  { desktop("A", 0, "y"), desktop("A", 1, "x"), desktop("B", 1) }, small, DisplayMap({ A, B }, { A })),
        (Targets { { "A#desktop#0", 11 }, { "A#desktop#1", 10 } }));
}

namespace {

// One recorded request to the creation function: the desktop total asked for and the display it
// was asked for.
struct CreationCall {
    std::int64_t total;
    std::string displayID;
    friend bool operator==(const CreationCall&, const CreationCall&) = default;
};

class DesktopPreparationTest : public kavelo::testing::SimTest {
protected:
    void SetUp() override
    {
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
        desk.addDisplay({ .frame = { 1440, 0, 1920, 1080 }, .desktops = 1 });
        // first and second follow the order Displays::current reports, not the order of their ids.
        displays = Displays::current();
        first = displays[0].id;
        second = displays[1].id;
    }

    // A creation that brings the display to its total (or `reach` when set) and answers `failure`.
    DesktopSpaces::CreateDesktops fake(std::optional<std::string> failure = {}, std::function<void()> after = {},
        std::optional<std::int64_t> reach = {})
    {
        return
            [this, failure, after, reach](std::int64_t total, std::string displayID) -> async::Task<DesktopCreation> {
                calls.push_back({ total, displayID });
                try {
                    // The 1 s pause gives cancellation a window to land in. Swallowing
                    // CancelledError means the desktops are still added after a cancel.
                    co_await async::sleep(1s);
                } catch (const async::CancelledError&) {
                    // Like Mission Control, it finishes what it started.
                }
                // Any display id other than first is taken to be the second display.
                auto* d = desk.displayAt(displayID == first ? 0 : 1);
                std::int64_t added = 0;
                // Desktops are added until the display reaches reach, if given, or else the total
                // asked for; added counts them, so a display already at that size reports 0.
                while (std::int64_t(d->spaces.size()) < reach.value_or(total)) {
                    desk.addDesktop(d->number);
                    ++added;
                }
                if (after)
                    after();
                co_return DesktopCreation { added, failure };
            };
    }

    // Every display is both saved and current, so no desktop is moved to another display.
    DesktopPreparation prepare(std::vector<DesktopSnapshot> saved, DesktopSpaces::CreateDesktops create)
    {
        start = clock.monotonicNow();
        return executor.run(
            DesktopSpaces::prepare(std::move(saved), DisplayMap(displays, displays), std::move(create)));
    }

    std::vector<DisplaySnapshot> displays;
    std::string first;
    std::string second;
    std::vector<CreationCall> calls;
};

} // namespace

// An empty saved list returns an empty preparation without a single private call.
TEST_F(DesktopPreparationTest, NothingSavedReadsNothing)
{
    desk.resetCounters();
    EXPECT_EQ(prepare({}, fake()), DesktopPreparation {});
    EXPECT_EQ(desk.counters().privateCalls, 0);
    EXPECT_TRUE(calls.empty());
}

// When the managed-spaces query answers nothing, preparation stops with unreadableLayoutFailure
// before any creation, even though no desktop is missing.
TEST_F(DesktopPreparationTest, UnreadableLayoutCreatesNothing)
{
    desk.setManagedSpacesAnswer(sim::ManagedSpacesAnswer::Nothing);
    const auto result = prepare({ desktop(first, 0) }, fake()); // nothing would be missing
    EXPECT_EQ(result, (DesktopPreparation { {}, 0, { DesktopSpaces::unreadableLayoutFailure } }));
    EXPECT_TRUE(calls.empty());
}

TEST_F(DesktopPreparationTest, AsksForTheTotalThePlanNeeds)
{
    // Desktops 0 and 3 on a display with 2: the display must reach 4.
    const auto result = prepare({ desktop(first, 0), desktop(first, 3), desktop(second, 0) }, fake());
    EXPECT_EQ(calls, (std::vector<CreationCall> { { 4, first } }));
    // 4 - 2 = 2 desktops were added to the first display; the second already has its desktop 0.
    EXPECT_EQ(result.created, 2);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(result.targets,
        (Targets { { first + "#desktop#0", desk.desktop(0, 0) }, { first + "#desktop#3", desk.desktop(0, 3) },
            { second + "#desktop#0", desk.desktop(1, 0) } }));
}

// Displays are visited in ascending id order whatever the failures. The first needs 3 but the fake
// stops at 2, which it already has; the second goes from 1 to 2. That gives created = 1, and each
// failure is logged as a restore error.
TEST_F(DesktopPreparationTest, EveryDisplayIsVisitedInOrderDespiteFailures)
{
    const bool firstIsSmaller = first < second;
    const auto result = prepare({ desktop(first, 2), desktop(second, 1) }, fake("no luck", {}, std::int64_t(2)));
    const std::vector<CreationCall> inOrder = firstIsSmaller
        ? std::vector<CreationCall> { { 3, first }, { 2, second } }
        : std::vector<CreationCall> { { 2, second }, { 3, first } };
    EXPECT_EQ(calls, inOrder);
    EXPECT_EQ(result.failures, (std::vector<std::string> { "no luck", "no luck" }));
    EXPECT_EQ(result.created, 1); // the second display reached 2; the first had 2 already
    // The first display's desktop 2 was not created: unresolved, although desktop 1 is free.
    EXPECT_EQ(result.targets, (Targets { { second + "#desktop#1", desk.desktop(1, 1) } }));
    ASSERT_EQ(desk.logRecords().size(), 2u);
    EXPECT_EQ(desk.logRecords()[0].line(), "com.kavelo.Kavelo:restore error: Desktop creation: no luck");
}

// Cancelling at 500 ms lands during the first display's 1 s creation. That creation still brings
// the display to 4, but the second display is never asked.
TEST_F(DesktopPreparationTest, CancellationStopsBeforeTheNextDisplay)
{
    const auto ordered = std::min(first, second);
    const auto other = std::max(first, second);
    auto handle = async::spawn(executor,
        DesktopSpaces::prepare({ desktop(ordered, 3), desktop(other, 3) }, DisplayMap(displays, displays), fake()));
    executor.runFor(500ms);
    handle.cancel();
    executor.runUntilIdle();
    const auto& result = handle.result();
    EXPECT_EQ(calls, (std::vector<CreationCall> { { 4, ordered } }));
    // Resolved against the layout read after the first display's creation.
    EXPECT_EQ(result.targets.size(), 1u);
    EXPECT_TRUE(result.targets.contains(ordered + "#desktop#3"));
}

TEST_F(DesktopPreparationTest, LayoutLostAfterACreationStopsEverything)
{
    const auto ordered = std::min(first, second);
    const auto result = prepare({ desktop(first, 3), desktop(second, 3) },
        fake(std::nullopt, [this] { desk.setManagedSpacesAnswer(sim::ManagedSpacesAnswer::Nothing); }));
    // Without a layout the other display would count no desktops and get four more.
    EXPECT_EQ(calls, (std::vector<CreationCall> { { 4, ordered } }));
    // Desktops were made, so the failure must not say that none were.
    EXPECT_EQ(result.failures, (std::vector<std::string> { DesktopSpaces::layoutLostFailure }));
    EXPECT_TRUE(result.targets.empty());
    EXPECT_GT(result.created, 0);
}

// With reach 0 nothing is added, so the lost layout is reported as unreadable after the creation's
// own failure, not as layoutLostFailure.
TEST_F(DesktopPreparationTest, LayoutLostAfterACreationThatAddedNothing)
{
    const auto result = prepare({ desktop(first, 3), desktop(second, 3) },
        fake(
            std::string("Could not create Desktop 2: x"),
            [this] { desk.setManagedSpacesAnswer(sim::ManagedSpacesAnswer::Nothing); }, 0));
    EXPECT_EQ(result.created, 0);
    EXPECT_EQ(result.failures,
        (std::vector<std::string> { "Could not create Desktop 2: x", DesktopSpaces::unreadableLayoutFailure }));
}

// Saved index 1 fits within the display's two desktops, so nothing is created; the uuid pairs it
// with live desktop 0 rather than position 1.
TEST_F(DesktopPreparationTest, DisplayWithEnoughDesktopsIsLeftAlone)
{
    const auto result = prepare({ desktop(first, 1, desk.space(desk.desktop(0, 0))->uuid) }, fake());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(result.targets, (Targets { { first + "#desktop#1", desk.desktop(0, 0) } }));
}

// With no creation function passed, prepare goes through the simulated Mission Control. It adds
// the two desktops the first display lacks, closes Mission Control again, and counts two presses
// on the front process.
TEST_F(DesktopPreparationTest, EndToEndThroughMissionControl)
{
    desk.missionControl().addDock();
    const auto result = executor.run(
        DesktopSpaces::prepare({ desktop(first, 0), desktop(first, 1), desktop(first, 3), desktop(second, 0) },
            DisplayMap(displays, displays)));
    EXPECT_EQ(result.created, 2);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(result.targets.size(), 4u);
    EXPECT_EQ(result.targets.at(first + "#desktop#3"), desk.desktop(0, 3));
    EXPECT_FALSE(desk.missionControl().isOpen());
    EXPECT_EQ(desk.missionControl().presses(desk.processOrder().front()), 2);
}
