// Planning which live desktop each saved desktop becomes, and creating the missing ones.
#include "engine/windows/DesktopSpaces.h"

#include "async/Async.h"
#include "engine/Log.h"
#include "engine/windows/DisplayMapper.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace kavelo::DesktopSpaces {

namespace {

constexpr std::int64_t plannedPositions = 16;

bool plannable(const DesktopSnapshot& desktop)
{
    return desktop.index >= 0 && desktop.index < plannedPositions;
}

std::optional<DisplaySnapshot> target(const std::string& displayID, const std::vector<DisplaySnapshot>& savedDisplays,
    const std::vector<DisplaySnapshot>& currentDisplays)
{
    return DisplayMapper::targetDisplay(displayID, savedDisplays, currentDisplays);
}

} // namespace

std::int64_t desktopCount(const std::vector<NativeDesktop>& layout, const std::string& displayID)
{
    return std::count_if(
        layout.begin(), layout.end(), [&](const NativeDesktop& desktop) { return desktop.displayID == displayID; });
}

std::map<std::string, std::int64_t> preferredIndices(const std::vector<DesktopSnapshot>& saved,
    const std::vector<DisplaySnapshot>& savedDisplays, const std::vector<DisplaySnapshot>& currentDisplays)
{
    std::map<std::string, std::vector<const DesktopSnapshot*>> groups;
    for (const auto& desktop : saved) {
        if (plannable(desktop))
            groups[desktop.displayID].push_back(&desktop);
    }

    std::vector<std::string> order;
    order.reserve(groups.size());
    for (const auto& [displayID, group] : groups)
        order.push_back(displayID); // ascending
    const auto present = [&](const std::string& displayID) {
        return std::any_of(currentDisplays.begin(), currentDisplays.end(),
            [&](const DisplaySnapshot& display) { return display.id == displayID; });
    };
    if (!currentDisplays.empty())
        std::stable_partition(order.begin(), order.end(), present);

    std::map<std::string, std::int64_t> planned;
    std::map<std::string, std::int64_t> nextFree;
    for (const auto& displayID : order) {
        const auto display = target(displayID, savedDisplays, currentDisplays);
        if (!display)
            continue;
        const std::int64_t base = nextFree.contains(display->id) ? nextFree[display->id] : 0;
        std::int64_t largest = 0;
        for (const auto* desktop : groups[displayID]) {
            planned[desktop->id()] = desktop->index + base;
            largest = std::max(largest, desktop->index);
        }
        nextFree[display->id] = base + largest + 1;
    }
    return planned;
}

// One pass over the saved desktops with the fallbacks of each in place; one point above the bar.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
std::map<std::string, std::uint64_t> resolveTargets(const std::vector<DesktopSnapshot>& saved,
    const std::vector<NativeDesktop>& current, const std::vector<DisplaySnapshot>& savedDisplays,
    const std::vector<DisplaySnapshot>& currentDisplays)
{
    const auto planned = preferredIndices(saved, savedDisplays, currentDisplays);
    std::map<std::string, std::uint64_t> targets;
    std::set<std::uint64_t> used;

    // The planned position and the target display's live desktops, in layout order, of a saved
    // desktop that takes part.
    struct Candidate {
        std::int64_t position = 0;
        std::vector<const NativeDesktop*> desktops;
    };
    const auto candidate = [&](const DesktopSnapshot& desktop) -> std::optional<Candidate> {
        const auto position = planned.find(desktop.id());
        if (position == planned.end())
            return std::nullopt;
        const auto display = target(desktop.displayID, savedDisplays, currentDisplays);
        if (!display)
            return std::nullopt;
        Candidate out { position->second, {} };
        for (const auto& live : current) {
            if (live.displayID == display->id)
                out.desktops.push_back(&live);
        }
        return out;
    };

    for (const auto& desktop : saved) {
        const auto c = candidate(desktop);
        if (!c || !desktop.uuid)
            continue;
        const auto match = std::find_if(c->desktops.begin(), c->desktops.end(),
            [&](const NativeDesktop* live) { return live->uuid == desktop.uuid; });
        if (match == c->desktops.end() || used.contains((*match)->id))
            continue;
        targets[desktop.id()] = (*match)->id;
        used.insert((*match)->id);
    }

    for (const auto& desktop : saved) {
        if (targets.contains(desktop.id()))
            continue;
        const auto c = candidate(desktop);
        if (!c)
            continue;
        const auto at = [&](const NativeDesktop* live) { return live->index == c->position; };
        if (std::none_of(c->desktops.begin(), c->desktops.end(), at))
            continue;
        std::vector<const NativeDesktop*> free;
        for (const auto* live : c->desktops) {
            if (!used.contains(live->id))
                free.push_back(live);
        }
        if (free.empty())
            continue;
        const NativeDesktop* chosen = nullptr;
        if (const auto exact = std::find_if(free.begin(), free.end(), at); exact != free.end()) {
            chosen = *exact;
        } else {
            for (const auto* live : free) {
                // Live indices and planned positions are small, so the difference cannot overflow.
                if (!chosen || std::llabs(live->index - c->position) < std::llabs(chosen->index - c->position))
                    chosen = live;
            }
        }
        targets[desktop.id()] = chosen->id;
        used.insert(chosen->id);
    }
    return targets;
}

async::Task<DesktopPreparation> prepare(std::vector<DesktopSnapshot> saved, std::vector<DisplaySnapshot> savedDisplays,
    std::vector<DisplaySnapshot> currentDisplays, CreateDesktops createDesktops)
{
    DesktopPreparation result;
    if (saved.empty())
        co_return result;
    if (!createDesktops)
        createDesktops = DesktopSpaces::createDesktops;

    const auto planned = preferredIndices(saved, savedDisplays, currentDisplays);
    std::map<std::string, std::int64_t> needed; // by target display identifier, visited in ascending order
    for (const auto& desktop : saved) {
        const auto position = planned.find(desktop.id());
        if (position == planned.end())
            continue;
        if (const auto display = target(desktop.displayID, savedDisplays, currentDisplays))
            needed[display->id] = std::max(needed[display->id], position->second + 1);
    }

    auto layout = current();
    if (layout.empty()) {
        result.failures.push_back(unreadableLayoutFailure);
        co_return result;
    }
    for (const auto& [displayID, total] : needed) {
        const auto present = desktopCount(layout, displayID);
        if (async::isCancelled())
            break;
        if (total - present <= 0)
            continue;
        auto creation = createDesktops(total, displayID);
        DesktopCreation created;
        try {
            created = co_await std::move(creation);
        } catch (const async::CancelledError&) {
            // Preparation always returns; the loop ends at its next test of cancellation.
        }
        result.created += created.created;
        if (created.failure) {
            result.failures.push_back(*created.failure);
            Log::restore().error({ "Desktop creation: ", platform::Logger::publicValue(*created.failure) });
        }
        layout = current();
        // A layout that cannot be read now would count no desktops on the displays still to visit
        // and create them all again: stop as when it could not be read at all.
        if (layout.empty()) {
            result.failures.push_back(result.created > 0 ? layoutLostFailure : unreadableLayoutFailure);
            co_return result;
        }
    }
    result.targets = resolveTargets(saved, layout, savedDisplays, currentDisplays);
    co_return result;
}

} // namespace kavelo::DesktopSpaces
