// Planning which live desktop each saved desktop becomes, and creating the missing ones.
#include "engine/windows/DesktopSpaces.h"

#include "async/Async.h"
#include "engine/Log.h"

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

} // namespace

std::int64_t desktopCount(const std::vector<NativeDesktop>& layout, const std::string& displayID)
{
    return std::count_if(
        layout.begin(), layout.end(), [&](const NativeDesktop& desktop) { return desktop.displayID == displayID; });
}

std::map<std::string, std::int64_t> preferredIndices(
    const std::vector<DesktopSnapshot>& saved, const DisplayMap& displays)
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
    if (!displays.current().empty())
        std::stable_partition(
            order.begin(), order.end(), [&](const std::string& displayID) { return displays.isConnected(displayID); });

    std::map<std::string, std::int64_t> planned;
    std::map<std::string, std::int64_t> nextFree;
    for (const auto& displayID : order) {
        const auto display = displays.target(displayID);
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

namespace {

// The planned position and the target display's live desktops, in layout order, of a saved
// desktop that takes part.
struct Candidate {
    std::int64_t position = 0;
    std::vector<const NativeDesktop*> desktops;
};

std::optional<Candidate> candidateFor(const DesktopSnapshot& desktop,
    const std::map<std::string, std::int64_t>& planned, const std::vector<NativeDesktop>& current,
    const DisplayMap& displays)
{
    const auto position = planned.find(desktop.id());
    if (position == planned.end())
        return std::nullopt;
    const auto display = displays.target(desktop.displayID);
    if (!display)
        return std::nullopt;
    Candidate out { position->second, {} };
    for (const auto& live : current) {
        if (live.displayID == display->id)
            out.desktops.push_back(&live);
    }
    return out;
}

// The free live desktop at the candidate's planned position, else the free one nearest to it
// (the lower on a tie); none when no live desktop stands at that position or none is free.
const NativeDesktop* byPosition(const Candidate& candidate, const std::set<std::uint64_t>& used)
{
    const auto at = [&](const NativeDesktop* live) { return live->index == candidate.position; };
    if (std::none_of(candidate.desktops.begin(), candidate.desktops.end(), at))
        return nullptr;
    const NativeDesktop* chosen = nullptr;
    for (const auto* live : candidate.desktops) {
        if (used.contains(live->id))
            continue;
        if (at(live))
            return live;
        // Live indices and planned positions are small, so the difference cannot overflow.
        if (!chosen || std::llabs(live->index - candidate.position) < std::llabs(chosen->index - candidate.position))
            chosen = live;
    }
    return chosen;
}

} // namespace

std::map<std::string, std::uint64_t> resolveTargets(
    const std::vector<DesktopSnapshot>& saved, const std::vector<NativeDesktop>& current, const DisplayMap& displays)
{
    const auto planned = preferredIndices(saved, displays);
    std::map<std::string, std::uint64_t> targets;
    std::set<std::uint64_t> used;

    for (const auto& desktop : saved) {
        const auto c = candidateFor(desktop, planned, current, displays);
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
        const auto c = candidateFor(desktop, planned, current, displays);
        if (!c)
            continue;
        if (const NativeDesktop* chosen = byPosition(*c, used)) {
            targets[desktop.id()] = chosen->id;
            used.insert(chosen->id);
        }
    }
    return targets;
}

async::Task<DesktopPreparation> prepare(
    std::vector<DesktopSnapshot> saved, DisplayMap displays, CreateDesktops createDesktops)
{
    DesktopPreparation result;
    if (saved.empty())
        co_return result;
    if (!createDesktops)
        createDesktops = DesktopSpaces::createDesktops;

    const auto planned = preferredIndices(saved, displays);
    std::map<std::string, std::int64_t> needed; // by target display identifier, visited in ascending order
    for (const auto& desktop : saved) {
        const auto position = planned.find(desktop.id());
        if (position == planned.end())
            continue;
        if (const auto display = displays.target(desktop.displayID))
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
    result.targets = resolveTargets(saved, layout, displays);
    co_return result;
}

} // namespace kavelo::DesktopSpaces
