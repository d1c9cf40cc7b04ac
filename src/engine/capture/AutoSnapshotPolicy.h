#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// When automatic session snapshots run. Intervals are whole minutes; 0 means off. Pure; any thread.
namespace kavelo::AutoSnapshotPolicy {

// The intervals offered, in order: 0 (off), 5, 10, 30, 60.
const std::vector<std::int64_t>& intervals();

// A stored interval read back: itself when it is one of intervals(), otherwise (none, or any other
// value such as 15 or -5) 0.
std::int64_t interval(std::optional<std::int64_t> stored);

// Whether a periodic snapshot may run now: the interval is offered and above 0, the first-run flow
// is done, the accessibility permission is granted and no other activity is under way.
bool shouldCapture(std::int64_t minutes, bool onboarded, bool trusted, bool busy);

// Whether switching from `previousMinutes` to `minutes` starts with a snapshot at once: only when
// the feature goes from off (0) to an offered interval above 0.
bool captureImmediately(std::int64_t previousMinutes, std::int64_t minutes);

} // namespace kavelo::AutoSnapshotPolicy
