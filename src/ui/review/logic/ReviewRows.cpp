/*
 * Builds the capture review's rows, footer and notes from a snapshot and the draft's exclusions.
 * `row` copies each application's display text, then decides each window's and context address's
 * box by mirroring the capture filter's drops: an unticked application disables every box under
 * it, an excluded window disables its context addresses, and one window excluded disables a whole
 * unsplittable context. `summary` and `canSave` take the snapshot after filtering, while `notes`
 * takes the capture as taken.
 */
#include "ui/review/logic/ReviewRows.h"

#include "engine/model/ApplicationSnapshot.h"
#include "engine/model/WorkspaceSnapshot.h"
#include "ui/logic/Texts.h"

#include <algorithm>
#include <unordered_set>

namespace kavelo::ui::ReviewRows {

ApplicationRow row(const ApplicationSnapshot& application, const Exclusions& exclusions, std::string_view home)
{
    const std::string& bundle = application.bundleIdentifier;
    ApplicationRow out;
    out.bundleIdentifier = bundle;
    out.name = application.name;
    out.detail = Texts::applicationDetail(application);
    if (application.applicationURL)
        out.applicationURL = application.applicationURL->text();
    // The application's box is unticked only when its bundle identifier is in the draft's
    // application exclusions.
    out.ticked = !exclusions.applications.contains(bundle);

    // The windows the filter drops, by index (only windows that exist count, as in the filter).
    std::unordered_set<std::int64_t> excludedIndices;
    for (const WindowSnapshot& window : application.windows) {
        WindowRow w;
        w.index = window.index;
        w.key = CaptureFilter::windowKey(bundle, window.index);
        w.label = Texts::windowLabel(window);
        if (window.documentURL)
            w.document = Texts::lastPathComponent(*window.documentURL);
        // Desktop indices count from 0 in the snapshot but are shown from 1: index 0 reads
        // "Desktop 1".
        if (window.desktop)
            w.desktop = "Desktop " + std::to_string(window.desktop->index + 1);
        w.fullscreen = window.isFullscreen;
        const bool excluded = exclusions.windows.contains(w.key);
        if (excluded)
            excludedIndices.insert(window.index);
        // Under an unticked application a window's box is disabled and unticked, but its own
        // exclusion entry is left alone, so ticking the application again shows the window as it
        // was.
        w.enabled = out.ticked;
        w.ticked = out.ticked && !excluded;
        out.windows.push_back(std::move(w));
    }

    if (!application.context)
        return out;
    const auto& contextWindows = application.context->windows;
    // A context with a window that names no application window cannot be split by window: the
    // filter drops all of it as soon as any window is unticked.
    const bool unsplittable = std::any_of(
        contextWindows.begin(), contextWindows.end(), [](const ContextWindow& w) { return !w.sourceWindowIndex; });
    // With one context window lacking a source index and any application window excluded, every
    // address is disabled, even those of windows still kept.
    const bool contextDropped = unsplittable && !excludedIndices.empty();
    for (std::size_t position = 0; position < contextWindows.size(); ++position) {
        const ContextWindow& window = contextWindows[position];
        const bool windowDropped = window.sourceWindowIndex && excludedIndices.contains(*window.sourceWindowIndex);
        for (std::size_t urlIndex = 0; urlIndex < window.urls.size(); ++urlIndex) {
            const Url& url = window.urls[urlIndex];
            AddressRow a;
            a.key = CaptureFilter::contextURLKey(
                bundle, window, static_cast<std::int64_t>(position), static_cast<std::int64_t>(urlIndex));
            if (url.isFileUrl()) {
                a.text = Texts::abbreviatingHome(url.path(), home);
                a.symbol = "folder";
            } else {
                a.text = url.text();
                a.symbol = "link";
            }
            a.enabled = out.ticked && !windowDropped && !contextDropped;
            // A disabled address always shows unticked; only an enabled one reflects its own
            // exclusion entry.
            a.ticked = a.enabled && !exclusions.contextURLs.contains(a.key);
            out.addresses.push_back(std::move(a));
        }
    }
    return out;
}

std::string summary(const WorkspaceSnapshot& filtered)
{
    return Texts::summary(filtered);
}

bool canSave(const WorkspaceSnapshot& filtered)
{
    return !filtered.applications.empty();
}

std::vector<std::string> notes(const WorkspaceSnapshot& captured)
{
    // Starts from the capture's notes, or empty when it has none; the empty-capture advice is
    // always appended last.
    std::vector<std::string> out = captured.notes.value_or(std::vector<std::string> {});
    if (captured.applications.empty())
        out.emplace_back("No app was open to save: open the apps this workspace should hold, then save again. Apps "
                         "excluded in Settings are left out.");
    return out;
}

} // namespace kavelo::ui::ReviewRows
