#include "engine/adapters/SafariPrivacy.h"
#include "engine/windows/Accessibility.h"

#include "support/ScriptHostFixture.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using sim::SafariWindowKind;
using sim::SimElement;

namespace {

class SafariPrivacyTest : public ScriptHostTest {
protected:
    SafariPrivacyTest() { pid = desk.addApplication({ .bundleIdentifier = "com.apple.Safari", .name = "Safari" }).pid; }

    std::uint32_t window(SafariWindowKind kind)
    {
        return host.addSafariWindow({ .pid = pid, .frame = Rect(100, 100, 900, 600) }, {}, kind).number;
    }

    std::uint32_t window(std::vector<SimElement> children)
    {
        const std::uint32_t number = window(SafariWindowKind::HiddenToolbar);
        desk.window(number)->children = std::move(children);
        return number;
    }

    static SimElement field(std::optional<std::string> description = std::string("smart search field"))
    {
        return SimElement { "AXTextField", "WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD", std::move(description), {} };
    }

    // `inner` nested `levels` groups deep.
    static SimElement nested(SimElement inner, int levels)
    {
        for (int i = 0; i < levels; ++i)
            inner = SimElement { "AXGroup", std::nullopt, std::nullopt, { std::move(inner) } };
        return inner;
    }

    static SimElement toolbar(std::vector<SimElement> children)
    {
        return SimElement { "AXToolbar", std::nullopt, std::nullopt, std::move(children) };
    }

    std::int32_t pid = 0;
};

} // namespace

TEST_F(SafariPrivacyTest, OnlyWindowsShowingTheNormalAddressFieldAreVerified)
{
    EXPECT_TRUE(SafariPrivacy::normalWindowIDs(pid).empty());
    EXPECT_TRUE(SafariPrivacy::normalWindowIDs(9999).empty());

    const auto normal = window(SafariWindowKind::Normal);
    window(SafariWindowKind::Private);
    window(SafariWindowKind::Locked);
    window(SafariWindowKind::HiddenToolbar);
    window(SafariWindowKind::OtherLanguage);
    window(SafariWindowKind::Loading);

    const auto windows = Accessibility::windows(pid, true);
    EXPECT_EQ(windows.size(), 6u);
    EXPECT_EQ(SafariPrivacy::normalWindowIDs(windows), std::set<std::uint32_t> { normal });
    EXPECT_EQ(SafariPrivacy::normalWindowIDs(pid), std::set<std::uint32_t> { normal });
}

// Safari does not list its windows on a desktop that is not shown; they are found through the
// window server (the windows a caller holds are taken as they are) and checked the same way, so a
// normal one there is verified and a private one is not.
TEST_F(SafariPrivacyTest, WindowsOnADesktopNotShownAreCheckedToo)
{
    const auto shown = window(SafariWindowKind::Normal);
    const auto away = window(SafariWindowKind::Normal);
    const auto awayPrivate = window(SafariWindowKind::Private);
    const auto second = desk.addDesktop(desk.displays().front()->number);
    desk.window(away)->spaces = { second };
    desk.window(awayPrivate)->spaces = { second };

    ASSERT_EQ(Accessibility::windows(pid, false).size(), 1u) << "Safari lists the shown one only";
    const auto held = Accessibility::windows(pid, true);
    ASSERT_EQ(held.size(), 3u);

    EXPECT_EQ(SafariPrivacy::normalWindowIDs(pid), (std::set<std::uint32_t> { shown, away }));
    EXPECT_EQ(SafariPrivacy::normalWindowIDs(held), (std::set<std::uint32_t> { shown, away }));
}

TEST_F(SafariPrivacyTest, TheSearchIsBoundedInDepthAndTakesAnyToolbar)
{
    const auto sevenDeep = window({ toolbar({ nested(field(), 6) }) }); // 7 levels below the toolbar
    window({ toolbar({ nested(field(), 7) }) });
    const auto secondToolbar = window({ toolbar({}), toolbar({ field() }) });
    // A matching identifier whose description cannot be read does not match; its children count.
    const auto childOfUnreadable = window({ toolbar(
        { SimElement { "AXTextField", "WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD", std::nullopt, { field() } } }) });
    window({ toolbar({ field(std::nullopt) }) });
    window({ SimElement { "AXGroup", std::nullopt, std::nullopt, { toolbar({ field() }) } } }); // not a child toolbar

    EXPECT_EQ(
        SafariPrivacy::normalWindowIDs(pid), (std::set<std::uint32_t> { sevenDeep, secondToolbar, childOfUnreadable }));
}

TEST_F(SafariPrivacyTest, AVerifiedWindowWithoutAWindowNumberIsLeftOut)
{
    window(SafariWindowKind::Normal);
    desk.removeSymbol("_AXUIElementGetWindow");
    EXPECT_TRUE(SafariPrivacy::normalWindowIDs(pid).empty());
}

// A Safari that stops answering in the middle of the check cannot hold it beyond its one deadline.
TEST_F(SafariPrivacyTest, OneDeadlineBoundsTheWholeCheck)
{
    for (int i = 0; i < 10; ++i)
        window(SafariWindowKind::Normal);
    const auto windows = Accessibility::windows(pid, true);
    ASSERT_EQ(windows.size(), 10u);
    desk.options().accessibilityCallTime = 1ms;
    const auto checked = clock.monotonicNow();
    desk.schedule(2ms, [this](sim::SimDesktop& d) { d.setResponsive(pid, false); });

    EXPECT_TRUE(SafariPrivacy::normalWindowIDs(windows).empty());
    EXPECT_LE(clock.monotonicNow() - checked, SafariPrivacy::budget + 10ms);

    // Slow answers: the windows examined before the deadline count, the others do not.
    desk.setResponsive(pid, true);
    desk.options().accessibilityCallTime = 40ms;
    const auto start = clock.monotonicNow();
    const std::set<std::uint32_t> slow = SafariPrivacy::normalWindowIDs(windows);
    EXPECT_LE(clock.monotonicNow() - start, SafariPrivacy::budget + 40ms);
    EXPECT_FALSE(slow.empty());
    EXPECT_LT(slow.size(), 10u);
}
