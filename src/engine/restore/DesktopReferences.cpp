/*
 * Gathers the desktops a snapshot mentions into one ordered list without duplicates, and numbers
 * desktops for display.
 */
#include "engine/restore/DesktopReferences.h"

#include <algorithm>
#include <unordered_map>

namespace kavelo::Restore {

std::vector<DesktopSnapshot> desktopReferences(const WorkspaceSnapshot& snapshot)
{
    std::vector<DesktopSnapshot> kept;
    std::unordered_map<std::string, std::size_t> positionByKey;

    const auto consider = [&](const DesktopSnapshot& candidate) {
        // The map keeps each key's slot in kept, so repeats update that slot. For A without a
        // uuid, then B and C with one, B replaces A and C is dropped.
        const auto [it, inserted] = positionByKey.try_emplace(candidate.id(), kept.size());
        if (inserted) {
            kept.push_back(candidate);
            return;
        }
        DesktopSnapshot& current = kept[it->second];
        if (!current.uuid)
            current = candidate;
    };

    if (snapshot.desktops) {
        for (const auto& desktop : *snapshot.desktops)
            consider(desktop);
    }
    for (const auto& application : snapshot.applications) {
        for (const auto& window : application.windows) {
            if (window.desktop)
                consider(*window.desktop);
        }
    }

    std::stable_sort(kept.begin(), kept.end(), [](const DesktopSnapshot& a, const DesktopSnapshot& b) {
        if (a.displayID != b.displayID)
            return a.displayID < b.displayID;
        return a.index < b.index;
    });
    return kept;
}

std::string desktopNumber(std::int64_t index)
{
    if (index < 0)
        return std::to_string(index + 1);
    // Casting before adding avoids signed overflow at INT64_MAX; negative values cannot overflow,
    // so -1 gives "0".
    return std::to_string(static_cast<std::uint64_t>(index) + 1);
}

} // namespace kavelo::Restore
