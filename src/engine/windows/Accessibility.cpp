/*
 * Lists an application's windows through the accessibility interface, falling back on the window
 * server's list for windows the application no longer reports. windows() reads the application's
 * own window list plus the elements retained from this process's last listing, turns each into a
 * LiveWindow through readWindow, and drops repeats by element or window number. With recoverHidden
 * it asks hiddenWindows for window numbers not yet seen and lets DesktopSpaces recover their
 * elements. The retained elements live in a per-platform cache that forgets processes no longer
 * running.
 */
#include "engine/windows/Accessibility.h"

#include "base/Url.h"
#include "engine/windows/DesktopSpaces.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace kavelo::Accessibility {

using platform::AXUIElement;

namespace {

// The elements of each process's windows as last listed, so that windows that dropped out of
// the application's own list stay reachable.
struct WindowHandles {
    // The process's launch date when its elements were kept: they are reused only for the same
    // date, so a reused pid never inherits another process's windows.
    std::optional<Timestamp> launchedAt;
    std::vector<AXUIElement> elements;
};

struct RetainedWindows {
    // The platform generation these entries were filled under; a mismatch empties the cache on its
    // next use.
    std::uint64_t generation = 0;
    std::map<std::int32_t, WindowHandles> entries;
};

// The cache belongs to the installed platform: it starts empty whenever another is installed.
std::map<std::int32_t, WindowHandles>& retainedWindows()
{
    static RetainedWindows cache;
    if (cache.generation != platform::generation())
        cache = RetainedWindows { platform::generation(), {} };
    return cache.entries;
}

// Handed to setMessagingTimeout for each application element, bounding how long one request to
// that application may wait.
constexpr float applicationTimeout = 1.0f;

} // namespace

bool isTrusted()
{
    return platform::current().accessibility().isProcessTrusted();
}

void requestTrust()
{
    // Passing true asks the platform to prompt for trust; the answer it returns is not used here.
    platform::current().accessibility().isProcessTrustedWithOptions(true);
}

bool openTrustSettings()
{
    // An address that does not parse gives false without launching anything.
    const auto address = Url::parse(trustSettingsAddress);
    return address && platform::current().launching().openURL(*address);
}

std::optional<LiveWindow> readWindow(AXUIElement element, std::int32_t pid, std::int64_t index)
{
    auto& ax = platform::current().accessibility();

    const auto subroleRead = ax.copyAttributeValue(element, "AXSubrole");
    const auto* subrole = subroleRead.as<std::string>();
    // Only standard windows and dialogs are read; a missing subrole or any other one gives none.
    if (!subrole || (*subrole != standardWindowSubrole && *subrole != dialogSubrole))
        return std::nullopt;

    const auto positionRead = ax.copyAttributeValue(element, "AXPosition");
    // A position or size that is not a finite number is a failed read: such a frame could be
    // neither mapped onto a display nor written to a workspace file.
    const auto* position = positionRead.as<Point>();
    if (!position || !position->isFinite())
        return std::nullopt;

    const auto sizeRead = ax.copyAttributeValue(element, "AXSize");
    const auto* size = sizeRead.as<Size>();
    // The negated comparisons also reject NaN; a side must exceed 1, so a width of 1.0 is refused
    // and 1.5 accepted.
    if (!size || !size->isFinite() || !(size->width > 1.0) || !(size->height > 1.0))
        return std::nullopt;

    std::optional<std::string> title;
    const auto titleRead = ax.copyAttributeValue(element, "AXTitle");
    // An empty title counts as no title.
    if (const auto* text = titleRead.as<std::string>(); text && !text->empty())
        title = *text;

    std::optional<Url> document;
    const auto documentRead = ax.copyAttributeValue(element, "AXDocument");
    // Text that does not parse as a URL leaves the document empty.
    if (const auto* text = documentRead.as<std::string>())
        document = Url::parse(*text);

    const auto minimizedRead = ax.copyAttributeValue(element, "AXMinimized");
    // A missing or non-boolean value reads as false.
    const bool minimized = minimizedRead.as<bool>() && *minimizedRead.as<bool>();
    const auto fullscreenRead = ax.copyAttributeValue(element, "AXFullScreen");
    const bool fullscreen = fullscreenRead.as<bool>() && *fullscreenRead.as<bool>();

    // The index is the window's position in the caller's result, so indices run 0, 1, 2... in
    // listing order.
    return LiveWindow { element, pid, DesktopSpaces::windowID(element),
        LiveWindowInfo(
            std::move(title), *subrole, std::move(document), Rect(*position, *size), minimized, fullscreen, index) };
}

std::vector<LiveWindow> windows(std::int32_t pid, bool recoverHidden)
{
    auto& platform = platform::current();
    auto& ax = platform.accessibility();

    const AXUIElement application = ax.createApplication(pid);
    ax.setMessagingTimeout(application, applicationTimeout);

    std::optional<Timestamp> launchedAt;
    if (const auto running = platform.applications().runningApplication(pid))
        launchedAt = running->launchDate;

    auto& cache = retainedWindows();
    std::vector<AXUIElement> cached;
    // Two unknown launch dates compare equal, so an entry kept without a date is reused while the
    // date stays unknown.
    if (const auto entry = cache.find(pid); entry != cache.end() && entry->second.launchedAt == launchedAt)
        cached = entry->second.elements;

    std::vector<AXUIElement> candidates;
    const auto listRead = ax.copyAttributeValue(application, "AXWindows");
    if (const auto* listed = listRead.as<std::vector<AXUIElement>>())
        candidates = *listed;
    // Retained elements go after the listed ones, so listed windows take the lower indices.
    candidates.insert(candidates.end(), cached.begin(), cached.end());

    std::vector<LiveWindow> result;
    const auto listedAlready = [&](const LiveWindow& window) {
        return std::any_of(result.begin(), result.end(), [&](const LiveWindow& other) {
            // Window numbers count only when this window has one, so two windows without numbers
            // match only by element.
            return other.element == window.element || (window.windowID && other.windowID == window.windowID);
        });
    };
    for (const auto& candidate : candidates) {
        // A repeated element is skipped before reading; another element of a window already listed
        // is caught after reading, by listedAlready.
        if (std::any_of(result.begin(), result.end(), [&](const LiveWindow& w) { return w.element == candidate; }))
            continue;
        auto window = readWindow(candidate, pid, std::int64_t(result.size()));
        if (!window || listedAlready(*window))
            continue;
        result.push_back(std::move(*window));
    }

    if (recoverHidden) {
        // Window numbers already listed are excluded from the hidden search.
        std::set<std::uint32_t> known;
        for (const auto& window : result) {
            if (window.windowID)
                known.insert(*window.windowID);
        }
        std::set<std::uint32_t> hidden;
        for (const auto& candidate : hiddenWindows(pid, known))
            hidden.insert(candidate.windowID);
        for (const auto& element : DesktopSpaces::recoverWindowElements(pid, hidden)) {
            auto window = readWindow(element, pid, std::int64_t(result.size()));
            // A recovered element may be one already listed (the same element, or another element
            // of the same window): one window is never listed twice.
            if (!window || listedAlready(*window))
                continue;
            result.push_back(std::move(*window));
        }
    }

    // Runs before this pid's entry is stored, so the entry written below survives even if the
    // process has since ended.
    std::erase_if(cache, [&](const auto& entry) {
        const auto running = platform.applications().runningApplication(entry.first);
        return !running || running->isTerminated;
    });

    WindowHandles handles { launchedAt, {} };
    for (const auto& window : result)
        handles.elements.push_back(window.element);
    // Recovered elements are kept too, so a window missing from the application's list is tried
    // again on the next listing.
    cache[pid] = std::move(handles);
    return result;
}

std::vector<HiddenWindowCandidate> hiddenWindows(std::int32_t pid, const std::set<std::uint32_t>& excluding)
{
    const auto list = platform::current().coreGraphics().CGWindowListCopyWindowInfo(
        platform::CoreGraphics::kCGWindowListExcludeDesktopElements, platform::CoreGraphics::kCGNullWindowID);
    // A missing list, or one that is not an array of dictionaries, gives no candidates.
    if (!list || !list->isArrayOfDictionaries())
        return {};

    std::vector<HiddenWindowCandidate> out;
    for (const auto& entry : *list->asArray()) {
        const auto* owner = entry.find("kCGWindowOwnerPID");
        // An owner that is missing or does not read as a 32-bit integer never equals the optional
        // pid.
        if (!owner || owner->asInt32() != std::optional<std::int32_t>(pid))
            continue;
        const auto* layer = entry.find("kCGWindowLayer");
        // Only entries whose layer reads as exactly 0 are kept.
        if (!layer || layer->asInt64() != std::optional<std::int64_t>(0))
            continue;
        // A window number that is not exactly an unsigned 32-bit value would alias another window.
        const auto* numberValue = entry.find("kCGWindowNumber");
        const auto number = numberValue ? numberValue->asUInt32() : std::nullopt;
        if (!number || excluding.contains(*number))
            continue;
        const auto* bounds = entry.find("kCGWindowBounds");
        if (!bounds || !bounds->asDictionary())
            continue;
        bool readable = true;
        const auto coordinate = [&](const char* key) {
            const auto* value = bounds->find(key);
            // A missing coordinate counts as 0; a present but non-numeric or non-finite one makes
            // the whole entry unreadable.
            if (!value)
                return 0.0;
            const auto number = value->asDouble();
            if (!number || !std::isfinite(*number)) {
                readable = false;
                return 0.0;
            }
            return *number;
        };
        const Rect frame(coordinate("X"), coordinate("Y"), coordinate("Width"), coordinate("Height"));
        if (!readable)
            continue;
        // Sizes are taken by magnitude: a width of -300 passes, 0.5 does not.
        if (!(std::fabs(frame.size.width) > 1.0) || !(std::fabs(frame.size.height) > 1.0))
            continue;
        if (!DesktopSpaces::isStandardWindow(*number))
            continue;
        out.push_back(HiddenWindowCandidate { *number, frame, DesktopSpaces::isFullscreen(*number) });
    }
    return out;
}

} // namespace kavelo::Accessibility
