#pragma once

#include "engine/model/DesktopSnapshot.h"
#include "engine/model/WorkspaceSnapshot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kavelo::Restore {

// Every desktop a snapshot refers to, once each, ordered by display identifier (plain byte order)
// and then by index. Candidates are the recorded desktops, then the desktop of each window
// (applications and windows in saved order). Of the candidates that share a key (DesktopSnapshot::id),
// the first one with a uuid is kept; while none has one, the latest candidate stands. Nothing is
// filtered out: a desktop of a display that is no longer connected is returned as well.
std::vector<DesktopSnapshot> desktopReferences(const WorkspaceSnapshot& snapshot);

// The number a person reads for the desktop at `index` (counted from 0): index + 1 in decimal,
// exact over the whole range of the index (INT64_MAX gives "9223372036854775808").
std::string desktopNumber(std::int64_t index);

} // namespace kavelo::Restore
