#include "app/library/ListFormDecoder.h"

#include "app/records/ListedParts.h"
#include "engine/model/ChromiumURLCodec.h"
#include "engine/model/NativeTabs.h"
#include "engine/store/WorkspaceFastReader.h"
#include "platform/KnownIdentifiers.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kavelo::app::ListFormDecoder {

namespace {

using namespace WorkspaceFastReader;

// The list form's parts as they are read; the windows in this thread's scratch list, which keeps
// its room from file to file.
struct Parts {
    explicit Parts(std::vector<ListedWindow>& windows)
        : windows(windows)
    {
    }

    std::int64_t tabs = 0;
    std::int64_t folders = 0;
    std::vector<std::string> identifiers;
    std::optional<std::vector<ListedDesktop>> desktops;
    std::vector<ListedWindow>& windows;
};

// The addresses of one context as the migration leaves them: a "chromium" context keeps only its
// restorable web addresses. Counted as folders for the file manager's integration, else as tabs.
void countContext(Element value, Parts& parts)
{
    const Members m(value, contextKeys);
    const std::string_view adapter = stringView(m.required(0));
    const bool chromium = adapter == "chromium";
    std::int64_t count = 0;
    for (const Element window : arrayOf(m.required(1))) {
        const Members w(window, contextWindowKeys);
        if (const auto index = w.optional(1))
            readInt64(*index);
        for (const Element url : arrayOf(w.required(2))) {
            const std::string_view text = checkUrl(url);
            count += chromium ? static_cast<std::int64_t>(ChromiumURLCodec::countField(text)) : 1;
        }
        if (const auto id = w.optional(0))
            readInteger(*id, 0, std::numeric_limits<std::uint32_t>::max());
    }
    (adapter == "finder" ? parts.folders : parts.tabs) += count;
}

// A window as the list form keeps it, with what the folding of native tabs compares: its texts
// are views into the parsed document.
struct ReadWindow {
    struct Desktop {
        std::string_view displayID;
        std::int64_t index = 0;
        std::optional<std::string_view> uuid;
        friend bool operator==(const Desktop&, const Desktop&) = default;
    };
    ListedWindow listed; // its displays noted apart, once it is known which windows stay
    std::optional<std::string_view> displayID;
    std::optional<std::string_view> subrole;
    std::optional<Desktop> desktop;
    std::optional<std::size_t> tabs; // the count of its tabs, when it has a list of them
};

// One window, read as readWindow reads it.
ReadWindow readListedWindow(Element value, std::uint16_t application)
{
    const Members m(value, windowKeys);
    ReadWindow window;
    if (const auto tabs = m.optional(10)) {
        const simdjson::dom::array list = arrayOf(*tabs);
        for (const Element tab : list)
            checkTab(tab);
        window.tabs = list.size();
    }
    if (const auto title = m.optional(11))
        stringView(*title);
    if (const auto subrole = m.optional(9))
        window.subrole = stringView(*subrole);
    if (const auto documentURL = m.optional(2))
        checkUrl(*documentURL);
    ListedWindow& listed = window.listed;
    listed.frame = readRect(m.required(3));
    if (const auto displayID = m.optional(1))
        window.displayID = stringView(*displayID);
    if (const auto desktop = m.optional(0)) {
        const Members d(*desktop, desktopKeys);
        ReadWindow::Desktop read { stringView(d.required(0)), readInt64(d.required(1)), std::nullopt };
        if (const auto uuid = d.optional(2))
            read.uuid = stringView(*uuid);
        window.desktop = read;
    }
    readRect(m.required(8));
    listed.isMinimized = readBool(m.required(7));
    listed.isFullscreen = readBool(m.required(6));
    if (const auto fullscreenConfirmed = m.optional(4))
        listed.fullscreenConfirmed = readBool(*fullscreenConfirmed);
    listed.index = readInt64(m.required(5));
    listed.application = application;
    return window;
}

// Adds a window that stays to the parts, noting its display and its desktop's display.
void addWindow(const ReadWindow& window, Parts& parts)
{
    ListedWindow listed = window.listed;
    if (window.displayID)
        listed.displayID = identifierIndex(parts.identifiers, *window.displayID);
    if (window.desktop) {
        listed.desktopDisplayID = identifierIndex(parts.identifiers, window.desktop->displayID);
        listed.desktopIndex = window.desktop->index;
    }
    parts.windows.push_back(listed);
}

// Windows that NativeTabs takes for the same window shown as several tabs (look-alikes).
bool areLookAlikes(const ReadWindow& a, const ReadWindow& b)
{
    return a.listed.frame == b.listed.frame && a.listed.isFullscreen == b.listed.isFullscreen
        && a.listed.isMinimized == b.listed.isMinimized && a.displayID == b.displayID && a.subrole == b.subrole;
}

// An application's windows as NativeTabs::collapse leaves them, for the few windows an application
// has: each window first takes the one desktop its look-alikes agree on when it has none, then
// joins the first earlier window that looks alike on the same desktop, as a tab. Only what the
// list form keeps is worked out: the windows that stay and the count of their tabs.
void foldWindows(std::vector<ReadWindow>& windows, bool countsTabs, Parts& parts)
{
    const std::size_t count = windows.size();
    std::vector<std::size_t> groups(count);
    for (std::size_t i = 0; i < count; ++i) {
        groups[i] = i;
        if (!areLookAlikes(windows[i], windows[i]))
            continue;
        for (std::size_t first = 0; first < i; ++first) {
            if (groups[first] == first && areLookAlikes(windows[first], windows[i])) {
                groups[i] = first;
                break;
            }
        }
    }
    // The desktop each group agrees on: that of its first window with one, unless another differs.
    std::vector<std::optional<std::size_t>> agreed(count);
    std::vector<bool> ambiguous(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        if (!windows[i].desktop)
            continue;
        auto& first = agreed[groups[i]];
        if (!first)
            first = i;
        else if (!(*windows[*first].desktop == *windows[i].desktop))
            ambiguous[groups[i]] = true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!windows[i].desktop && agreed[groups[i]] && !ambiguous[groups[i]])
            windows[i].desktop = windows[*agreed[groups[i]]].desktop;
    }
    // The folding: a window whose group and desktop an earlier one has joins it as tabs.
    std::vector<std::size_t> kept; // the windows that stay, in order
    std::vector<std::size_t> tabs(count, 0); // for each window that stays, its tabs
    std::vector<bool> joined(count, false); // whether a window joined it
    for (std::size_t i = 0; i < count; ++i) {
        const ReadWindow& window = windows[i];
        const std::size_t shown = window.tabs && *window.tabs > 0 ? *window.tabs : 1; // a window is a tab itself
        const auto into = std::find_if(kept.begin(), kept.end(),
            [&](std::size_t k) { return groups[k] == groups[i] && windows[k].desktop == window.desktop; });
        if (into == kept.end()) {
            kept.push_back(i);
            tabs[i] = window.tabs.value_or(0);
            continue;
        }
        if (!joined[*into])
            tabs[*into] = tabs[*into] > 0 ? tabs[*into] : 1;
        joined[*into] = true;
        tabs[*into] += shown;
    }
    for (const std::size_t k : kept) {
        addWindow(windows[k], parts);
        if (countsTabs)
            parts.tabs += static_cast<std::int64_t>(tabs[k]);
    }
}

// Above this many windows, an application whose native tabs are folded is read whole and folded
// by NativeTabs, whose folding is linear in the windows.
constexpr std::size_t foldedHere = 64;

// An application whose native tabs the migration folds, read whole and folded, then listed.
void listFolded(ApplicationSnapshot whole, std::uint16_t application, Parts& parts)
{
    whole = NativeTabs::collapse(std::move(whole));
    const bool countsTabs = whole.bundleIdentifier != platform::finderBundleIdentifier;
    for (const auto& window : whole.windows) {
        parts.windows.push_back(listedWindow(window, application, parts.identifiers));
        if (countsTabs && window.tabs)
            parts.tabs += static_cast<std::int64_t>(window.tabs->size());
    }
    if (!whole.context)
        return;
    const bool chromium = whole.context->adapter == "chromium";
    std::int64_t count = 0;
    for (const auto& window : whole.context->windows) {
        for (const auto& url : window.urls)
            count += chromium ? static_cast<std::int64_t>(ChromiumURLCodec::countField(url.text())) : 1;
    }
    (whole.context->adapter == "finder" ? parts.folders : parts.tabs) += count;
}

// One application of the list form's record: its bundle identifier, name and location; its
// windows go to the parts, folded as the migration folds them.
ApplicationSnapshot readListedApplication(Element value, std::uint16_t application, Parts& parts)
{
    const Members m(value, applicationKeys);
    std::string bundleIdentifier = readString(m.required(1));
    std::string name = readString(m.required(3));
    auto applicationURL = optionalOf<Url>(m.optional(0), readUrl);
    const simdjson::dom::array windows = arrayOf(m.required(4));
    const bool folds = NativeTabs::isNativeTabApplication(bundleIdentifier);
    if (folds && windows.size() > foldedHere) {
        listFolded(readApplication(value), application, parts);
    } else {
        const bool countsTabs = bundleIdentifier != platform::finderBundleIdentifier;
        thread_local std::vector<ReadWindow> read;
        read.clear();
        for (const Element window : windows)
            read.push_back(readListedWindow(window, application));
        if (folds) {
            foldWindows(read, countsTabs, parts);
        } else {
            for (const ReadWindow& window : read) {
                addWindow(window, parts);
                if (countsTabs && window.tabs)
                    parts.tabs += static_cast<std::int64_t>(*window.tabs);
            }
        }
        if (const auto context = m.optional(2))
            countContext(*context, parts);
    }
    return ApplicationSnapshot(
        std::move(bundleIdentifier), std::move(name), std::move(applicationURL), {}, std::nullopt);
}

// The list form's snapshot: the time, displays and applications; the desktops and windows go to
// the parts (the desktops first, as the list form notes their displays first).
WorkspaceSnapshot readListedSnapshot(Element value, Parts& parts)
{
    const Members m(value, snapshotKeys);
    WorkspaceSnapshot snapshot;
    snapshot.capturedAt = readTimestamp(m.required(1));
    snapshot.displays = readArray(m.required(3), readDisplay);
    if (const auto desktops = m.optional(2)) {
        const simdjson::dom::array list = arrayOf(*desktops);
        std::vector<ListedDesktop> listed;
        listed.reserve(list.size());
        for (const Element desktop : list) {
            const Members d(desktop, desktopKeys);
            const std::string_view displayID = stringView(d.required(0));
            const std::int64_t index = readInt64(d.required(1));
            if (const auto uuid = d.optional(2))
                stringView(*uuid);
            listed.push_back(ListedDesktop { index, identifierIndex(parts.identifiers, displayID) });
        }
        parts.desktops = std::move(listed);
    }
    if (const auto notes = m.optional(4))
        checkNotes(*notes);
    const simdjson::dom::array applications = arrayOf(m.required(0));
    snapshot.applications.reserve(applications.size());
    for (const Element application : applications) {
        const auto index = static_cast<std::uint16_t>(snapshot.applications.size());
        snapshot.applications.push_back(readListedApplication(application, index, parts));
    }
    return snapshot;
}

} // namespace

std::optional<WorkspaceRef> decode(std::string_view bytes)
{
    const std::optional<Element> document = parse(bytes);
    if (!document)
        return std::nullopt;
    thread_local std::vector<ListedWindow> windows;
    windows.clear();
    Parts parts(windows);
    std::optional<Workspace> read;
    try {
        read = readWorkspace(*document, [&parts](Element value) { return readListedSnapshot(value, parts); });
    } catch (const NotExact&) {
        return std::nullopt;
    }
    Workspace& record = *read;
    // The schema migration: version 1 becomes 2, a missing desktop list an empty one.
    if (record.schemaVersion == 1) {
        if (!parts.desktops)
            parts.desktops = std::vector<ListedDesktop> {};
        record.schemaVersion = 2;
    }
    // A snapshot too large for the compact form is listed whole (WorkspaceRef::listForm).
    const std::size_t desktopCount = parts.desktops ? parts.desktops->size() : 0;
    if (record.snapshot.applications.size() >= ListedWindow::none
        || record.snapshot.displays.size() + 2 * windows.size() + desktopCount >= ListedWindow::none)
        return std::nullopt;
    return WorkspaceRef::listed(std::move(record), [&parts](ListedParts& listed) {
        listed.windowCount = static_cast<std::int64_t>(parts.windows.size());
        listed.tabs = parts.tabs;
        listed.folders = parts.folders;
        parts.identifiers.shrink_to_fit();
        listed.identifiers = std::move(parts.identifiers);
        listed.windows.assign(parts.windows.begin(), parts.windows.end());
        listed.desktops = std::move(parts.desktops);
    });
}

} // namespace kavelo::app::ListFormDecoder
