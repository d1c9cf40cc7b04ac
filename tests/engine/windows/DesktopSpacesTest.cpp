/*
 * Tests DesktopSpaces against a simulated window server. Each test sets up displays, desktops and
 * windows in the fixture's `desk`, or in a local SimDesktop installed by ScopedPlatform. It then
 * calls the static DesktopSpaces queries and compares their answers with what the simulation was
 * given. The fixture builds a primary display with two desktops, a second display to its right,
 * and three windows of one application: one with no chosen desktop, one on the primary's second
 * desktop, and a full-screen one placed on the second display. Several tests then change the
 * simulation (window masks, registered or removed symbols, framework availability, malformed
 * layout answers) and check that each query falls back to an empty, false or absent result rather
 * than failing.
 */
#include "engine/windows/DesktopSpaces.h"

#include "engine/windows/Displays.h"
#include "platform/SimFixture.h"

#include <gtest/gtest.h>

using namespace kavelo;
using platform::CFValue;

namespace {

// SetUp runs before each TEST_F on a new fixture, so changes such as mask or uuid edits never
// reach the next test.
class DesktopSpacesTest : public kavelo::testing::SimTest {
protected:
    void SetUp() override
    {
        // Two desktops on the primary make desk.desktop(0, 1) exist, which the `other` window and
        // the layout tests rely on.
        desk.addDisplay({ .frame = { 0, 0, 1440, 900 }, .desktops = 2 });
        // Placed at the primary's right edge (x 1440) at scale 1; its first desktop is where the
        // full-screen window is put.
        desk.addDisplay({ .frame = { 1440, 0, 1920, 1080 }, .scale = 1 });
        pid = desk.addApplication({ .name = "Notes" }).pid;
        window = desk.addWindow({ .pid = pid, .frame = { 100, 100, 800, 600 } }).number;
        // Same frame as `window`, so only its desktop tells the two apart in spaces() and
        // reference().
        other = desk.addWindow({ .pid = pid, .frame = { 100, 100, 800, 600 }, .space = desk.desktop(0, 1) }).number;
        // An empty frame with fullscreen set; the layout tests check that this window's space is
        // not listed among the desktops.
        fullscreen
            = desk.addWindow({ .pid = pid, .frame = {}, .fullscreen = true, .space = desk.desktop(1, 0) }).number;
    }

    // The uuid string is the display identifier DesktopSpaces reports for a display that has one.
    std::string primaryID() { return desk.displayAt(0)->uuid->toString(); }
    std::string secondID() { return desk.displayAt(1)->uuid->toString(); }

    // Filled by SetUp; window numbers are what the DesktopSpaces queries take.
    std::int32_t pid = 0;
    std::uint32_t window = 0;
    std::uint32_t other = 0;
    std::uint32_t fullscreen = 0;
};

} // namespace

// One call per query against the fixture layout; 9999 is a number no window was given, so it reads
// as not standard.
TEST_F(DesktopSpacesTest, ReadsTheWindowServer)
{
    EXPECT_EQ(DesktopSpaces::windowID(desk.window(window)->element), window);
    EXPECT_TRUE(DesktopSpaces::isStandardWindow(window));
    EXPECT_FALSE(DesktopSpaces::isStandardWindow(9999));
    EXPECT_EQ(DesktopSpaces::spaces(other), std::vector<std::uint64_t> { desk.desktop(0, 1) });
    EXPECT_FALSE(DesktopSpaces::isFullscreen(window));
    EXPECT_TRUE(DesktopSpaces::isFullscreen(fullscreen));
    // The flag is set by display number but read by identifier string, so the query must map the
    // uuid back to the right display; the primary stays false.
    desk.setDisplayAnimating(desk.displayAt(1)->number, true);
    EXPECT_TRUE(DesktopSpaces::isDisplayAnimating(secondID()));
    EXPECT_FALSE(DesktopSpaces::isDisplayAnimating(primaryID()));

    // Desktops come in display order, then desktop order, with index counting from 0 within each
    // display: 0 and 1 on the primary, 0 on the second.
    const auto desktops = DesktopSpaces::current();
    const std::vector<NativeDesktop> expected {
        { desk.desktop(0, 0), primaryID(), 0, desk.space(desk.desktop(0, 0))->uuid },
        { desk.desktop(0, 1), primaryID(), 1, desk.space(desk.desktop(0, 1))->uuid },
        { desk.desktop(1, 0), secondID(), 0, desk.space(desk.desktop(1, 0))->uuid },
    };
    // Equality covers id, display identifier, index and space uuid, so all four must match.
    EXPECT_EQ(desktops, expected);
}

// Each row is checked twice, through the pure mask function and through isStandardWindow after the
// masks are written onto a simulated window, so both paths must agree.
TEST_F(DesktopSpacesTest, StandardWindowMasks)
{
    struct Case {
        std::uint64_t attributes;
        std::uint64_t tags;
        bool standard;
    };
    // Rows read attributes, tags, verdict; neighbouring rows differ in one value, e.g. attributes
    // 2 with tags 0x2 fails but passes once 0x80000000 joins it, and tags 0x1000000000000000 | 0x1
    // fails with attributes 4 yet passes with 1.
    const Case cases[] = {
        { 2, 0x2, false },
        { 2, 0x2 | 0x80000000, true },
        { 2, 0x1, true },
        { 4, 0x1000000000000000 | 0x1, false },
        { 1, 0x1000000000000000 | 0x1, true },
        { 0, 0x0100000000000000 | 0x1, true },
        { 0, 0x0200000000000000 | 0x1, true },
        { 0, 0x1, false },
        { 8, 0x0400000000000000 | 0x1, true },
        { 2, 0x0, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopSpaces::isStandardWindowMasks(c.attributes, c.tags), c.standard)
            << c.attributes << " " << c.tags;
        // Both fields are overwritten on each pass, so earlier rows cannot affect later ones.
        desk.window(window)->attributes = c.attributes;
        desk.window(window)->tags = c.tags;
        EXPECT_EQ(DesktopSpaces::isStandardWindow(window), c.standard);
    }
}

// Edits the fixture layout so current() must skip some spaces and count indices only over the
// desktops it lists.
TEST_F(DesktopSpacesTest, CurrentReadsTheDisplaySpacesLayout)
{
    const auto fullscreenSpace = desk.window(fullscreen)->spaces.front();
    // An empty uuid string is given, so this desktop is listed without a uuid.
    const auto third = desk.addDesktop(desk.displayAt(1)->number, ""); // after the full-screen space
    // Only the managed ID is offered, yet the desktop is still listed first, so that key alone is
    // enough to identify it.
    desk.space(desk.desktop(0, 0))->idKeys = sim::SpaceIdKeys::ManagedSpaceIDOnly;
    desk.space(desk.desktop(0, 1))->idKeys = sim::SpaceIdKeys::Neither; // skipped without taking an index
    const auto desktops = DesktopSpaces::current();
    // Left are the primary's first desktop, the second display's first desktop and `third`; the
    // skipped desktop and the full-screen space are gone.
    ASSERT_EQ(desktops.size(), 3u);
    EXPECT_EQ(desktops[0].id, desk.desktop(0, 0));
    EXPECT_EQ(desktops[0].index, 0);
    // The second entry already belongs to the second display because the primary's second desktop
    // was dropped.
    EXPECT_EQ(desktops[1].displayID, secondID());
    EXPECT_EQ(desktops[2], (NativeDesktop { third, secondID(), 1, std::nullopt })); // "" is no uuid
    for (const auto& d : desktops)
        EXPECT_NE(d.id, fullscreenSpace);

    // "Main" names the primary display; without screens it stays "Main".
    desk.displayAt(0)->uuid.reset();
    // Without a uuid the primary falls back to its size identifier: width 1440, height 900, scale
    // 2.
    EXPECT_EQ(DesktopSpaces::current()[0].displayID, "1440x900@2.0");
    // When the simulation names the primary by its own identifier instead of "Main", that name is
    // reported as it stands.
    desk.setPrimaryDisplayName(sim::PrimaryDisplayName::Uuid);
    EXPECT_EQ(DesktopSpaces::current()[0].displayID, "1"); // as the window server names it
}

// Replaces the whole platform with a bare simulation that has no screens and answers the layout
// call with a hand-built array mixing usable and broken entries.
TEST_F(DesktopSpacesTest, CurrentWithoutScreensKeepsMain)
{
    sim::SimDesktop bare;
    // ScopedPlatform makes `bare` the active platform until the test ends, hiding the fixture's
    // `desk`.
    platform::ScopedPlatform installed(bare);
    bare.registerSymbol(sim::skyLightPath, "SLSCopyManagedDisplaySpaces",
        std::function<std::optional<CFValue>(std::int32_t)>([](std::int32_t) {
            // Three displays: "Main" with four spaces, one whose identifier is a number and has no
            // spaces, and "X" whose only space is not a dictionary.
            return CFValue::array(
                { CFValue::dictionary({ { "Display Identifier", "Main" },
                      { "Spaces",
                          CFValue::array(
                              { CFValue::dictionary({ { "id64", 7 }, { "ManagedSpaceID", 8 }, { "type", 0 } }),
                                  CFValue::dictionary({ { "id64", -3 }, { "type", 0 } }), // unreadable identifier
                                  CFValue::dictionary({ { "id64", 9u }, { "type", 4.0 } }),
                                  CFValue::dictionary({ { "id64", 10.0 }, { "type", 0u }, { "uuid", 5 } }) }) } }),
                    CFValue::dictionary({ { "Display Identifier", 3 }, { "Spaces", CFValue::array() } }),
                    CFValue::dictionary(
                        { { "Display Identifier", "X" }, { "Spaces", CFValue::array({ CFValue(1) }) } }) });
        }));
    // Only spaces 7 and 10 survive, since -3 cannot be read and the entry with type 4.0 is left
    // out. 10 still gets index 1, so dropped entries take no index, and its numeric uuid reads as
    // none.
    const std::vector<NativeDesktop> expected { { 7, "Main", 0, std::nullopt }, { 10, "Main", 1, std::nullopt } };
    EXPECT_EQ(DesktopSpaces::current(), expected);
}

// Each malformed layout answer (none at all, a non-array, or an array without dictionaries) yields
// an empty list rather than a failure.
TEST_F(DesktopSpacesTest, MalformedOrMissingAnswersAreNeutral)
{
    for (const auto answer : { sim::ManagedSpacesAnswer::Nothing, sim::ManagedSpacesAnswer::NotAnArray,
             sim::ManagedSpacesAnswer::ArrayOfNonDictionaries }) {
        desk.setManagedSpacesAnswer(answer);
        EXPECT_TRUE(DesktopSpaces::current().empty());
    }
}

// Removes one symbol at a time and checks which queries lose their answer; the expectations below
// record which symbols each query needs.
TEST_F(DesktopSpacesTest, EveryMissingSymbolGivesTheNeutralResult)
{
    const char* symbols[] = { "SLSMainConnectionID", "SLSWindowQueryWindows", "SLSWindowQueryResultCopyWindows",
        "SLSWindowIteratorAdvance", "SLSWindowIteratorGetTags", "SLSWindowIteratorGetAttributes",
        "SLSCopySpacesForWindows", "SLSSpaceGetType", "SLSManagedDisplayIsAnimating", "SLSCopyManagedDisplaySpaces",
        "_AXUIElementGetWindow" };
    for (const char* symbol : symbols) {
        // A new scene per symbol, so removals never accumulate across iterations.
        sim::SimDesktop scene;
        scene.addDisplay({ .frame = { 0, 0, 1440, 900 } });
        scene.setDisplayAnimating(1, true);
        const auto p = scene.addApplication({}).pid;
        // Full-screen and on an animating display, so every query answers positively when no
        // symbol is missing.
        const auto& w = scene.addWindow({ .pid = p, .frame = { 0, 0, 100, 100 }, .fullscreen = true });
        scene.removeSymbol(symbol);
        platform::ScopedPlatform installed(scene);
        const std::string name = symbol;
        // The window-list symbols and the connection ID feed isStandardWindow.
        const bool query = name.starts_with("SLSWindow") || name == "SLSMainConnectionID";
        // spaces() needs only the spaces copy and the connection.
        const bool spaces = name == "SLSCopySpacesForWindows" || name == "SLSMainConnectionID";
        EXPECT_EQ(DesktopSpaces::isStandardWindow(w.number), !query) << symbol;
        EXPECT_EQ(DesktopSpaces::spaces(w.number).empty(), spaces) << symbol;
        // isFullscreen also needs SLSSpaceGetType, so losing any of three symbols makes it false.
        EXPECT_EQ(DesktopSpaces::isFullscreen(w.number), !spaces && name != "SLSSpaceGetType") << symbol;
        EXPECT_EQ(DesktopSpaces::isDisplayAnimating(scene.displayAt(0)->uuid->toString()),
            name != "SLSManagedDisplayIsAnimating" && name != "SLSMainConnectionID")
            << symbol;
        // The layout list needs only its copy call and the connection; windowID, below, depends on
        // _AXUIElementGetWindow alone.
        EXPECT_EQ(
            DesktopSpaces::current().empty(), name == "SLSCopyManagedDisplaySpaces" || name == "SLSMainConnectionID")
            << symbol;
        EXPECT_EQ(DesktopSpaces::windowID(w.element).has_value(), name != "_AXUIElementGetWindow") << symbol;
    }
}

// Makes both frameworks unavailable, shows that each query returns its neutral result, and shows
// that the failed open is remembered.
TEST_F(DesktopSpacesTest, MissingFrameworksOpenOncePerPlatform)
{
    desk.setFrameworkAvailable(sim::skyLightPath, false);
    desk.setFrameworkAvailable(sim::hiServicesPath, false);
    EXPECT_TRUE(DesktopSpaces::current().empty());
    EXPECT_FALSE(DesktopSpaces::isStandardWindow(window));
    EXPECT_FALSE(DesktopSpaces::windowID(desk.window(window)->element));
    EXPECT_TRUE(DesktopSpaces::recoverWindowElements(pid, { other }).empty());
    // A failed open stays failed for this platform, however often it is asked.
    desk.setFrameworkAvailable(sim::skyLightPath, true);
    EXPECT_TRUE(DesktopSpaces::current().empty());
    // Two opens in all, one per framework, despite several queries and SkyLight becoming available
    // again.
    EXPECT_EQ(desk.counters().frameworkOpens, 2);

    // Another installed platform opens them afresh.
    sim::SimDesktop scene;
    scene.addDisplay({ .frame = { 0, 0, 1440, 900 } });
    platform::ScopedPlatform installed(scene);
    EXPECT_EQ(DesktopSpaces::current().size(), 1u);
}

// Puts `window` on two desktops so reference() has to choose among them.
TEST_F(DesktopSpacesTest, Reference)
{
    auto& w = *desk.window(window);
    w.spaces = { desk.desktop(0, 1), desk.desktop(1, 0) };
    const auto desktops = DesktopSpaces::current();
    // DesktopSnapshot holds the display identifier, the index on that display and the space uuid.
    const DesktopSnapshot first(primaryID(), 1, desk.space(desk.desktop(0, 1))->uuid);
    const DesktopSnapshot onSecond(secondID(), 0, desk.space(desk.desktop(1, 0))->uuid);
    // With no preferred display, the window's first listed space wins: the primary's second
    // desktop.
    EXPECT_EQ(DesktopSpaces::reference(window, desktops, std::nullopt), first);
    // A preferred display that holds one of the window's spaces selects that space instead.
    EXPECT_EQ(DesktopSpaces::reference(window, desktops, secondID()), onSecond);
    // A preferred display holding none of them falls back to the first space.
    EXPECT_EQ(DesktopSpaces::reference(window, desktops, "ELSEWHERE"), first);
    EXPECT_FALSE(DesktopSpaces::reference(std::nullopt, desktops, std::nullopt));
    // The full-screen window's space is not among the listed desktops, so there is nothing to
    // refer to.
    EXPECT_FALSE(DesktopSpaces::reference(fullscreen, desktops, std::nullopt));
}

TEST_F(DesktopSpacesTest, RecoveryProbesAtMostItsLimitAndGivesEachWindowOnce)
{
    // Every element the search makes names the same window: it is returned once, and the other
    // window, never found, lets the search run to its last identifier (no probe costs time here).
    desk.registerSymbol(sim::hiServicesPath, "_AXUIElementGetWindow",
        std::function<platform::AXError(platform::AXUIElement, std::uint32_t*)>(
            [this](platform::AXUIElement, std::uint32_t* out) {
                *out = other;
                return platform::AXError::Success;
            }));
    // Counters restart here so only probes made by this one recovery are counted.
    desk.resetCounters();
    EXPECT_EQ(DesktopSpaces::recoverWindowElements(pid, { other, fullscreen }).size(), 1u);
    // 32767 probes is the limit the search may not exceed, reached because `fullscreen` is never
    // found.
    EXPECT_EQ(desk.counters().remoteTokenProbes, 32767);
}

// The token is 20 bytes: the 32-bit first argument little-endian (0x01020304 becomes 04 03 02 01),
// four zero bytes, four fixed bytes, then the 64-bit second argument little-endian.
TEST(DesktopSpacesToken, Layout)
{
    const auto token = DesktopSpaces::remoteToken(0x01020304, 0x1122334455667788ull);
    const std::vector<std::uint8_t> expected { 0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0x6F, 0x63, 0x6F, 0x63, 0x88, 0x77,
        0x66, 0x55, 0x44, 0x33, 0x22, 0x11 };
    EXPECT_EQ(token, expected);
}
