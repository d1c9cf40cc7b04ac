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
    const std::vector<const ContextAdapter*> list { &finder, &chromium, &safari, &anotherSafari };
    using Enabled = std::set<std::string, std::less<>>;

    struct Case {
        std::string bundle;
        Enabled enabled;
        const ContextAdapter* expected;
    };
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
    EXPECT_TRUE(Adapters::unavailable().empty());
    EXPECT_EQ(&Adapters::all(), &Adapters::all()); // built once

    // Whatever is registered keeps the fixed order, each identifier once.
    const std::vector<std::string> order { "finder", "chromium", "safari" };
    std::size_t next = 0;
    for (const ContextAdapter* adapter : Adapters::all()) {
        const auto found = std::find(order.begin() + static_cast<std::ptrdiff_t>(next), order.end(), adapter->id());
        ASSERT_NE(found, order.end()) << adapter->id() << " is unknown or out of order";
        next = static_cast<std::size_t>(found - order.begin()) + 1;
    }
    EXPECT_EQ(Adapters::adapter("com.apple.Safari", {}), nullptr);
}
