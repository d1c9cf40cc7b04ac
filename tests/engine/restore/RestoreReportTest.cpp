/*
 * Checks the defaults of Restore::Options and how RestoreReport derives its counters from item
 * statuses: which kinds count where, which are summed, clamping at the int64 limits, status
 * equality and item identity across copies. Counters gathers the seven counter methods into one
 * comparable value, so each case is a single equality.
 */
#include "engine/restore/RestoreReport.h"
#include "engine/restore/RestoreOptions.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kavelo;
using Status = RestoreReport::Status;
using namespace std::chrono_literals;

namespace {

// Every test item shares the same app and bundle identifier; only the status and optional title
// vary.
RestoreReport::Item item(Status status, std::optional<std::string> title = std::nullopt)
{
    return RestoreReport::Item("Notes", "com.example.notes", std::move(title), std::move(status));
}

// Field order matches countersOf and the positional braces of the mixed case.
struct Counters {
    std::int64_t restored = 0, adjusted = 0, launched = 0, createdDesktops = 0, opened = 0, skipped = 0, failed = 0;
    friend bool operator==(const Counters&, const Counters&) = default;
};

Counters countersOf(const RestoreReport& report)
{
    return { report.restored(), report.adjusted(), report.launched(), report.createdDesktops(), report.opened(),
        report.skipped(), report.failed() };
}

} // namespace

TEST(RestoreOptions, Defaults)
{
    const Restore::Options options;
    EXPECT_EQ(options.launchTimeout, 15s);
    EXPECT_FALSE(options.cleanSlate);
    EXPECT_EQ(options.settleDelay, 1s);
    EXPECT_TRUE(options.enabledAdapters.empty());
}

TEST(RestoreReport, EmptyReport)
{
    const RestoreReport report;
    EXPECT_TRUE(report.items.empty());
    EXPECT_EQ(report.duration, 0s);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(countersOf(report), Counters {});
}

TEST(RestoreReport, Counters)
{
    struct Case {
        const char* name;
        std::vector<Status> statuses;
        Counters expected;
    };
    // In the mixed case, restored is 2 because adjusted also counts as restored, opened is 7,
    // created desktops 2, and the note adds nothing.
    const std::vector<Case> cases {
        { "adjusted counts as restored too", { Status::adjusted() }, { .restored = 1, .adjusted = 1 } },
        { "restored", { Status::restored(), Status::restored() }, { .restored = 2 } },
        { "launched", { Status::launched() }, { .launched = 1 } },
        { "opened is a sum", { Status::opened(3), Status::opened(2), Status::opened(0) }, { .opened = 5 } },
        { "created desktops is a sum", { Status::createdDesktops(1), Status::createdDesktops(4) },
            { .createdDesktops = 5 } },
        { "a note counts nowhere", { Status::note("Hidden") }, {} },
        { "skipped whatever the reason", { Status::skipped("not installed"), Status::skipped("other") },
            { .skipped = 2 } },
        { "failed whatever the message", { Status::failed("a"), Status::failed("a") }, { .failed = 2 } },
        { "mixed",
            { Status::restored(), Status::adjusted(), Status::launched(), Status::opened(7), Status::note("Quit"),
                Status::createdDesktops(2), Status::skipped("x"), Status::failed("y") },
            { 2, 1, 1, 2, 7, 1, 1 } },
    };
    for (const auto& c : cases) {
        RestoreReport report;
        for (const auto& status : c.statuses)
            report.items.push_back(item(status));
        EXPECT_EQ(countersOf(report), c.expected) << c.name;
    }
}

TEST(RestoreReport, SumsStopAtTheLimitInsteadOfOverflowing)
{
    // Three opened(max) and three createdDesktops(max) would overflow int64; the sums stop at max,
    // and at min when min and -1 are added.
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    RestoreReport report;
    for (int i = 0; i < 3; ++i) {
        report.items.push_back(item(Status::opened(max)));
        report.items.push_back(item(Status::createdDesktops(max)));
    }
    EXPECT_EQ(report.opened(), max);
    EXPECT_EQ(report.createdDesktops(), max);

    RestoreReport negative;
    negative.items.push_back(item(Status::opened(std::numeric_limits<std::int64_t>::min())));
    negative.items.push_back(item(Status::opened(-1)));
    EXPECT_EQ(negative.opened(), std::numeric_limits<std::int64_t>::min());
}

TEST(RestoreReport, StatusEquality)
{
    EXPECT_EQ(Status::failed("no display"), Status::failed("no display"));
    EXPECT_NE(Status::failed("no display"), Status::failed("no displays"));
    EXPECT_NE(Status::failed("x"), Status::skipped("x"));
    EXPECT_NE(Status::note("x"), Status::failed("x"));
    EXPECT_NE(Status::restored(), Status::adjusted());
    EXPECT_EQ(Status::opened(2), Status::opened(2));
    EXPECT_NE(Status::opened(2), Status::opened(3));
    EXPECT_NE(Status::opened(2), Status::createdDesktops(2));
    EXPECT_EQ(Status::launched(), Status::launched());

    EXPECT_EQ(Status::createdDesktops(4).count(), 4);
    EXPECT_EQ(Status::skipped("not installed").text(), "not installed");
    EXPECT_EQ(Status::restored().kind(), Status::Kind::restored);
}

TEST(RestoreReport, ItemsKeepTheirIdentity)
{
    // Two items with equal fields still get different ids; a copy keeps its id, and changing the
    // copy's status leaves the original as it was.
    const auto a = item(Status::restored(), "Draft");
    const auto b = item(Status::restored(), "Draft");
    EXPECT_NE(a.id(), b.id());

    auto copy = a;
    EXPECT_EQ(copy.id(), a.id());
    copy.status = Status::failed("changed");
    EXPECT_EQ(a.status, Status::restored());
}
