/*
 * Computes the report's counters afresh from its items on each call: tallies count the items whose
 * status kind matches, and the two totals add up the counts of one kind, clamped to the 64-bit
 * range.
 */
#include "engine/restore/RestoreReport.h"

#include <limits>

namespace kavelo {

namespace {

using Kind = RestoreReport::Status::Kind;

// Counts the items whose status kind the predicate accepts; an empty list gives 0.
template <typename Predicate> std::int64_t countWhere(const std::vector<RestoreReport::Item>& items, Predicate matches)
{
    std::int64_t count = 0;
    for (const auto& item : items) {
        if (matches(item.status.kind()))
            ++count;
    }
    return count;
}

std::int64_t sumOf(const std::vector<RestoreReport::Item>& items, Kind kind)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t sum = 0;
    for (const auto& item : items) {
        if (item.status.kind() != kind)
            continue;
        const std::int64_t n = item.status.count();
        // Clamps instead of overflowing: with sum at max - 2 and n = 5 the sum becomes max; a
        // negative count that would go below min holds it at min.
        if (n > 0 && sum > max - n)
            sum = max;
        else if (n < 0 && sum < min - n)
            sum = min;
        else
            sum += n;
    }
    return sum;
}

} // namespace

std::int64_t RestoreReport::restored() const
{
    // An adjusted window counts here as well as in adjusted(), so restored() is never below
    // adjusted().
    return countWhere(items, [](Kind kind) { return kind == Kind::restored || kind == Kind::adjusted; });
}

std::int64_t RestoreReport::adjusted() const
{
    return countWhere(items, [](Kind kind) { return kind == Kind::adjusted; });
}

std::int64_t RestoreReport::launched() const
{
    return countWhere(items, [](Kind kind) { return kind == Kind::launched; });
}

std::int64_t RestoreReport::createdDesktops() const
{
    return sumOf(items, Kind::createdDesktops);
}

std::int64_t RestoreReport::opened() const
{
    return sumOf(items, Kind::opened);
}

std::int64_t RestoreReport::skipped() const
{
    return countWhere(items, [](Kind kind) { return kind == Kind::skipped; });
}

std::int64_t RestoreReport::failed() const
{
    return countWhere(items, [](Kind kind) { return kind == Kind::failed; });
}

bool RestoreReport::broughtNothingBack() const
{
    // Needs at least one failure or skip, so an empty report or one with only notes is false. A
    // cancelled run is always false. Created desktops are not weighed.
    return !cancelled && (failed() > 0 || skipped() > 0) && restored() == 0 && launched() == 0 && opened() == 0;
}

} // namespace kavelo
