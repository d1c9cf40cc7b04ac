/*
 * Tests how the simulated desktop applies changes over time: writes that a window's behaviour can
 * refuse, clamp, delay or undo, changes scheduled on the desktop's clock, full-screen transitions,
 * the object runtime's misuse checks, window-server space moves, the Dock's Mission Control tree,
 * and the removal of desktops and displays. Each test starts from the fixture's scene of two
 * side-by-side displays, one application and one window at (100, 100), 800 by 600, on the primary
 * display's first desktop. Time moves only through desk.block. Due changes apply when the desktop
 * is settled or read, so every expectation depends on where it sits among these calls.
 */
#include "platform/SimFixture.h"

#include "platform/PrivateFunctions.h"
#include "platform/sim/SimMissionControl.h"
#include "platform/sim/SimObjectRuntime.h"
#include "platform/sim/SimSpaceMoves.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kavelo;
using namespace kavelo::platform;
using namespace std::chrono_literals;

namespace {

// Fixture that records the application's pid and the window's number, so the helpers can look the
// window up again after the desktop has changed it.
class SimChangesTest : public kavelo::testing::SimTest {
protected:
    void SetUp() override
    {
        // The primary display is added first, so displayAt(0) and desk.desktop(0, n) name it, and
        // its two desktops are desktop(0, 0) and desktop(0, 1).
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
        // Starting at x 1440, right at the primary's right edge, so a point such as (1600, 100)
        // lies on this display.
        desk.addDisplay({ .frame = { 1440, 0, 1920, 1080 }, .scale = 1 });
        pid = desk.addApplication({ .name = "Notes" }).pid;
        // No space is given, and the tests expect the window on desktop(0, 0), the desktop the
        // primary shows.
        number = desk.addWindow({ .pid = pid, .frame = { 100, 100, 800, 600 } }).number;
    }

    // Looks the window up on each call rather than keeping a reference, so callers always see its
    // current record. The result is dereferenced unchecked, so the window must still exist.
    sim::SimWindow& window() { return *desk.window(number); }
    // Goes through the accessibility layer, so the window's behaviour rules and timing apply,
    // unlike assigning to its record directly.
    AXError write(std::string_view attribute, AXValue value)
    {
        return desk.accessibility().setAttributeValue(window().element, attribute, value);
    }
    AXCopyResult read(AXUIElement element, std::string_view attribute)
    {
        return desk.accessibility().copyAttributeValue(element, attribute);
    }
    // A failed read or an answer that is not a list of elements gives an empty vector, so the
    // tests check sizes instead of errors.
    std::vector<AXUIElement> children(AXUIElement element)
    {
        const auto answer = read(element, "AXChildren");
        const auto* list = answer.as<std::vector<AXUIElement>>();
        return list ? *list : std::vector<AXUIElement> {};
    }
    // Empty when the read fails or the value is not a string.
    std::optional<std::string> identifier(AXUIElement element)
    {
        const auto answer = read(element, "AXIdentifier");
        return answer.as<std::string>() ? std::optional(*answer.as<std::string>()) : std::nullopt;
    }
    // Opens the library at path through the desk's loader and resolves F from it. The dlopen
    // result is dereferenced unchecked, so the path must be one the loader knows.
    template <class F> std::function<typename F::Signature> function(std::string_view path)
    {
        return dlsym<F>(desk.loader(), *desk.loader().dlopen(path, 1));
    }

    std::int32_t pid = 0;
    CGWindowID number = 0;
};

} // namespace

TEST_F(SimChangesTest, WindowWritesFollowTheWindowsBehaviour)
{
    auto& behaviour = window().behaviour;
    // A refused write returns the chosen error and changes nothing.
    behaviour.refusedWrites["AXSize"] = AXError::CannotComplete;
    EXPECT_EQ(write("AXSize", Size { 10, 10 }), AXError::CannotComplete);
    EXPECT_EQ(read(window().element, "AXSize").as<Size>()[0], (Size { 800, 600 })); // reads still work
    behaviour.refusedWrites.clear();

    behaviour.maximumSize = Size { 500, 2000 };
    behaviour.minimumSize = Size { 300, 300 };
    // The size is clamped on each axis separately: width 900 falls to the maximum 500 and height
    // 100 rises to the minimum 300, giving 500 by 300.
    EXPECT_EQ(write("AXSize", Size { 900, 100 }), AXError::Success);
    EXPECT_EQ(window().frame.size, (Size { 500, 300 }));

    // The refusals are counted down: with one, the first position write fails and the next
    // succeeds.
    behaviour.refusedPositionWrites = 1;
    EXPECT_EQ(write("AXPosition", Point { 5, 6 }), AXError::CannotComplete);
    EXPECT_EQ(write("AXPosition", Point { 5, 6 }), AXError::Success);
    EXPECT_EQ(window().frame.origin, (Point { 5, 6 }));

    // An ignored write still answers Success but leaves the origin at (5, 6).
    behaviour.ignoredWrites.insert("AXPosition");
    EXPECT_EQ(write("AXPosition", Point { 50, 60 }), AXError::Success);
    EXPECT_EQ(window().frame.origin, (Point { 5, 6 }));
    behaviour.ignoredWrites.clear();

    // With a delay, both writes are accepted at once and take effect 300 ms later. At 299 ms the
    // window is still unminimized; 1 ms more applies both the minimize and the move.
    behaviour.applyAfter = 300ms;
    EXPECT_EQ(write("AXPosition", Point { 50, 60 }), AXError::Success);
    EXPECT_EQ(write("AXMinimized", true), AXError::Success);
    desk.block(299ms);
    EXPECT_FALSE(read(window().element, "AXMinimized").as<bool>()[0]);
    desk.block(1ms);
    EXPECT_TRUE(read(window().element, "AXMinimized").as<bool>()[0]);
    EXPECT_EQ(window().frame.origin, (Point { 50, 60 }));
    behaviour.applyAfter = 0ms;

    // Minimized, it reports another origin; unminimized, it minimizes itself again once.
    behaviour.originWhileMinimized = Point { 700, 880 };
    // While minimized, the position read reports originWhileMinimized instead of the frame's (50,
    // 60).
    EXPECT_EQ(read(window().element, "AXPosition").as<Point>()[0], (Point { 700, 880 }));
    behaviour.reminimizeAfter = 150ms;
    EXPECT_EQ(write("AXMinimized", false), AXError::Success);
    // Once unminimized, the position read reports the frame origin again.
    EXPECT_EQ(read(window().element, "AXPosition").as<Point>()[0], (Point { 50, 60 }));
    desk.block(150ms);
    EXPECT_TRUE(read(window().element, "AXMinimized").as<bool>()[0]);
    // The second unminimize still holds after a full second.
    EXPECT_EQ(write("AXMinimized", false), AXError::Success);
    desk.block(1s);
    EXPECT_FALSE(read(window().element, "AXMinimized").as<bool>()[0]);

    // A string for a boolean attribute is IllegalArgument, and a write to an attribute the window
    // does not accept is AttributeUnsupported.
    EXPECT_EQ(write("AXMinimized", "yes"), AXError::IllegalArgument);
    EXPECT_EQ(write("AXTitle", "T"), AXError::AttributeUnsupported);
}

TEST_F(SimChangesTest, AChangeThatSchedulesAnotherCountsFromItsOwnInstant)
{
    // Unminimized at 250 ms, the window minimizes itself again 150 ms later, at 400 ms, however
    // late anybody looks at it.
    window().minimized = true;
    window().behaviour.applyAfter = 250ms;
    window().behaviour.reminimizeAfter = 150ms;
    EXPECT_EQ(write("AXMinimized", false), AXError::Success);
    // The read at 300 ms applies the unminimize that was due at 250 ms. The re-minimize is due at
    // 250 + 150 = 400 ms, not at 300 + 150 = 450, so 100 ms more already shows the window
    // minimized.
    desk.block(300ms);
    EXPECT_FALSE(read(window().element, "AXMinimized").as<bool>()[0]);
    desk.block(100ms);
    EXPECT_TRUE(read(window().element, "AXMinimized").as<bool>()[0]);

    // A change applied late sees its own instant as the desktop's time.
    std::optional<MonotonicTime> seen;
    // due is the instant the change is scheduled for. The desktop blocks a full second past it
    // before settling.
    const auto due = desk.now() + 100ms;
    desk.schedule(100ms, [&seen](sim::SimDesktop& d) { seen = d.now(); });
    desk.block(1s);
    desk.settle();
    // The change saw due as the desktop's time, while the desktop afterwards stands at its start
    // plus 1 s rather than at due.
    EXPECT_EQ(seen, due);
    EXPECT_EQ(desk.now(), due - 100ms + 1s);

    // A change that throws does not stop the ones after it, nor the desktop's time.
    desk.schedule(0ms, [](sim::SimDesktop&) { throw std::runtime_error("a broken scene"); });
    // settle passes the throwing change's exception on to its caller, and the next schedule and
    // settle still work.
    EXPECT_THROW(desk.settle(), std::runtime_error);
    bool applied = false;
    desk.schedule(0ms, [&applied](sim::SimDesktop&) { applied = true; });
    desk.settle();
    EXPECT_TRUE(applied);
    // The time has not moved, since nothing blocked after the throw.
    EXPECT_EQ(desk.now(), due - 100ms + 1s);
}

TEST_F(SimChangesTest, FullScreenTransitionTakesTime)
{
    const auto desktop = desk.desktop(0, 0);
    const auto spacesOfPrimary = [&] { return desk.displayAt(0)->spaces.size(); };
    // The write is accepted at once, but the display starts animating and the window's record
    // stays non-full-screen until time passes.
    ASSERT_EQ(write("AXFullScreen", true), AXError::Success);
    desk.settle();
    EXPECT_TRUE(desk.displayAt(0)->animating);
    EXPECT_FALSE(window().fullscreen);
    desk.block(100ms);
    // After 100 ms the attribute already reads full-screen, yet the window is still on its
    // desktop.
    EXPECT_TRUE(read(window().element, "AXFullScreen").as<bool>()[0]);
    EXPECT_EQ(window().spaces, std::vector<sim::SpaceID> { desktop }); // the window server has not moved it yet
    EXPECT_EQ(write("AXFullScreen", false), AXError::Success); // ignored while the transition runs
    // By 500 ms the animation has ended. Another 200 ms lets the window server move the window
    // onto its new space.
    desk.block(400ms);
    desk.settle();
    EXPECT_FALSE(desk.displayAt(0)->animating);
    desk.block(200ms);
    desk.settle();
    // The window now sits on exactly one space: a new one on the primary display, which the
    // display shows, with the window filling the display's frame.
    ASSERT_EQ(window().spaces.size(), 1u);
    const auto space = window().spaces.front();
    EXPECT_EQ(desk.space(space)->type, 4);
    EXPECT_EQ(desk.space(space)->display, desk.displayAt(0)->number);
    EXPECT_EQ(desk.displayAt(0)->currentSpace, space);
    EXPECT_EQ(window().frame, desk.displayAt(0)->frame);
    EXPECT_EQ(spacesOfPrimary(), 3u); // two desktops and the full-screen space

    // Leaving full screen takes 700 ms here and puts the window back on its first desktop with its
    // old frame of (100, 100, 800, 600).
    ASSERT_EQ(write("AXFullScreen", false), AXError::Success);
    desk.block(700ms);
    desk.settle();
    EXPECT_FALSE(window().fullscreen);
    EXPECT_EQ(window().spaces, std::vector<sim::SpaceID> { desktop });
    EXPECT_EQ(window().frame, Rect(100, 100, 800, 600));
    EXPECT_EQ(desk.space(space), nullptr); // the full-screen space ended with its window
    EXPECT_EQ(desk.displayAt(0)->currentSpace, desktop);

    // A window that ignores the request still answers Success but never changes, and no change
    // stays pending after 1 s.
    window().behaviour.fullscreen.ignoresRequests = true;
    EXPECT_EQ(write("AXFullScreen", true), AXError::Success);
    desk.block(1s);
    EXPECT_FALSE(read(window().element, "AXFullScreen").as<bool>()[0]);
    EXPECT_EQ(desk.pendingChanges(), 0u);
}

TEST_F(SimChangesTest, ObjectRuntimeCatchesMisuse)
{
    auto& runtime = desk.objects();
    // The class is looked up under the bridge name SimSpaceMoves registers. An unknown name gives
    // a null class.
    const auto cls = runtime.objc_lookUpClass(sim::SimSpaceMoves::bridgeClassName);
    ASSERT_TRUE(cls);
    EXPECT_FALSE(runtime.objc_lookUpClass("NSNothing"));
    EXPECT_TRUE(runtime.instancesRespondToSelector(cls, "performWithWMBridgeDelegate"));
    // dealloc is not among the selectors instances answer, and sending it directly throws.
    EXPECT_FALSE(runtime.instancesRespondToSelector(cls, "dealloc"));

    const auto object = runtime.alloc(cls);
    EXPECT_THROW(runtime.objc_msgSend(object, "dealloc", {}), std::logic_error);
    // After its one release the object is dead: a second release or any message throws
    // logic_error.
    runtime.release(object);
    EXPECT_THROW(runtime.release(object), std::logic_error);
    EXPECT_THROW(runtime.objc_msgSend(object, "performWithWMBridgeDelegate", {}), std::logic_error);

    // A failing initialiser releases its receiver.
    desk.spaceMoves().options().bridgeInitFails = true;
    // The arguments are an array holding the window number and the target space id as a 64-bit
    // value, one for each part of the selector.
    const auto failed = runtime.objc_msgSend(runtime.alloc(cls), "initWithWindows:spaceID:",
        { CFValue::array({ CFValue(number) }), CFValue(std::uint64_t { desk.desktop(0, 1) }) });
    EXPECT_FALSE(failed);
    EXPECT_EQ(runtime.liveInstances(), 0u);

    // Pools must be popped innermost first. Popping outer while inner is open throws, and both
    // later pops in the right order still succeed, leaving no pool open.
    const auto outer = runtime.objc_autoreleasePoolPush();
    const auto inner = runtime.objc_autoreleasePoolPush();
    EXPECT_THROW(runtime.objc_autoreleasePoolPop(outer), std::logic_error);
    runtime.objc_autoreleasePoolPop(inner);
    runtime.objc_autoreleasePoolPop(outer);
    EXPECT_EQ(runtime.openPools(), 0u);
}

TEST_F(SimChangesTest, WindowServerMoves)
{
    // The connection id from SLSMainConnectionID is passed to each later call.
    const auto connection = function<fn::SLSMainConnectionID>(sim::skyLightPath)();
    const auto target = desk.desktop(0, 1);
    const auto setCompatID = function<fn::SLSSpaceSetCompatID>(sim::skyLightPath);
    const auto setWorkspace = function<fn::SLSSetWindowListWorkspace>(sim::skyLightPath);
    const auto moveToManagedSpace = function<fn::SLSMoveWindowsToManagedSpace>(sim::skyLightPath);
    const CGWindowID windows[] = { number };

    // Nothing carries the workspace number yet.
    EXPECT_NE(setWorkspace(connection, windows, 1, 77), 0);
    // Once the target desktop carries compat id 77, the workspace call finds it and moves the
    // window there. Setting 0 afterwards clears the id again.
    EXPECT_EQ(setCompatID(connection, target, 77), 0);
    EXPECT_EQ(desk.spaceMoves().compatID(target), 77);
    EXPECT_EQ(setWorkspace(connection, windows, 1, 77), 0);
    EXPECT_EQ(window().spaces, std::vector<sim::SpaceID> { target });
    EXPECT_EQ(setCompatID(connection, target, 0), 0);
    EXPECT_EQ(desk.spaceMoves().compatID(target), 0);

    // Late, and to another display, keeping the place on the display.
    desk.spaceMoves().options().managed.delay = 200ms;
    const auto other = desk.desktop(1, 0);
    moveToManagedSpace(connection, CFValue::array({ CFValue(number) }), other);
    EXPECT_EQ(window().spaces, std::vector<sim::SpaceID> { target });
    desk.block(200ms);
    desk.settle();
    EXPECT_EQ(window().spaces, std::vector<sim::SpaceID> { other });
    // The window keeps its place on the display: x 100 on the primary becomes 1440 + 100 = 1540 on
    // the second display, and y stays 100.
    EXPECT_EQ(window().frame, Rect(1540, 100, 800, 600));
    // Both counted calls are the two made above, so the managed move adds none.
    EXPECT_EQ(desk.counters().privateCallsOf("SLSSpaceSetCompatID"), 2);
}

TEST_F(SimChangesTest, MissionControlInTheDocksTree)
{
    auto& mc = desk.missionControl();
    // The value addDock returns identifies the Dock's process. It builds the application element,
    // counts presses and quits the Dock later.
    const auto dock = mc.addDock();
    const auto application = desk.accessibility().createApplication(dock);
    const auto notify = function<fn::CoreDockSendNotification>(sim::hiServicesPath);

    EXPECT_EQ(children(application).size(), 1u); // the Dock's list only
    // The notification is answered at once with 0, but Mission Control opens only after 300 ms.
    EXPECT_EQ(notify("com.apple.expose.awake", 0), 0);
    EXPECT_FALSE(mc.isOpen());
    desk.block(300ms);
    EXPECT_TRUE(mc.isOpen());
    const auto top = children(application);
    ASSERT_EQ(top.size(), 2u);
    // While open, the Mission Control group is the application's second child, after the Dock's
    // list.
    const auto missionControl = top[1];
    EXPECT_EQ(identifier(missionControl), "mc");
    const auto sections = children(missionControl);
    ASSERT_EQ(sections.size(), 2u); // one per screen
    EXPECT_EQ(identifier(sections[1]), "mc.display");
    // Sections follow the display order, so the second one carries displayAt(1)'s number.
    EXPECT_EQ(read(sections[1], "AXDisplayID").as<std::int64_t>()[0], desk.displayAt(1)->number);
    // The first section's first child holds the desktop entries, with the Add Desktop button last.
    const auto spaces = children(children(sections[0]).front());
    ASSERT_EQ(spaces.size(), 3u); // two desktops and the Add Desktop button
    const auto add = spaces.back();
    EXPECT_EQ(identifier(add), "mc.spaces.add");

    // The press is accepted at once, but the new desktop appears only after time passes. 400 ms is
    // enough here.
    EXPECT_EQ(desk.accessibility().performAction(add, "AXPress"), AXError::Success);
    EXPECT_EQ(desk.displayAt(0)->spaces.size(), 2u);
    desk.block(400ms);
    desk.settle();
    EXPECT_EQ(desk.displayAt(0)->spaces.size(), 3u);
    EXPECT_EQ(mc.presses(dock), 1);

    // No more than 16 desktops per display: the press is accepted, nothing appears.
    while (desk.displayAt(0)->spaces.size() < 16)
        desk.addDesktop(desk.displayAt(0)->number);
    EXPECT_EQ(desk.accessibility().performAction(add, "AXPress"), AXError::Success);
    desk.block(1s);
    desk.settle();
    EXPECT_EQ(desk.displayAt(0)->spaces.size(), 16u);

    // Closing makes its elements go away.
    EXPECT_EQ(notify("com.apple.expose.awake", 0), 0);
    // Sent while open, the same notification closes it after 300 ms. Elements read earlier then
    // answer InvalidUIElement, whether read or pressed.
    desk.block(300ms);
    EXPECT_FALSE(mc.isOpen());
    EXPECT_EQ(read(missionControl, "AXIdentifier").error, AXError::InvalidUIElement);
    EXPECT_EQ(desk.accessibility().performAction(add, "AXPress"), AXError::InvalidUIElement);

    // Without the Dock the notification is answered and changes nothing.
    desk.quitApplication(dock);
    EXPECT_EQ(notify("com.apple.expose.awake", 0), 0);
    desk.block(1s);
    EXPECT_FALSE(mc.isOpen());
    // Three notifications were sent but only two are counted: the one sent without the Dock is
    // not.
    EXPECT_EQ(mc.notifications(), 2);
}

TEST_F(SimChangesTest, UserRemovesADesktop)
{
    const auto removed = desk.desktop(0, 0);
    const auto remaining = desk.desktop(0, 1);
    // Removing the shown desktop moves its window, and the display, to the remaining desktop.
    desk.removeDesktop(removed);
    EXPECT_EQ(window().spaces, std::vector<sim::SpaceID> { remaining });
    EXPECT_EQ(desk.displayAt(0)->currentSpace, remaining);
    EXPECT_EQ(desk.space(removed), nullptr);
    // The display's only remaining desktop cannot be removed.
    EXPECT_THROW(desk.removeDesktop(remaining), std::invalid_argument);
}

TEST_F(SimChangesTest, AWindowMovedOntoAnotherDisplayGoesToTheDesktopShownThere)
{
    const auto second = desk.displayAt(1)->currentSpace;
    // x 1600 is past 1440, on the second display, so the window joins the desktop shown there.
    EXPECT_EQ(write("AXPosition", Point { 1600, 100 }), AXError::Success);
    EXPECT_EQ(window().spaces, std::vector<sim::SpaceID> { second });
    // Back, while the first display shows its second desktop.
    desk.showSpace(desk.desktop(0, 1));
    EXPECT_EQ(write("AXPosition", Point { 100, 100 }), AXError::Success);
    EXPECT_EQ(window().spaces, std::vector<sim::SpaceID> { desk.desktop(0, 1) });
    // A move within the display changes no desktop.
    EXPECT_EQ(write("AXPosition", Point { 200, 150 }), AXError::Success);
    EXPECT_EQ(window().spaces, std::vector<sim::SpaceID> { desk.desktop(0, 1) });
}

TEST_F(SimChangesTest, ADisconnectedDisplaysWindowsGoToThePrimary)
{
    const auto second = desk.displayAt(1)->number;
    // big starts at x 1500 on the second display and is wider than the primary. full fills the
    // second display.
    auto& big = desk.addWindow({ .pid = pid, .frame = { 1500, 100, 1800, 900 } });
    auto& full = desk.addWindow({ .pid = pid, .frame = { 1440, 0, 1920, 1080 }, .fullscreen = true });
    const auto bigNumber = big.number;
    const auto fullNumber = full.number;
    desk.removeDisplay(second);
    EXPECT_EQ(desk.displays().size(), 1u);
    const auto shown = desk.displayAt(0)->currentSpace;
    EXPECT_EQ(desk.window(bigNumber)->spaces, std::vector<sim::SpaceID> { shown });
    // In top-left coordinates the primary's visible frame starts at 900 − 70 − 805 = 25 and is 805
    // tall, so the 1800-by-900 window shrinks to 1440 by 805 at (0, 25).
    EXPECT_EQ(desk.window(bigNumber)->frame, Rect(0, 25, 1440, 805)); // fitted into the visible frame
    // A full-screen window from the removed display leaves full screen and joins the primary's
    // shown desktop.
    EXPECT_FALSE(desk.window(fullNumber)->fullscreen);
    EXPECT_EQ(desk.window(fullNumber)->spaces, std::vector<sim::SpaceID> { shown });
    // The only display left cannot be removed.
    EXPECT_THROW(desk.removeDisplay(desk.displayAt(0)->number), std::invalid_argument);
}
