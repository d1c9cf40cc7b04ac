/*
 * Checks which running applications a clean slate may act on. Only regular applications are
 * affected, and only when their bundle identifier is not saved in the workspace, is not exactly
 * com.apple.finder, and is neither the built-in identifier nor the identifier this program runs
 * under, when one is passed. An empty identifier is affected.
 */
#include "engine/restore/CleanSlatePolicy.h"

#include "base/Version.h"

#include <gtest/gtest.h>

using namespace kavelo;

TEST(CleanSlatePolicy, ShouldAffect)
{
    const std::set<std::string, std::less<>> saved { "com.example.editor", "com.example.empty" };
    // The identifier this program currently runs under, excluded only while it is passed in.
    const std::optional<std::string> running = std::string("org.example.Kavelo-dev");
    const std::string builtIn(kBundleIdentifier);

    struct Case {
        std::string bundleIdentifier;
        bool isRegular;
        std::optional<std::string> ownRunning;
        bool expected;
    };
    const std::vector<Case> cases {
        { "com.example.other", true, running, true },
        { "com.example.other", false, running, false }, // accessory or background agent
        { "com.example.editor", true, running, false }, // saved in the workspace
        { "com.example.empty", true, running, false }, // saved, whatever its windows
        { "com.apple.finder", true, running, false },
        { "com.apple.Finder", true, running, true }, // exact comparison only
        { builtIn, true, std::nullopt, false },
        { "org.example.Kavelo-dev", true, running, false }, // this program under another identifier
        { "org.example.Kavelo-dev", true, std::nullopt, true },
        { "", true, running, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanSlatePolicy::shouldAffect(c.bundleIdentifier, c.isRegular, saved, c.ownRunning), c.expected)
            << c.bundleIdentifier << " regular=" << c.isRegular;
}
