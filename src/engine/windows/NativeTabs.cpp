/*
 * Treats windows of the listed applications that match in frame, full-screen and minimized states,
 * display and subrole as tabs of one window. collapse first gives each window without a desktop
 * the single desktop its look-alikes agree on. Tab siblings are then folded into the first window
 * of each group, whose tab list gathers them in order. The ApplicationSnapshot overload also
 * points each context window at the folded window its source went into, and merges context windows
 * that now share one. documents lists the document URLs of tabs and windows.
 */
#include "engine/windows/NativeTabs.h"

#include <unordered_set>

namespace kavelo::NativeTabs {

namespace {

// Compares every shown field except desktop, title and document URL.
bool areLookAlikes(const WindowSnapshot& a, const WindowSnapshot& b)
{
    return a.frame == b.frame && a.isFullscreen == b.isFullscreen && a.isMinimized == b.isMinimized
        && a.displayID == b.displayID && a.subrole == b.subrole;
}

bool areTabSiblings(const WindowSnapshot& a, const WindowSnapshot& b)
{
    // Desktop must match too. Two look-alikes that both lack a desktop count as siblings.
    return areLookAlikes(a, b) && a.desktop == b.desktop;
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

// Quadratic: each window is checked against every window already kept. For example, siblings A, B
// and C without tabs give A with tabs [A, B, C]. A later sibling that has its own tabs contributes
// those tabs instead of itself.
std::vector<WindowSnapshot> fold(const std::vector<WindowSnapshot>& windows)
{
    std::vector<WindowSnapshot> result;
    for (const auto& window : windows) {
        WindowSnapshot* folded = nullptr;
        for (auto& candidate : result) {
            if (areTabSiblings(candidate, window)) {
                folded = &candidate;
                break;
            }
        }
        if (!folded) {
            result.push_back(window);
            continue;
        }
        // The kept window first lists itself, so it stays the first tab.
        if (!hasTabs(*folded))
            folded->tabs = std::vector<TabSnapshot> { tabOf(*folded) };
        if (hasTabs(window))
            folded->tabs->insert(folded->tabs->end(), window.tabs->begin(), window.tabs->end());
        else
            folded->tabs->push_back(tabOf(window));
    }
    return result;
}

} // namespace

const std::set<std::string, std::less<>>& applications()
{
    // std::less<> lets a string_view be looked up without building a string.
    static const std::set<std::string, std::less<>> set { "com.corvane.ghostty", "com.apple.Terminal",
        "com.apple.finder" };
    return set;
}

bool isNativeTabApplication(std::string_view bundleIdentifier)
{
    return applications().contains(bundleIdentifier);
}

// Compares against the original list, so an inherited desktop never spreads further. Look-alikes
// on desktops 1 and 2 leave the window without one.
std::vector<WindowSnapshot> inheritingUnambiguousDesktop(const std::vector<WindowSnapshot>& windows)
{
    std::vector<WindowSnapshot> result = windows;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].desktop)
            continue;
        std::unordered_set<DesktopSnapshot> desktops;
        for (const auto& other : windows) {
            if (other.desktop && areLookAlikes(windows[i], other))
                desktops.insert(*other.desktop);
        }
        if (desktops.size() == 1)
            result[i].desktop = *desktops.begin();
    }
    return result;
}

std::vector<WindowSnapshot> collapse(std::vector<WindowSnapshot> windows, std::string_view bundleIdentifier)
{
    if (!isNativeTabApplication(bundleIdentifier))
        return windows;
    return fold(inheritingUnambiguousDesktop(windows));
}

ApplicationSnapshot collapse(ApplicationSnapshot application)
{
    if (!isNativeTabApplication(application.bundleIdentifier))
        return application;
    const std::vector<WindowSnapshot> inherited = inheritingUnambiguousDesktop(application.windows);
    // Inheriting again would change nothing: look-alikes share their look-alikes, so a window left
    // without desktop has no look-alike that gained one.
    application.windows = fold(inherited);
    if (!application.context)
        return application;

    // Point each context window at the folded window its source window went into.
    std::vector<ContextWindow> remapped = application.context->windows;
    // The source is found by index in the inherited list, the one fold compared, and then matched
    // to its folded window by the sibling test. A source not found keeps its index.
    for (auto& contextWindow : remapped) {
        if (!contextWindow.sourceWindowIndex)
            continue;
        const WindowSnapshot* source = nullptr;
        for (const auto& window : inherited) {
            if (window.index == *contextWindow.sourceWindowIndex) {
                source = &window;
                break;
            }
        }
        if (!source)
            continue;
        for (const auto& folded : application.windows) {
            if (areTabSiblings(folded, *source)) {
                contextWindow.sourceWindowIndex = folded.index;
                break;
            }
        }
    }

    // Merge the context windows that now name the same source window, in order.
    std::vector<ContextWindow> merged;
    // The first context window for a folded index keeps its place, and later ones add their URLs
    // to it. Context windows without a source index are never merged.
    for (auto& contextWindow : remapped) {
        ContextWindow* into = nullptr;
        if (contextWindow.sourceWindowIndex) {
            for (auto& entry : merged) {
                if (entry.sourceWindowIndex == contextWindow.sourceWindowIndex) {
                    into = &entry;
                    break;
                }
            }
        }
        if (into)
            into->urls.insert(into->urls.end(), contextWindow.urls.begin(), contextWindow.urls.end());
        else
            merged.push_back(std::move(contextWindow));
    }
    // Keeps the adapter and replaces only the windows.
    application.context = AppContext(application.context->adapter, std::move(merged));
    return application;
}

std::vector<Url> documents(const std::vector<WindowSnapshot>& windows)
{
    std::vector<Url> result;
    // For each window: its tabs' documents first, then its own. URLs are not deduplicated.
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
