/*
 * Tests DesktopSpaces::createDesktops against a simulated Mission Control. It opens Mission
 * Control with a Dock notification, presses Add Desktop once for each missing desktop on the
 * target display, and closes it again. Results are DesktopCreation values: how many desktops were
 * made, and an optional message naming the first desktop that could not be made and why. The tests
 * pin down the per-display limit, retries and their timing, toggles that are lost or arrive late,
 * and cancellation that still leaves Mission Control closed. They also cover the helpers that find
 * the Dock, search its accessibility tree and map display identifiers to numbers.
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
using platform::AXError;

namespace {

class MissionControlTest : public kavelo::testing::SimTest {
protected:
    void SetUp() override
    {
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
        desk.addDisplay({ .frame = { 1440, 0, 1920, 1080 } });
        // Process of the simulated Dock; presses are counted against it.
        dock = desk.missionControl().addDock();
        displayID = Displays::current()[0].id;
    }

    sim::SimMissionControl& mc() { return desk.missionControl(); }
    sim::SimMissionControl::Options& options() { return desk.missionControl().options(); }
    std::uint32_t number() { return desk.displayAt(0)->number; }
    void setDesktops(int count)
    {
        while (int(desk.displayAt(0)->spaces.size()) < count)
            desk.addDesktop(number());
    }
    // Runs creation up to total desktops on the first display, with start set so elapsed()
    // measures the run.
    DesktopCreation create(std::int64_t total)
    {
        start = clock.monotonicNow();
        return executor.run(DesktopSpaces::createDesktops(total, displayID));
    }
    // Builds the exact message form used in the expectations: the 1-based desktop position and
    // then the reason.
    static std::string couldNotCreate(int position, const std::string& reason)
    {
        return "Could not create Desktop " + std::to_string(position) + ": " + reason;
    }

    std::int32_t dock = 0;
    std::string displayID;
};

// Reasons are compared as whole strings, so any change to their text must be made here as well.
const std::string limitReason = "The saved layout exceeds the per-display desktop limit";
const std::string noButtonReason = "Mission Control did not expose its Add Desktop button";
const std::string notOpenedReason = "macOS could not open Mission Control";
const std::string noDesktopReason
    = "Mission Control accepted Add Desktop but no desktop appeared; its desktop limit may have been reached";

} // namespace

// From 2 desktops to a total of 4 takes two presses under one open and one close; the second
// display keeps its single desktop.
TEST_F(MissionControlTest, CreatesDesktopsOnePressAtATime)
{
    EXPECT_EQ(create(4), (DesktopCreation { 2, std::nullopt }));
    EXPECT_EQ(desk.displayAt(0)->spaces.size(), 4u);
    EXPECT_EQ(desk.displayAt(1)->spaces.size(), 1u);
    EXPECT_EQ(mc().presses(dock), 2);
    EXPECT_EQ(mc().notifications(), 2); // opened once, closed once
    EXPECT_FALSE(mc().isOpen());
}

namespace {

// One case's own scene: a primary display with `desktops` desktops, a second display and the Dock.
struct Scene {
    sim::SimDesktop& desk;
    std::int32_t dock;
    std::string displayID;

    sim::SimMissionControl::Options& options() { return desk.missionControl().options(); }
};

} // namespace

// Each case builds its own scene and may change it through arrange before the run. It then checks
// the result, the number of notifications sent and that Mission Control ends closed.
TEST_F(MissionControlTest, EdgeCases)
{
    struct Case {
        const char* name;
        int desktops;
        std::int64_t total;
        std::function<void(Scene&)> arrange;
        DesktopCreation expected;
        int notifications;
    };
    const auto none = [](Scene&) {};
    // The rows put the limit at 16: from 14, desktops 15 and 16 are made and 17 is reported, while
    // from 16 nothing is opened. With 15 desktops and no Dock, the limit reason is reported for
    // desktop 16 in place of the missing button. Failures after opening cost 6 notifications, an
    // open and a close for each of three attempts.
    const Case cases[] = {
        { "nothing to add", 2, 2, none, {}, 0 },
        { "a total of 0", 2, 0, none, {}, 0 },
        { "16 desktops asked for 18: Mission Control is not opened", 16, 18, none,
            { 0, couldNotCreate(17, limitReason) }, 0 },
        { "14 desktops asked for 17: the two that fit", 14, 17, none, { 2, couldNotCreate(17, limitReason) }, 2 },
        { "already open: only the close is sent", 2, 3, [](Scene& s) { s.desk.missionControl().setOpen(true); },
            { 1, std::nullopt }, 1 },
        { "the notification cannot be sent", 2, 4, [](Scene& s) { s.desk.removeSymbol("CoreDockSendNotification"); },
            { 0, couldNotCreate(3, notOpenedReason) }, 0 },
        { "the notification is refused", 2, 4, [](Scene& s) { s.options().notificationResult = -1; },
            { 0, couldNotCreate(3, notOpenedReason) }, 0 },
        { "the Dock does not run", 2, 4, [](Scene& s) { s.desk.quitApplication(s.dock); },
            { 0, couldNotCreate(3, noButtonReason) }, 0 },
        { "the Dock does not run, above the limit", 15, 17, [](Scene& s) { s.desk.quitApplication(s.dock); },
            { 0, couldNotCreate(16, limitReason) }, 0 },
        { "the press is refused", 2, 4, [](Scene& s) { s.options().pressError = AXError::CannotComplete; },
            { 0, couldNotCreate(3, "Mission Control refused Add Desktop (Accessibility error -25204)") }, 6 },
        { "no Add Desktop button", 2, 4, [](Scene& s) { s.options().addButtonMissing = true; },
            { 0, couldNotCreate(3, noButtonReason) }, 6 },
        { "pressed, and no desktop appears", 2, 4, [](Scene& s) { s.options().addsDesktops = false; },
            { 0, couldNotCreate(3, noDesktopReason) }, 6 },
        { "a refusal, then no button: the refusal is reported", 2, 4,
            [](Scene& s) {
                // The first attempt's press is refused. From 900 ms the press would work but the
                // button is gone, and the earlier refusal stays the reported reason.
                s.options().pressError = AXError::Failure;
                s.desk.schedule(900ms, [](sim::SimDesktop& d) {
                    d.missionControl().options().pressError = AXError::Success;
                    d.missionControl().options().addButtonMissing = true;
                });
            },
            { 0, couldNotCreate(3, "Mission Control refused Add Desktop (Accessibility error -25200)") }, 6 },
        { "the user removes a desktop meanwhile: never below 0", 3, 4,
            [](Scene& s) {
                s.options().addsDesktops = false;
                // Nothing is ever added, and the removal at 100 ms drops the display to 2
                // desktops; the count stays 0, not -1, and the message still names desktop 4.
                s.desk.schedule(100ms, [](sim::SimDesktop& d) { d.removeDesktop(d.desktop(0, 2)); });
            },
            { 0, couldNotCreate(4, noDesktopReason) }, 6 },
        { "unknown display", 2, 4, [](Scene& s) { s.displayID = "4C1A7B1E-0000-0000-0000-000000000000"; },
            { 0, "The target display disconnected before its desktops could be created" }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh desktop on the shared clock, installed only for this iteration.
        sim::SimDesktop fresh { sim::SimDesktop::Options { .clock = &clock } };
        platform::ScopedPlatform installed(fresh);
        fresh.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = c.desktops });
        fresh.addDisplay({ .frame = { 1440, 0, 1920, 1080 } });
        // displayID comes from the current display list and is the field the unknown-display case
        // replaces.
        Scene scene { fresh, fresh.missionControl().addDock(), Displays::current()[0].id };
        c.arrange(scene);
        start = clock.monotonicNow();
        EXPECT_EQ(executor.run(DesktopSpaces::createDesktops(c.total, scene.displayID)), c.expected);
        EXPECT_EQ(fresh.missionControl().notifications(), c.notifications);
        // Every case must end with Mission Control closed, whatever failed.
        EXPECT_FALSE(fresh.missionControl().isOpen());
    }
}

// Three attempts of 3.0 s button wait plus 0.2 s pause give 9600 ms. Each attempt sends one open
// request, and none sends a close.
TEST_F(MissionControlTest, DockNotRunningCostsThreeButtonWaits)
{
    desk.quitApplication(dock);
    EXPECT_EQ(create(4), (DesktopCreation { 0, couldNotCreate(3, noButtonReason) }));
    // Each attempt: 3.0 s of button wait, no close wait, 0.2 s of pause.
    EXPECT_EQ(elapsed(), 3 * (3000ms + 200ms));
    // One request to open per attempt, and none to close a Mission Control that counts as closed.
    EXPECT_EQ(desk.counters().privateCallsOf("CoreDockSendNotification"), 3);
}

// A refused open ends each attempt at once: three requests, no close, no pause, 0 ms.
TEST_F(MissionControlTest, RefusedOpenRequestsCostNoTime)
{
    options().notificationResult = -1;
    EXPECT_EQ(create(4), (DesktopCreation { 0, couldNotCreate(3, notOpenedReason) }));
    // Three attempts in a row: one request each, no close, no pause.
    EXPECT_EQ(desk.counters().privateCallsOf("CoreDockSendNotification"), 3);
    EXPECT_EQ(elapsed(), 0ms);
}

TEST_F(MissionControlTest, PressesGoOnlyToTheSystemDock)
{
    // A process elsewhere that claims the Dock's bundle identifier, listed before the real one.
    desk.quitApplication(dock);
    // The impostor claims the Dock's bundle identifier from an application path. It is listed
    // first, yet it must receive no press.
    const auto impostor = mc().addDock({ .bundleURL = Url::parse("file:///Applications/Dock.app/") });
    dock = mc().addDock();
    mc().setOpen(true);
    EXPECT_EQ(create(3), (DesktopCreation { 1, std::nullopt }));
    EXPECT_EQ(mc().presses(impostor), 0);
    EXPECT_EQ(mc().presses(dock), 1);

    // Only the impostor: no Dock at all.
    desk.quitApplication(dock);
    mc().setOpen(true);
    // With only the impostor running, no Dock element is found, and creation reports the missing
    // button for desktop 4.
    EXPECT_EQ(DesktopSpaces::dockElement(), std::nullopt);
    EXPECT_EQ(create(4), (DesktopCreation { 0, couldNotCreate(4, noButtonReason) }));
    EXPECT_EQ(mc().presses(impostor), 0);
}

TEST_F(MissionControlTest, MissedSearchDoesNotCloseAnOpenMissionControl)
{
    mc().setOpen(true);
    // Mission Control is open, and one missed search must not lead to an open being sent; only the
    // close is counted.
    options().missedReads = 1; // the first search for "mc" misses it
    EXPECT_EQ(create(4), (DesktopCreation { 2, std::nullopt }));
    EXPECT_EQ(mc().notifications(), 1); // only the close
    EXPECT_FALSE(mc().isOpen());
}

TEST_F(MissionControlTest, MissedSearchDoesNotLeaveMissionControlOpen)
{
    // The desktop appears at about 700 ms; the search that decides whether to close then misses.
    desk.schedule(650ms, [](sim::SimDesktop& d) { d.missionControl().options().missedReads = 1; });
    EXPECT_EQ(create(3), (DesktopCreation { 1, std::nullopt }));
    EXPECT_FALSE(mc().isOpen());
}

// A lost open is sent again: three notifications in all for one desktop. In the second run, the
// close lost at 500 ms is also retried until Mission Control is shut.
TEST_F(MissionControlTest, ToggleThatDidNotTakeIsSentOnceMore)
{
    // Opening: the first notification is lost.
    options().ignoredNotifications = 1;
    EXPECT_EQ(create(3), (DesktopCreation { 1, std::nullopt }));
    EXPECT_EQ(mc().notifications(), 3);
    EXPECT_FALSE(mc().isOpen());

    // Closing: the close is lost once Mission Control is open.
    desk.schedule(500ms, [](sim::SimDesktop& d) { d.missionControl().options().ignoredNotifications = 1; });
    EXPECT_EQ(create(4), (DesktopCreation { 1, std::nullopt }));
    EXPECT_FALSE(mc().isOpen());
}

TEST_F(MissionControlTest, SlowOpeningIsNotToggledShut)
{
    // Mission Control shows 2.6 s after the request, within the time the button wait allows.
    options().openDelay = 2600ms;
    EXPECT_EQ(create(3), (DesktopCreation { 1, std::nullopt }));
    EXPECT_EQ(mc().notifications(), 2); // one to open, one to close
    EXPECT_FALSE(mc().isOpen());
}

// The cancelled task returns nothing created and no message instead of throwing. It ends at 1 s
// with no close wait or pause, yet Mission Control is closed once the executor keeps running.
TEST_F(MissionControlTest, CancellationDuringTheButtonWait)
{
    options().addButtonMissing = true;
    auto handle = async::spawn(executor, DesktopSpaces::createDesktops(4, displayID));
    executor.runFor(1s);
    handle.cancel();
    // runReady only runs ready work, so the clock stays at 1 s until the task is done.
    while (!handle.isDone())
        executor.runReady();
    EXPECT_EQ(handle.result(), (DesktopCreation { 0, std::nullopt }));
    EXPECT_EQ(elapsed(), 1s); // no close wait, no pause
    executor.runUntilIdle();
    executor.runFor(5s);
    EXPECT_FALSE(mc().isOpen());
}

TEST_F(MissionControlTest, CancellationWhileWaitingForTheNewDesktop)
{
    // The new desktop would appear only after 10 s, so cancellation at 1.5 s comes after exactly
    // one press.
    options().addDelay = 10s;
    auto handle = async::spawn(executor, DesktopSpaces::createDesktops(4, displayID));
    executor.runFor(1500ms);
    handle.cancel();
    while (!handle.isDone())
        executor.runReady();
    EXPECT_EQ(handle.result(), (DesktopCreation { 0, std::nullopt }));
    EXPECT_EQ(mc().presses(dock), 1);
    executor.runUntilIdle();
    executor.runFor(5s);
    EXPECT_FALSE(mc().isOpen());
}

// Cancelling before Mission Control shows must still produce exactly one open and one close.
TEST_F(MissionControlTest, CancellationWhileMissionControlOpensStillClosesIt)
{
    auto handle = async::spawn(executor, DesktopSpaces::createDesktops(4, displayID));
    executor.runFor(100ms); // the open request is out; Mission Control shows at 300 ms
    handle.cancel();
    while (!handle.isDone())
        executor.runReady();
    EXPECT_EQ(handle.result(), (DesktopCreation { 0, std::nullopt }));
    executor.runUntilIdle();
    executor.runFor(5s);
    EXPECT_FALSE(mc().isOpen());
    EXPECT_EQ(mc().notifications(), 2);
}

// The task stops at 1 s and reports the one desktop it made; the lost close is still completed
// afterwards by the executor.
TEST_F(MissionControlTest, CancellationWhileMissionControlClosesStillClosesIt)
{
    // The desktop appears at 700 ms and the close sent then is lost; the task is cancelled while
    // the close is being confirmed.
    desk.schedule(500ms, [](sim::SimDesktop& d) { d.missionControl().options().ignoredNotifications = 1; });
    auto handle = async::spawn(executor, DesktopSpaces::createDesktops(3, displayID));
    executor.runFor(1s);
    ASSERT_TRUE(mc().isOpen());
    handle.cancel();
    while (!handle.isDone())
        executor.runReady();
    EXPECT_EQ(handle.result(), (DesktopCreation { 1, std::nullopt }));
    EXPECT_EQ(elapsed(), 1s); // no more waiting in the cancelled task
    executor.runUntilIdle();
    executor.runFor(5s);
    EXPECT_FALSE(mc().isOpen());
}

// The search counts visited elements, capped at 2500: the application element, the fillers, the
// Dock's list and "mc". With 2497 fillers that makes 2500 and "mc" is found; with 2498 it is not.
TEST_F(MissionControlTest, SearchIsBreadthFirstAndBounded)
{
    mc().setOpen(true);
    const auto application = *DesktopSpaces::dockElement();
    // The application element, the fillers, the Dock's list, then "mc": 2500 elements at most.
    options().elementsBeforeMissionControl = 2497;
    EXPECT_TRUE(DesktopSpaces::descendant(application, "mc", std::nullopt));
    options().elementsBeforeMissionControl = 2498;
    EXPECT_FALSE(DesktopSpaces::descendant(application, "mc", std::nullopt));
    options().elementsBeforeMissionControl = 0;

    const auto missionControl = *DesktopSpaces::descendant(application, "mc", std::nullopt);
    const auto second = desk.displayAt(1)->number;
    // The third argument picks the section whose AXDisplayID equals the given display number; 999
    // matches no section.
    const auto section = DesktopSpaces::descendant(missionControl, "mc.display", second);
    ASSERT_TRUE(section);
    EXPECT_EQ(
        platform::current().accessibility().copyAttributeValue(*section, "AXDisplayID").as<std::int64_t>()[0], second);
    EXPECT_FALSE(DesktopSpaces::descendant(missionControl, "mc.display", 999));
    EXPECT_TRUE(DesktopSpaces::descendant(*section, "mc.spaces.add", std::nullopt));
}

// Maps a display identifier to the native number, with no answer for an unknown identifier.
TEST_F(MissionControlTest, DisplayNumberFromTheIdentifier)
{
    EXPECT_EQ(DesktopSpaces::nativeDisplayID(displayID), number());
    EXPECT_EQ(DesktopSpaces::nativeDisplayID("nothing"), std::nullopt);

    // Two screens without UUID and of one size share an identifier: the first with a number wins.
    sim::SimDesktop twins;
    platform::ScopedPlatform installed(twins);
    twins.addDisplay({ .frame = { 0, 0, 1440, 900 }, .withoutUUID = true, .number = 5 });
    twins.addDisplay({ .frame = { 1440, 0, 1440, 900 }, .withoutUUID = true, .number = 6 });
    twins.addDisplay({ .frame = { 2880, 0, 1440, 900 }, .withoutUUID = true, .number = 7 });
    // The first twin's screen number is text, not a number, so the second twin's 6 is returned for
    // the shared identifier.
    twins.displayAt(0)->screenNumberOverride = platform::CFValue("five");
    EXPECT_EQ(DesktopSpaces::nativeDisplayID("1440x900@2.0"), 6u);
}
