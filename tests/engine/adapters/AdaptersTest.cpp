/*
 * Checks how Adapters picks an adapter for an application. adapter walks a list in order and
 * returns the first adapter whose id is in the enabled set and whose bundle identifiers contain
 * the application's, or null if none does. The overload without a list uses the built-in registry
 * returned by all(). StandIn gives fixed answers, so only the selection is exercised.
 */
#include "engine/adapters/Adapters.h"

#include "async/Async.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kavelo;

namespace {

// Stands in for a real integration: fixed identity, empty results.
class StandIn final : public ContextAdapter {
public:
    StandIn(std::string id, std::set<std::string> bundles)
        : m_id(std::move(id))
        , m_bundles(std::move(bundles))
    {
    }
    std::string id() const override { return m_id; }
    std::string name() const override { return m_id + " name"; }
    std::set<std::string> bundleIdentifiers() const override { return m_bundles; }
    std::string privacyNote() const override { return "note"; }
    async::Task<AdapterCaptureResult> capture(std::string) const override { co_return AdapterCaptureResult(); }
    async::Task<AdapterRestoreResult> restore(AppContext, std::optional<AppContext>, std::string) const override
    {
        co_return AdapterRestoreResult(0, 0, {});
    }

private:
    std::string m_id;
    std::set<std::string> m_bundles;
};

} // namespace

TEST(Adapters, SelectionTakesTheFirstEnabledAdapterServingTheApplication)
{
    const StandIn finder("finder", { "com.apple.finder" });
    const StandIn chromium("chromium",
        { "com.google.Chrome", "com.brave.Browser", "com.microsoft.edgemac", "company.thebrowser.Browser" });
    const StandIn safari("safari", { "com.apple.Safari" });
    const StandIn anotherSafari("safari-too", { "com.apple.Safari" });
    // safari and safari-too serve the same bundle, so their order in this list settles which one
    // wins.
    const std::vector<const ContextAdapter*> list { &finder, &chromium, &safari, &anotherSafari };
    using Enabled = std::set<std::string, std::less<>>;

    struct Case {
        std::string bundle;
        Enabled enabled;
        const ContextAdapter* expected;
    };
    // Ids and bundle identifiers must match exactly, including case. An empty enabled set selects
    // nothing. An adapter that serves the bundle but is not enabled is skipped, even when another
    // enabled adapter serves other bundles.
    const std::vector<Case> cases {
        { "com.apple.Safari", {}, nullptr },
        { "com.apple.finder", { "unknown", "Finder" }, nullptr }, // unknown identifiers, exact case
        { "com.apple.Safari", { "chromium", "safari" }, &safari },
        { "com.brave.Browser", { "chromium", "safari" }, &chromium },
        { "com.apple.Safari", { "chromium" }, nullptr },
        { "com.apple.safari", { "safari" }, nullptr }, // bundle identifiers compare exactly
        { "com.apple.Safari", { "safari-too", "safari" }, &safari }, // registry order decides
        { "com.apple.Safari", { "safari-too" }, &anotherSafari },
        { "com.apple.finder", { "finder", "chromium", "safari" }, &finder },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Adapters::adapter(list, c.bundle, c.enabled), c.expected) << c.bundle;
}

TEST(Adapters, RegistryOrderAndUnavailableList)
{
    // No adapter is reported unavailable, and all() hands back the same list object on each call.
    EXPECT_TRUE(Adapters::unavailable().empty());
    EXPECT_EQ(&Adapters::all(), &Adapters::all()); // built once

    std::vector<std::string> ids;
    for (const ContextAdapter* adapter : Adapters::all())
        ids.push_back(adapter->id());
    // Registry order decides selection ties: finder, then chromium, then safari.
    EXPECT_EQ(ids, (std::vector<std::string> { "finder", "chromium", "safari" }));
    EXPECT_EQ(Adapters::all()[0]->name(), "Finder");
    EXPECT_EQ(Adapters::all()[2]->privacyNote(),
        "Records tabs only in windows verified as normal browsing. Private, locked, hidden-toolbar and "
        "unrecognized-language windows are skipped. Currently supports English Safari.");
    // The registry overload gives the same answers as the list form applied to all().
    EXPECT_EQ(Adapters::adapter("com.brave.Browser", { "chromium", "safari" }), Adapters::all()[1]);
    EXPECT_EQ(Adapters::adapter("com.apple.Safari", { "chromium", "safari" }), Adapters::all()[2]);
    EXPECT_EQ(Adapters::adapter("com.apple.Safari", { "chromium" }), nullptr);
    EXPECT_EQ(Adapters::adapter("com.apple.Safari", {}), nullptr);
}
