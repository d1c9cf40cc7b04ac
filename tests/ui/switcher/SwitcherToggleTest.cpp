/*
 * Checks SwitcherToggle's choice of whether a toggle opens the switcher: it stays shut while
 * visible, or when a close was recorded less than closingWindow before the click, because the
 * click's own focus change closes it first. Each case uses a fresh toggle so that no recorded
 * closing carries over.
 */
#include "ui/switcher/logic/SwitcherToggle.h"

#include <gtest/gtest.h>

using namespace kavelo::ui;
using namespace std::chrono_literals;

TEST(SwitcherToggle, ASecondClickClosesTheSwitcherThatTheClickHadAlreadyClosed)
{
    // An hour past the clock's epoch, so subtracting up to 2s still gives a time after it.
    const auto t0 = SwitcherToggle::Clock::time_point {} + 1h;
    struct Case {
        const char* what;
        bool visible;
        std::optional<std::chrono::milliseconds> closedBefore;
        bool opens;
    };
    const Case cases[] {
        { "never open", false, std::nullopt, true },
        { "open: the toggle closes it", true, std::nullopt, false },
        { "closed by the click's focus change just before", false, 30ms, false },
        { "closed a while ago", false, 2s, true },
        { "closed at the edge of the window", false, SwitcherToggle::closingWindow, true },
    };
    for (const auto& c : cases) {
        SwitcherToggle toggle;
        if (c.closedBefore)
            toggle.closed(t0 - *c.closedBefore);
        EXPECT_EQ(toggle.opens(c.visible, t0), c.opens) << c.what;
    }
    // The closing is used up by the toggle that took it for the close: a third click opens again.
    SwitcherToggle toggle;
    toggle.closed(t0);
    EXPECT_FALSE(toggle.opens(false, t0 + 20ms));
    EXPECT_TRUE(toggle.opens(false, t0 + 100ms));
}
