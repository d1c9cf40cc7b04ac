#include "engine/capture/IntegrationMerge.h"

#include "engine/adapters/SafariPrivacy.h"
#include "engine/capture/CaptureFilter.h"
#include "engine/capture/ScriptWindowPairing.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_set>

namespace kavelo::IntegrationMerge {

namespace {

using Pairs = std::map<std::int64_t, std::int64_t>; // script window number -> window index

// Leaves out the windows paired with a script window that may be private; when such a script
// window cannot be paired, any window not paired with a normal one may be it, and only the windows
// paired with normal ones stay. True when windows went for that reason.
bool dropPrivateWindows(
    std::vector<WindowSnapshot>& windows, const std::vector<ScriptWindow>& scriptWindows, const Pairs& pairs)
{
    std::unordered_set<std::int64_t> privateIndices;
    std::unordered_set<std::int64_t> normalIndices;
    bool unpairedPrivate = false;
    for (const ScriptWindow& scriptWindow : scriptWindows) {
        const auto paired = pairs.find(scriptWindow.number);
        if (paired == pairs.end())
            unpairedPrivate = unpairedPrivate || scriptWindow.mayBePrivate;
        else if (scriptWindow.mayBePrivate)
            privateIndices.insert(paired->second);
        else
            normalIndices.insert(paired->second);
    }
    if (!unpairedPrivate) {
        std::erase_if(windows, [&](const WindowSnapshot& w) { return privateIndices.contains(w.index); });
        return false;
    }
    const std::size_t count = windows.size();
    std::erase_if(windows, [&](const WindowSnapshot& w) { return !normalIndices.contains(w.index); });
    return windows.size() < count;
}

// Keeps only the windows whose live window has one of `ids`. True when some went.
bool keepIncluded(
    std::vector<WindowSnapshot>& windows, const std::set<std::uint32_t>& ids, const std::vector<LiveWindow>& live)
{
    std::unordered_set<std::int64_t> keep;
    for (const LiveWindow& window : live) {
        if (window.windowID && ids.contains(*window.windowID))
            keep.insert(window.info.index);
    }
    const std::size_t count = windows.size();
    std::erase_if(windows, [&](const WindowSnapshot& w) { return !keep.contains(w.index); });
    return windows.size() < count;
}

// Safari names its context windows by window-server number: each takes the index of the live
// window with that number, or none.
void linkByWindowID(AppContext& context, const std::vector<LiveWindow>& live)
{
    for (ContextWindow& window : context.windows) {
        window.sourceWindowIndex.reset();
        if (!window.sourceWindowID)
            continue;
        const auto found = std::find_if(live.begin(), live.end(),
            [&](const LiveWindow& candidate) { return candidate.windowID == window.sourceWindowID; });
        if (found != live.end())
            window.sourceWindowIndex = found->info.index;
    }
}

// A script number is no window index: paired context windows take their window's index, the
// others none.
void linkByPairs(AppContext& context, const Pairs& pairs)
{
    for (ContextWindow& window : context.windows) {
        std::optional<std::int64_t> index;
        if (window.sourceWindowIndex) {
            if (const auto paired = pairs.find(*window.sourceWindowIndex); paired != pairs.end())
                index = paired->second;
        }
        window.sourceWindowIndex = index;
    }
}

} // namespace

Merged apply(Application application, const AdapterCaptureResult& result,
    const std::set<std::string, std::less<>>& excludedDomains)
{
    const bool isSafari = application.bundleIdentifier == SafariPrivacy::bundleIdentifier;
    Merged merged;
    std::vector<WindowSnapshot>& windows = application.windows;
    const std::size_t before = windows.size();

    // Script windows are paired against every window, so that a look-alike anywhere keeps a pair
    // from being taken as certain.
    Pairs pairs;
    if (result.scriptWindows)
        pairs = ScriptWindowPairing::pair(*result.scriptWindows, windows);

    std::erase_if(windows, [&](const WindowSnapshot& w) { return result.excludedWindowIndices.contains(w.index); });
    bool leftOutUnknown = result.scriptWindows && dropPrivateWindows(windows, *result.scriptWindows, pairs);
    if (result.includedWindowIDs) {
        const bool leftOut = keepIncluded(windows, *result.includedWindowIDs, application.live);
        leftOutUnknown = leftOutUnknown || (!isSafari && leftOut);
    }
    if (leftOutUnknown && windows.size() < before)
        merged.notes.push_back(
            application.name + ": windows that could not be told apart from private windows were left out.");
    merged.notes.insert(merged.notes.end(), result.notes.begin(), result.notes.end());

    std::optional<AppContext> context = result.context;
    if (context && isSafari)
        linkByWindowID(*context, application.live);
    else if (context && result.scriptWindows)
        linkByPairs(*context, pairs);
    context = CaptureFilter::removingDomains(excludedDomains, context);

    if (result.privacyUnverified) {
        // What a private window shows must not be kept, and no window can be told apart from one:
        // the windows stay (frame, desktop, state), their titles and documents do not.
        for (WindowSnapshot& window : windows) {
            window.title.reset();
            window.documentURL.reset();
        }
        context.reset();
    }

    if (result.failure)
        merged.notes.push_back(application.name + ": " + *result.failure);
    if (result.privacyUnverified)
        merged.notes.push_back(application.name + ": windows were kept without titles or tabs because "
            + *result.privacyUnverified + ", so browsing privacy could not be verified.");
    merged.windows = std::move(windows);
    merged.context = std::move(context);
    return merged;
}

} // namespace kavelo::IntegrationMerge
