#include "engine/model/NativeTabs.h"

#include "platform/KnownIdentifiers.h"

#include <algorithm>
#include <unordered_map>

namespace kavelo::NativeTabs {

namespace {

bool areLookAlikes(const WindowSnapshot& a, const WindowSnapshot& b)
{
    return a.frame == b.frame && a.isFullscreen == b.isFullscreen && a.isMinimized == b.isMinimized
        && a.displayID == b.displayID && a.subrole == b.subrole;
}

TabSnapshot tabOf(const WindowSnapshot& window)
{
    return TabSnapshot(window.title, window.documentURL);
}

// An empty tab list says no more than an absent one: a window always shows itself as a tab.
bool hasTabs(const WindowSnapshot& window)
{
    return window.tabs && !window.tabs->empty();
}

std::size_t combine(std::size_t seed, std::size_t value)
{
    return seed ^ (value + 0x9E3779B97F4A7C15u + (seed << 6) + (seed >> 2));
}

std::size_t hashNumber(double value)
{
    return value == 0 ? 0 : std::hash<double> {}(value); // both zeros compare equal
}

std::size_t hashText(const std::optional<std::string>& text)
{
    return text ? combine(1, std::hash<std::string> {}(*text)) : 0;
}

// Equal for look-alikes.
std::size_t lookAlikeHash(const WindowSnapshot& window)
{
    std::size_t seed = 0;
    for (const double number :
        { window.frame.origin.x, window.frame.origin.y, window.frame.size.width, window.frame.size.height })
        seed = combine(seed, hashNumber(number));
    seed = combine(seed, (window.isFullscreen ? 1u : 0u) | (window.isMinimized ? 2u : 0u));
    seed = combine(seed, hashText(window.displayID));
    return combine(seed, hashText(window.subrole));
}

// An application with at most this many windows has them grouped by comparing each with the first
// window of every group before it: for the few windows most applications have, fewer steps than
// hashing them into a table made for the purpose.
constexpr std::size_t comparedUpTo = 16;

// For each window, the position of the first window it looks alike (its own position when it is
// the first). A window that does not look like itself (a frame holding NaN) looks like no other.
// Linear in the windows: look-alikes are found by hash, not by comparing every pair (but for a few
// windows, see comparedUpTo).
std::vector<std::size_t> lookAlikeGroups(const std::vector<WindowSnapshot>& windows)
{
    std::vector<std::size_t> groups(windows.size());
    if (windows.size() <= comparedUpTo) {
        for (std::size_t i = 0; i < windows.size(); ++i) {
            groups[i] = i;
            for (std::size_t first = 0; first < i; ++first) {
                if (groups[first] == first && areLookAlikes(windows[first], windows[i])) {
                    groups[i] = first;
                    break;
                }
            }
        }
        return groups;
    }
    std::unordered_map<std::size_t, std::vector<std::size_t>> firstByHash; // hash -> first of each group
    firstByHash.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        groups[i] = i;
        if (!areLookAlikes(windows[i], windows[i]))
            continue;
        auto& firsts = firstByHash[lookAlikeHash(windows[i])];
        const auto found = std::find_if(
            firsts.begin(), firsts.end(), [&](std::size_t first) { return areLookAlikes(windows[first], windows[i]); });
        if (found == firsts.end())
            firsts.push_back(i);
        else
            groups[i] = *found;
    }
    return groups;
}

// Whether no window looks like another: then nothing folds, and no window inherits a desktop.
bool allAlone(const std::vector<std::size_t>& groups)
{
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i] != i)
            return false;
    }
    return true;
}

// Tab siblings: look-alikes (one group) on the same desktop.
struct SiblingKey {
    std::size_t group;
    std::optional<DesktopSnapshot> desktop;
    friend bool operator==(const SiblingKey&, const SiblingKey&) = default;
};

struct SiblingKeyHash {
    std::size_t operator()(const SiblingKey& key) const
    {
        return combine(key.group, key.desktop ? combine(1, std::hash<DesktopSnapshot> {}(*key.desktop)) : 0);
    }
};

struct Folding {
    std::vector<WindowSnapshot> windows;
    std::vector<std::size_t> into; // for each window given, the position of the folded window it went into
};

Folding fold(std::vector<WindowSnapshot> windows, const std::vector<std::size_t>& groups)
{
    Folding result;
    result.into.reserve(windows.size());
    std::unordered_map<SiblingKey, std::size_t, SiblingKeyHash> foldedBySiblings;
    foldedBySiblings.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        WindowSnapshot& window = windows[i];
        const auto [entry, isNew] = foldedBySiblings.try_emplace({ groups[i], window.desktop }, result.windows.size());
        result.into.push_back(entry->second);
        if (isNew) {
            result.windows.push_back(std::move(window));
            continue;
        }
        WindowSnapshot& folded = result.windows[entry->second];
        if (!hasTabs(folded))
            folded.tabs = std::vector<TabSnapshot> { tabOf(folded) };
        if (hasTabs(window))
            folded.tabs->insert(folded.tabs->end(), window.tabs->begin(), window.tabs->end());
        else
            folded.tabs->push_back(tabOf(window));
    }
    return result;
}

// Gives each window without desktop the one desktop its look-alikes agree on, if they agree.
void inherit(std::vector<WindowSnapshot>& windows, const std::vector<std::size_t>& groups)
{
    struct Agreement {
        std::size_t first = 0; // a window with the desktop
        bool seen = false;
        bool ambiguous = false;
    };
    std::unordered_map<std::size_t, Agreement> agreements;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (!windows[i].desktop)
            continue;
        Agreement& agreement = agreements[groups[i]];
        if (!agreement.seen)
            agreement = { i, true, false };
        else if (!(*windows[agreement.first].desktop == *windows[i].desktop))
            agreement.ambiguous = true;
    }
    // Only windows without desktop change, so the agreements stay valid while they are given.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].desktop)
            continue;
        const auto found = agreements.find(groups[i]);
        if (found != agreements.end() && !found->second.ambiguous)
            windows[i].desktop = windows[found->second.first].desktop;
    }
}

} // namespace

const std::set<std::string, std::less<>>& applications()
{
    static const std::set<std::string, std::less<>> set { "com.corvane.ghostty", "com.apple.Terminal",
        std::string(platform::finderBundleIdentifier) };
    return set;
}

bool isNativeTabApplication(std::string_view bundleIdentifier)
{
    return applications().contains(bundleIdentifier);
}

std::vector<WindowSnapshot> inheritingUnambiguousDesktop(const std::vector<WindowSnapshot>& windows)
{
    std::vector<WindowSnapshot> result = windows;
    inherit(result, lookAlikeGroups(result));
    return result;
}

std::vector<WindowSnapshot> collapse(std::vector<WindowSnapshot> windows, std::string_view bundleIdentifier)
{
    if (!isNativeTabApplication(bundleIdentifier))
        return windows;
    const std::vector<std::size_t> groups = lookAlikeGroups(windows);
    if (allAlone(groups))
        return windows;
    inherit(windows, groups);
    return fold(std::move(windows), groups).windows;
}

ApplicationSnapshot collapse(ApplicationSnapshot application)
{
    if (!isNativeTabApplication(application.bundleIdentifier))
        return application;
    // Inheriting a desktop changes no look-alike field, so one grouping serves both steps; and
    // inheriting again would change nothing: look-alikes share their look-alikes, so a window left
    // without desktop has no look-alike that gained one.
    const std::vector<std::size_t> groups = lookAlikeGroups(application.windows);
    // With no look-alikes (an application's windows as a capture folded them), the windows stay
    // as they are and each context window keeps its source window: only the merge below is left.
    const bool folds = !allAlone(groups);
    std::vector<ContextWindow> remapped;
    if (folds) {
        inherit(application.windows, groups);
        // The position of the first window with each index: a context window's source window.
        std::unordered_map<std::int64_t, std::size_t> positionOfIndex;
        if (application.context) {
            positionOfIndex.reserve(application.windows.size());
            for (std::size_t i = 0; i < application.windows.size(); ++i)
                positionOfIndex.try_emplace(application.windows[i].index, i);
        }
        Folding folding = fold(std::move(application.windows), groups);
        application.windows = std::move(folding.windows);
        if (!application.context)
            return application;

        // Point each context window at the folded window its source window went into.
        remapped = std::move(application.context->windows);
        for (auto& contextWindow : remapped) {
            if (!contextWindow.sourceWindowIndex)
                continue;
            if (const auto found = positionOfIndex.find(*contextWindow.sourceWindowIndex);
                found != positionOfIndex.end())
                contextWindow.sourceWindowIndex = application.windows[folding.into[found->second]].index;
        }
    } else {
        if (!application.context)
            return application;
        remapped = std::move(application.context->windows);
    }

    // Merge the context windows that now name the same source window, in order.
    std::vector<ContextWindow> merged;
    std::unordered_map<std::int64_t, std::size_t> mergedBySource;
    for (auto& contextWindow : remapped) {
        if (contextWindow.sourceWindowIndex) {
            const auto [entry, isNew] = mergedBySource.try_emplace(*contextWindow.sourceWindowIndex, merged.size());
            if (!isNew) {
                auto& urls = merged[entry->second].urls;
                urls.insert(urls.end(), contextWindow.urls.begin(), contextWindow.urls.end());
                continue;
            }
        }
        merged.push_back(std::move(contextWindow));
    }
    application.context = AppContext(application.context->adapter, std::move(merged));
    return application;
}

std::vector<Url> documents(const std::vector<WindowSnapshot>& windows)
{
    std::vector<Url> result;
    for (const auto& window : windows) {
        if (window.tabs) {
            for (const auto& tab : *window.tabs) {
                if (tab.documentURL)
                    result.push_back(*tab.documentURL);
            }
        }
        if (window.documentURL)
            result.push_back(*window.documentURL);
    }
    return result;
}

} // namespace kavelo::NativeTabs
