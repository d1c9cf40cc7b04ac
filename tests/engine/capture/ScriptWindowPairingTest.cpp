#include "engine/capture/ScriptWindowPairing.h"

#include <gtest/gtest.h>

using namespace kavelo;

namespace {

WindowSnapshot window(std::int64_t index, Rect frame)
{
    WindowSnapshot snapshot;
    snapshot.index = index;
    snapshot.frame = frame;
    return snapshot;
}

} // namespace

TEST(ScriptWindowPairing, PairsOnlyWithCertainty)
{
    const std::vector<WindowSnapshot> windows {
        window(0, Rect(0, 30, 800, 600)),
        window(2, Rect(100.4, 129.6, 700.2, 500)), // fractional: within a point of the script's numbers
        window(5, Rect(0, 0, 1440, 900)), window(7, Rect(0, 0, 1440, 900)), // a look-alike of window 5
    };
    const std::vector<ScriptWindow> script {
        { 0, Rect(100, 130, 700, 500), false }, // window 2
        { 1, std::nullopt, false }, // bounds unreadable
        { 2, Rect(0, 0, 1440, 900), true }, // two windows match
        { 3, Rect(0, 30, 800, 600), false }, // window 0, but...
        { 4, Rect(0.5, 30, 800, 600), false }, // ...so does this one: neither is certain
        { 5, Rect(900, 900, 10, 10), false }, // nothing matches
    };
    const std::map<std::int64_t, std::int64_t> expected { { 0, 2 } };
    EXPECT_EQ(ScriptWindowPairing::pair(script, windows), expected);
    EXPECT_TRUE(ScriptWindowPairing::pair({}, windows).empty());
    EXPECT_TRUE(ScriptWindowPairing::pair(script, {}).empty());
}
