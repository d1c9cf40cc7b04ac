/*
 * Tests the simulated desktop as callers read it: screens in bottom-left coordinates, the
 * accessibility tree with its faults, timeouts and trust prompt, remote tokens, the window
 * server's managed spaces answer, the Core Graphics window list, scheduled changes and scenes
 * loaded from JSON. The fixture puts a window on each of the primary display's two desktops, one
 * shown and one hidden, and places the second display above the primary. Private functions are
 * resolved through the desk's loader. Scheduled changes apply only when the desktop is next read,
 * so tests advance the clock and then read before checking the results.
 */
#include "platform/SimFixture.h"

#include "base/Error.h"
#include "platform/PrivateFunctions.h"
#include "platform/sim/Scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

using namespace kavelo;
using namespace kavelo::platform;
using namespace std::chrono_literals;

namespace {

// Fixture with two windows on different desktops of the primary display, so tests can compare what
// the lists show with what the elements still answer.
class SimDesktopTest : public kavelo::testing::SimTest {
protected:
    void SetUp() override
    {
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
        // A top-left y of −1080 with a height of 1080 puts this display directly above the
        // primary.
        desk.addDisplay({ .frame = { 0, -1080, 1920, 1080 }, .scale = 1 });
        pid = desk.addApplication({ .bundleIdentifier = "com.example.Notes", .name = "Notes" }).pid;
        shown = desk.addWindow({ .pid = pid, .frame = { 100, 100, 800, 600 }, .title = "Shown" }).number;
        // elsewhere goes on desktop(0, 1), which is not shown at the start.
        elsewhere
            = desk.addWindow(
                      { .pid = pid, .frame = { 50, 50, 500, 400 }, .title = "Elsewhere", .space = desk.desktop(0, 1) })
                  .number;
    }

    // Reads AXWindows through a fresh application element each time. A failed read or an answer
    // that is not a list becomes an empty vector.
    std::vector<AXUIElement> listed()
    {
        const auto read
            = desk.accessibility().copyAttributeValue(desk.accessibility().createApplication(pid), "AXWindows");
        const auto* elements = read.as<std::vector<AXUIElement>>();
        return elements ? *elements : std::vector<AXUIElement> {};
    }

    // Opens the library at path through the desk's loader and resolves F. The dlopen result is
    // dereferenced unchecked.
    template <class F> std::function<typename F::Signature> function(std::string_view path)
    {
        return dlsym<F>(desk.loader(), *desk.loader().dlopen(path, 1));
    }

    std::int32_t pid = 0;
    CGWindowID shown = 0;
    CGWindowID elsewhere = 0;
};

} // namespace

TEST_F(SimDesktopTest, ScreensUseBottomLeftCoordinatesOfThePrimary)
{
    const auto screens = desk.screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 1440, 900));
    // The visible frame leaves out 70 at the bottom and 900 − 70 − 805 = 25 at the top.
    EXPECT_EQ(screens[0].visibleFrame, Rect(0, 70, 1440, 805));
    // Bottom-left y is measured up from the primary's bottom: 900 − (−1080 + 1080) = 900.
    EXPECT_EQ(screens[1].frame, Rect(0, 900, 1920, 1080)); // above the primary
    EXPECT_EQ(screens[1].backingScaleFactor, 1);
    EXPECT_EQ(screens[1].deviceDescription.find("NSScreenNumber")->asUInt32(), desk.displayAt(1)->number);
    // Repeated queries hand back the same screen objects, compared by identity.
    EXPECT_TRUE(screens[0].isSameObject(desk.screens().screens()[0]));
    EXPECT_FALSE(screens[0].isSameObject(screens[1]));
}

TEST_F(SimDesktopTest, ApplicationListsOnlyWindowsOnShownDesktopsButEveryElementReads)
{
    auto& ax = desk.accessibility();
    ASSERT_EQ(listed(), std::vector<AXUIElement> { desk.window(shown)->element });
    EXPECT_EQ(listed(), listed()); // stable identity

    // elsewhere is not in the list, yet its element still answers its title.
    const auto title = ax.copyAttributeValue(desk.window(elsewhere)->element, "AXTitle");
    ASSERT_TRUE(title.as<std::string>());
    EXPECT_EQ(*title.as<std::string>(), "Elsewhere");

    // Showing the other desktop swaps which window is listed.
    desk.showSpace(desk.desktop(0, 1));
    EXPECT_EQ(listed(), std::vector<AXUIElement> { desk.window(elsewhere)->element });
}

TEST_F(SimDesktopTest, UnresponsiveApplicationCostsItsMessagingTimeoutPerCall)
{
    auto& ax = desk.accessibility();
    desk.setResponsive(pid, false);
    const auto app = ax.createApplication(pid);
    EXPECT_EQ(ax.copyAttributeValue(app, "AXWindows").error, AXError::CannotComplete);
    // With no timeout set, one call to the unresponsive application costs 6 s. After the timeout
    // is set to 1 s, the next call adds 1 s, so the total reaches 7 s.
    EXPECT_EQ(elapsed(), 6s);
    ax.setMessagingTimeout(app, 1.0f);
    EXPECT_EQ(ax.copyAttributeValue(app, "AXWindows").error, AXError::CannotComplete);
    EXPECT_EQ(elapsed(), 7s);
}

TEST_F(SimDesktopTest, FaultsAndTrust)
{
    auto& ax = desk.accessibility();
    const auto element = desk.window(shown)->element;
    // Three faults on three attributes: a failing read, a successful read whose value has the
    // wrong type, and a successful read with no value.
    desk.failAttribute(shown, "AXSize", AXError::CannotComplete);
    desk.answerWrongType(shown, "AXPosition");
    desk.answerNoValue(shown, "AXTitle");
    EXPECT_EQ(ax.copyAttributeValue(element, "AXSize").error, AXError::CannotComplete);
    EXPECT_EQ(ax.copyAttributeValue(element, "AXPosition").error, AXError::Success);
    EXPECT_FALSE(ax.copyAttributeValue(element, "AXPosition").as<Point>());
    EXPECT_FALSE(ax.copyAttributeValue(element, "AXTitle").value);

    desk.closeWindow(elsewhere);
    // An element that no window owns answers InvalidUIElement.
    EXPECT_EQ(ax.copyAttributeValue(AXUIElement(9999), "AXTitle").error, AXError::InvalidUIElement);

    desk.setTrusted(false);
    // Once untrusted, reads answer APIDisabled.
    EXPECT_EQ(ax.copyAttributeValue(element, "AXSubrole").error, AXError::APIDisabled);
    EXPECT_FALSE(ax.isProcessTrusted());
    EXPECT_FALSE(desk.trustPromptShown());
    // Only the query with the prompt option shows the prompt. isProcessTrusted alone does not.
    ax.isProcessTrustedWithOptions(true);
    EXPECT_TRUE(desk.trustPromptShown());
    // Without an answer set, the person never grants it.
    clock.advance(1h);
    EXPECT_FALSE(ax.isProcessTrusted());
}

TEST_F(SimDesktopTest, TheTrustPromptGrantsTrustAsThePersonAnswersIt)
{
    auto& ax = desk.accessibility();
    desk.setTrusted(false);
    desk.options().trustPromptGrantsAfter = 2s;
    // Each prompting query answers false and is counted, so there are two prompts. Trust turns on
    // exactly at 2000 ms, not at 1999 ms, and nothing stays pending afterwards.
    EXPECT_FALSE(ax.isProcessTrustedWithOptions(true));
    EXPECT_FALSE(ax.isProcessTrustedWithOptions(true)); // a second prompt while the first is open
    clock.advance(1999ms);
    EXPECT_FALSE(ax.isProcessTrusted());
    clock.advance(1ms);
    EXPECT_TRUE(ax.isProcessTrusted());
    EXPECT_EQ(desk.trustPrompts(), 2);
    EXPECT_EQ(desk.pendingChanges(), 0u);

    desk.setTrusted(false);
    desk.options().trustPromptGrantsAfter = 0s; // granted before the prompting query answers
    // With a zero delay the grant applies before the query answers, so the query already returns
    // true.
    EXPECT_TRUE(ax.isProcessTrustedWithOptions(true));
    EXPECT_TRUE(ax.isProcessTrusted());
}

TEST_F(SimDesktopTest, RemoteTokensReachWindowsByElementIdentifier)
{
    const auto create = function<fn::AXUIElementCreateWithRemoteToken>(sim::hiServicesPath);
    // Builds a 20-byte token: the pid in bytes 0 to 3 and magic in bytes 8 to 11, each low byte
    // first, with bytes 4 to 7 left zero, and the element id in bytes 12 to 19, low byte first.
    const auto token = [&](std::int32_t p, std::uint64_t id, std::uint32_t magic = 0x636F636F) {
        CFValue::Data bytes(20, 0);
        for (int i = 0; i < 4; ++i) {
            bytes[std::size_t(i)] = std::uint8_t(std::uint32_t(p) >> (8 * i));
            bytes[std::size_t(8 + i)] = std::uint8_t(magic >> (8 * i));
        }
        for (int i = 0; i < 8; ++i)
            bytes[std::size_t(12 + i)] = std::uint8_t(id >> (8 * i));
        return CFValue::data(bytes);
    };
    const auto& window = *desk.window(elsewhere);
    EXPECT_EQ(create(token(pid, window.elementID)), window.element);
    // An id that no window has still yields an element, and the same token yields the same element
    // again.
    const auto other = create(token(pid, 77)); // some element that is no window
    ASSERT_TRUE(other);
    EXPECT_EQ(create(token(pid, 77)), other);
    // A different magic, or a pid other than the application's, gives no element.
    EXPECT_FALSE(create(token(pid, window.elementID, 0x12345678)));
    EXPECT_FALSE(create(token(pid + 1, window.elementID)));
    // All five create calls count as probes, including the two that fail.
    EXPECT_EQ(desk.counters().remoteTokenProbes, 5);

    CGWindowID number = 0;
    const auto getWindow = function<fn::AXUIElementGetWindow>(sim::hiServicesPath);
    EXPECT_EQ(getWindow(window.element, &number), AXError::Success);
    EXPECT_EQ(number, elsewhere);
    // The element for id 77 is no window, so asking for its window number fails.
    EXPECT_NE(getWindow(*other, &number), AXError::Success);
}

TEST_F(SimDesktopTest, ManagedDisplaySpacesAnswer)
{
    // Added on the second display's desktop with an empty frame, a full-screen window gets its own
    // space there and takes the display's whole frame.
    const auto fullscreen
        = desk.addWindow({ .pid = pid, .frame = {}, .fullscreen = true, .space = desk.desktop(1, 0) });
    // This desktop is reported under ManagedSpaceID only, without id64.
    desk.space(desk.desktop(0, 1))->idKeys = sim::SpaceIdKeys::ManagedSpaceIDOnly;
    const auto copy = function<fn::SLSCopyManagedDisplaySpaces>(sim::skyLightPath);
    const auto answer = copy(0x5A5A);
    ASSERT_TRUE(answer && answer->isArrayOfDictionaries());
    const auto& displays = *answer->asArray();
    ASSERT_EQ(displays.size(), 2u);
    // By default the primary display is named Main and the others by their uuid.
    EXPECT_EQ(*displays[0].find("Display Identifier")->asString(), "Main");
    EXPECT_EQ(*displays[1].find("Display Identifier")->asString(), desk.displayAt(1)->uuid->toString());
    const auto& spaces = *displays[0].find("Spaces")->asArray();
    ASSERT_EQ(spaces.size(), 2u);
    EXPECT_EQ(spaces[0].find("id64")->asUInt64(), desk.desktop(0, 0));
    EXPECT_EQ(spaces[1].find("id64"), nullptr);
    EXPECT_EQ(spaces[1].find("ManagedSpaceID")->asUInt64(), desk.desktop(0, 1));
    const auto& second = *displays[1].find("Spaces")->asArray();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].find("type")->asInt64(), 4);
    EXPECT_EQ(fullscreen.frame, Rect(0, -1080, 1920, 1080));

    // Switching the primary's name to its uuid changes its identifier in the next answer.
    desk.setPrimaryDisplayName(sim::PrimaryDisplayName::Uuid);
    EXPECT_EQ(
        *(*copy(0x5A5A)->asArray())[0].find("Display Identifier")->asString(), desk.displayAt(0)->uuid->toString());
    // Set to answer nothing, the call returns null.
    desk.setManagedSpacesAnswer(sim::ManagedSpacesAnswer::Nothing);
    EXPECT_FALSE(copy(0x5A5A));
}

TEST_F(SimDesktopTest, WindowListEntriesFrontToBack)
{
    // Overriding with nullopt removes kCGWindowLayer from the shown window's entry.
    desk.overrideWindowListEntry(shown, "kCGWindowLayer", std::nullopt);
    const auto all
        = desk.coreGraphics().CGWindowListCopyWindowInfo(CoreGraphics::kCGWindowListExcludeDesktopElements, 0);
    ASSERT_TRUE(all && all->isArrayOfDictionaries());
    ASSERT_EQ(all->asArray()->size(), 2u);
    // The window added last is the frontmost.
    const auto& front = (*all->asArray())[0];
    EXPECT_EQ(front.find("kCGWindowNumber")->asUInt32(), elsewhere);
    EXPECT_EQ(front.find("kCGWindowOwnerPID")->asInt32(), pid);
    EXPECT_EQ(front.find("kCGWindowLayer")->asInt64(), 0);
    EXPECT_EQ(front.find("kCGWindowBounds")->find("Width")->asDouble(), 500);
    EXPECT_EQ((*all->asArray())[1].find("kCGWindowLayer"), nullptr);

    // On-screen-only leaves out the window on the hidden desktop.
    const auto onScreen
        = desk.coreGraphics().CGWindowListCopyWindowInfo(CoreGraphics::kCGWindowListOptionOnScreenOnly, 0);
    ASSERT_EQ(onScreen->asArray()->size(), 1u);
    EXPECT_EQ((*onScreen->asArray())[0].find("kCGWindowNumber")->asUInt32(), shown);

    // With the list unavailable the call returns null but is still counted, making three queries
    // in all.
    desk.setWindowListAvailable(false);
    EXPECT_FALSE(desk.coreGraphics().CGWindowListCopyWindowInfo(0, 0));
    EXPECT_EQ(desk.counters().windowListQueries, 3);
}

// One entry in full: the window server's keys in its order, a standardized frame, an override
// that replaces a key where it stands and one that adds a key at the end.
TEST_F(SimDesktopTest, WindowListEntryHoldsTheServerKeysInTheirOrder)
{
    // A negative size is standardized: 900 − 800 and 700 − 600 give the origin (100, 100) and a
    // size of 800 by 600.
    desk.window(shown)->frame = Rect(900, 700, -800, -600);
    desk.overrideWindowListEntry(shown, "kCGWindowLayer", CFValue(3));
    desk.overrideWindowListEntry(shown, "kCGWindowMemoryUsage", CFValue(1024));
    const auto list
        = desk.coreGraphics().CGWindowListCopyWindowInfo(CoreGraphics::kCGWindowListExcludeDesktopElements, 0);
    ASSERT_TRUE(list && list->asArray()->size() == 2u);
    const CFValue expected = CFValue::dictionary({
        { "kCGWindowAlpha", 1.0 },
        { "kCGWindowBounds",
            CFValue::dictionary({ { "Height", 600.0 }, { "Width", 800.0 }, { "X", 100.0 }, { "Y", 100.0 } }) },
        { "kCGWindowIsOnscreen", true },
        { "kCGWindowLayer", 3 },
        { "kCGWindowName", "Shown" },
        { "kCGWindowNumber", CFValue(std::int64_t { shown }) },
        { "kCGWindowOwnerName", "Notes" },
        { "kCGWindowOwnerPID", pid },
        { "kCGWindowSharingState", 1 },
        { "kCGWindowStoreType", 1 },
        { "kCGWindowMemoryUsage", 1024 },
    });
    // The shown window's entry is second, behind elsewhere, which was added later.
    EXPECT_EQ((*list->asArray())[1], expected);
}

// The list is made for every call: what changed since the last one, through the desktop or on its
// records directly, shows in the next.
TEST(SimWindowList, FollowsChangesMadeBetweenCalls)
{
    // Names the windows so cases can state their expected orders without window numbers.
    enum Which { Shown, Elsewhere, Added };
    // Each case builds a fresh Scene with the fixture's two windows, so no change from one case
    // reaches the next.
    struct Scene : kavelo::testing::SimScene {
        std::int32_t pid = 0;
        std::map<Which, CGWindowID> numbers;
        Scene()
        {
            desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
            desk.addDisplay({ .frame = { 0, -1080, 1920, 1080 }, .scale = 1 });
            pid = desk.addApplication({ .bundleIdentifier = "com.example.Notes", .name = "Notes" }).pid;
            numbers[Shown] = desk.addWindow({ .pid = pid, .frame = { 100, 100, 800, 600 }, .title = "Shown" }).number;
            numbers[Elsewhere] = desk.addWindow({ .pid = pid,
                                                    .frame = { 50, 50, 500, 400 },
                                                    .title = "Elsewhere",
                                                    .space = desk.desktop(0, 1) })
                                     .number;
        }
        sim::SimWindow& shown() { return *desk.window(numbers[Shown]); }
        // Maps each entry back to its Which by window number, keeping the list's front-to-back
        // order.
        std::vector<Which> listed(std::uint32_t options)
        {
            std::vector<Which> out;
            const auto list = *desk.coreGraphics().CGWindowListCopyWindowInfo(options, 0);
            for (const auto& entry : *list.asArray()) {
                for (const auto& [which, number] : numbers) {
                    if (entry.find("kCGWindowNumber")->asUInt32() == number)
                        out.push_back(which);
                }
            }
            return out;
        }
        // The value under `key` in the shown window's entry; none when the entry leaves it out.
        std::optional<CFValue> shownEntry(std::string_view key)
        {
            const auto list = *desk.coreGraphics().CGWindowListCopyWindowInfo(0, 0);
            for (const auto& entry : *list.asArray()) {
                if (entry.find("kCGWindowNumber")->asUInt32() != numbers[Shown])
                    continue;
                if (const auto* value = entry.find(key))
                    return *value;
            }
            return std::nullopt;
        }
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        std::vector<Which> all; // front to back
        std::vector<Which> onScreen;
        const char* key; // of the shown window's entry
        std::optional<CFValue> value; // none: the entry leaves the key out
    };
    const auto bounds = CFValue::dictionary({ { "Height", 200.0 }, { "Width", 300.0 }, { "X", 10.0 }, { "Y", 40.0 } });
    // In the closed and added cases the shown window's name only confirms that its entry still
    // reads. In the others the checked key is the one the change affects.
    const std::vector<Case> cases {
        { "raised", [](Scene& s) { s.desk.raiseWindow(s.numbers[Shown]); }, { Shown, Elsewhere }, { Shown },
            "kCGWindowIsOnscreen", true },
        { "the other desktop shown", [](Scene& s) { s.desk.showSpace(s.desk.desktop(0, 1)); }, { Elsewhere, Shown },
            { Elsewhere }, "kCGWindowIsOnscreen", std::nullopt },
        { "minimized on its record", [](Scene& s) { s.shown().minimized = true; }, { Elsewhere, Shown }, {},
            "kCGWindowIsOnscreen", std::nullopt },
        { "put on a hidden desktop on its record", [](Scene& s) { s.shown().spaces = { s.desk.desktop(0, 1) }; },
            { Elsewhere, Shown }, {}, "kCGWindowIsOnscreen", std::nullopt },
        { "moved to the other display", [](Scene& s) { s.desk.moveWindow(s.numbers[Shown], s.desk.desktop(1, 0)); },
            { Elsewhere, Shown }, { Shown }, "kCGWindowIsOnscreen", true },
        { "closed", [](Scene& s) { s.desk.closeWindow(s.numbers[Elsewhere]); }, { Shown }, { Shown }, "kCGWindowName",
            "Shown" },
        { "added",
            [](Scene& s) {
                // The new window is frontmost and on the shown desktop, so it leads both lists.
                s.numbers[Added] = s.desk.addWindow({ .pid = s.pid, .frame = { 10, 40, 300, 200 } }).number;
            },
            { Added, Elsewhere, Shown }, { Added, Shown }, "kCGWindowName", "Shown" },
        { "untitled", [](Scene& s) { s.shown().title.reset(); }, { Elsewhere, Shown }, { Shown }, "kCGWindowName",
            std::nullopt },
        { "its application renamed", [](Scene& s) { s.desk.application(s.pid)->name = "Renamed"; },
            { Elsewhere, Shown }, { Shown }, "kCGWindowOwnerName", "Renamed" },
        { "its application nameless", [](Scene& s) { s.desk.application(s.pid)->name.reset(); }, { Elsewhere, Shown },
            { Shown }, "kCGWindowOwnerName", std::nullopt },
        { "resized", [](Scene& s) { s.shown().frame = Rect(10, 40, 300, 200); }, { Elsewhere, Shown }, { Shown },
            "kCGWindowBounds", bounds },
        { "overridden",
            [](Scene& s) { s.desk.overrideWindowListEntry(s.numbers[Shown], "kCGWindowLayer", CFValue(25)); },
            { Elsewhere, Shown }, { Shown }, "kCGWindowLayer", 25 },
    };
    // SCOPED_TRACE puts the case's name on any failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.listed(0); // a list before the change: nothing of it may stay
        c.change(s);
        EXPECT_EQ(s.listed(CoreGraphics::kCGWindowListExcludeDesktopElements), c.all);
        EXPECT_EQ(s.listed(CoreGraphics::kCGWindowListOptionOnScreenOnly), c.onScreen);
        EXPECT_EQ(s.shownEntry(c.key), c.value);
    }
}

TEST_F(SimDesktopTest, ScheduledChangesApplyInTimeOrderWhenTheDesktopIsNextRead)
{
    std::vector<int> order;
    // Scheduled out of time order: the 200 ms change first, then two changes at 100 ms.
    desk.schedule(200ms, [&](sim::SimDesktop& d) {
        order.push_back(2);
        d.window(shown)->title = "Later";
    });
    desk.schedule(100ms, [&](sim::SimDesktop&) { order.push_back(1); });
    // This change schedules another 0 ms after its own instant of 100 ms, so the new one runs
    // before the 200 ms change.
    desk.schedule(100ms, [&](sim::SimDesktop& d) {
        order.push_back(11);
        d.schedule(0ms, [&](sim::SimDesktop&) { order.push_back(12); });
    });
    clock.advance(150ms);
    EXPECT_TRUE(order.empty()); // nothing reads the desktop yet
    const auto title = [&] {
        return *desk.accessibility().copyAttributeValue(desk.window(shown)->element, "AXTitle").as<std::string>();
    };
    // The read at 150 ms applies everything due by then, 1, 11 and the nested 12, but not the
    // title change. The two changes due at 100 ms run in the order they were scheduled.
    EXPECT_EQ(title(), "Shown");
    EXPECT_EQ(order, (std::vector<int> { 1, 11, 12 }));
    // At 200 ms the title change applies when the title is read, and nothing stays pending.
    clock.advance(50ms);
    EXPECT_EQ(title(), "Later");
    EXPECT_EQ(desk.pendingChanges(), 0u);
}

TEST(SimScene, ExampleSceneLoads)
{
    ManualClock clock;
    ScopedClock scoped(clock);
    // The desk runs on the manual clock the test also installs through ScopedClock.
    sim::SimDesktop desk({ .clock = &clock });
    sim::Scene::loadFile(desk, std::string(KAVELO_SCENES_DIR) + "/two-displays.json");
    ASSERT_EQ(desk.displays().size(), 2u);
    EXPECT_EQ(desk.displayAt(1)->frame, Rect(1440, 0, 1920, 1080));
    EXPECT_EQ(desk.space(desk.desktop(0, 0))->uuid, "");
    EXPECT_EQ(desk.applications().runningApplications().size(), 2u);
    const auto notes = desk.applications().runningApplication(501);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->launchDate, Timestamp::parseIso8601("2026-12-01T09:00:00Z"));
    const auto windows = desk.windowsInOrder();
    // The scene's windows are counted across both applications.
    EXPECT_EQ(windows.size(), 6u);
    const auto fullscreen = std::find_if(
        windows.begin(), windows.end(), [](const sim::SimWindow* w) { return w->title == "Presentation"; });
    ASSERT_NE(fullscreen, windows.end());
    // The window titled Presentation is on a space of type 4, the same type the full-screen checks
    // in the change tests expect.
    EXPECT_EQ(desk.space((*fullscreen)->spaces.front())->type, 4);
}

TEST(SimScene, MalformedScenesNameThePlace)
{
    struct Case {
        const char* json;
        const char* fragment;
    };
    // Each malformed scene must throw an Error whose description contains the fragment, naming
    // where in the JSON loading failed.
    const Case cases[] = {
        { "[", "not JSON" },
        { R"({"displays": [{"scale": 2}]})", "scene.displays[0].frame" },
        { R"({"displays": [{"frame": [[0,0],[10]]}]})", "scene.displays[0].frame" },
        { R"({"displays": [{"frame": [[0,0],[10,10]], "uuid": "nope"}]})", "uuid" },
        { R"({"applications": [{"windows": [{"frame": [[0,0],[10,10]], "desktop": 3}]}]})",
            "applications[0].windows[0]" },
        { R"({"applications": [{"activationPolicy": "sometimes"}]})", "activationPolicy" },
    };
    for (const auto& c : cases) {
        // A fresh desk for each case, so nothing one case loads is seen by the next.
        sim::SimDesktop desk;
        try {
            sim::Scene::load(desk, c.json);
            // Reached only when loading did not throw, which fails the case.
            ADD_FAILURE() << c.json;
        } catch (const Error& error) {
            EXPECT_NE(error.description().find(c.fragment), std::string::npos) << error.description();
        }
    }
}
