/*
 * Makes and reads the references the list and its views hold. listForm turns a whole workspace
 * into a compact list form: a record whose snapshot keeps only its capture time, displays and
 * windowless applications, plus ListedParts holding the counts, windows and desktops, with display
 * identifiers stored once and named by 16-bit indices. The record and its parts share one Listed
 * allocation, and the reference points into it. snapshot() rebuilds a drawable snapshot from these
 * parts when asked and shares it through a weak cache. The counts come from the parts when there
 * are any, else from the whole snapshot, and a null reference answers zero or an empty string.
 */
#include "app/ShownText.h"
#include "app/records/ListedParts.h"
#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"
#include "engine/model/Workspace.h"
#include "engine/model/WorkspaceSnapshot.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kavelo::app {

namespace {

// A list form's record and its parts in one allocation; references alias the record.
struct Listed {
    Workspace workspace;
    ListedParts parts;

    explicit Listed(Workspace workspace)
        : workspace(std::move(workspace))
    {
    }
};

// The whole record's snapshot without its desktops, windows, tabs, context and notes.
WorkspaceSnapshot listedSnapshot(const WorkspaceSnapshot& snapshot)
{
    WorkspaceSnapshot out;
    out.capturedAt = snapshot.capturedAt;
    out.displays = snapshot.displays;
    out.desktops = std::nullopt;
    out.applications.reserve(snapshot.applications.size());
    // Each application is kept with no windows, so the application index a ListedWindow stores
    // still names it when drawnSnapshot puts the windows back.
    for (const auto& application : snapshot.applications)
        out.applications.emplace_back(application.bundleIdentifier, application.name, application.applicationURL,
            std::vector<WindowSnapshot>(), std::nullopt);
    return out;
}

// Desktops are noted before windows, so their displays take the first indices: desktops on "A" and
// "B" and windows on "B" and "C" give identifiers A, B, C at indices 0, 1, 2.
void fillParts(ListedParts& parts, const WorkspaceSnapshot& snapshot)
{
    parts.windowCount = static_cast<std::int64_t>(snapshot.windowCount());
    parts.tabs = static_cast<std::int64_t>(snapshot.tabCount());
    parts.folders = static_cast<std::int64_t>(snapshot.folderCount());
    if (snapshot.desktops) {
        std::vector<ListedDesktop> desktops;
        desktops.reserve(snapshot.desktops->size());
        for (const auto& desktop : *snapshot.desktops)
            desktops.push_back(ListedDesktop { desktop.index, identifierIndex(parts.identifiers, desktop.displayID) });
        parts.desktops = std::move(desktops);
    }
    parts.windows.reserve(snapshot.windowCount());
    for (std::size_t a = 0; a < snapshot.applications.size(); ++a) {
        for (const auto& window : snapshot.applications[a].windows)
            parts.windows.push_back(listedWindow(window, static_cast<std::uint16_t>(a), parts.identifiers));
    }
    // The identifiers were grown one by one, so spare capacity is given back for a row that may
    // stay listed for long.
    parts.identifiers.shrink_to_fit();
}

// Whether the compact form can hold the snapshot (indices in 16 bits).
bool fitsListForm(const WorkspaceSnapshot& snapshot)
{
    // Every display identifier may be another: at most one per display, window and desktop.
    const auto identifiers = snapshot.displays.size() + 2 * snapshot.windowCount() + snapshot.desktopCount();
    // Strict comparisons keep 0xFFFF free as the "no display" marker. An example: 2 displays, 10
    // windows and 3 desktops bound the identifiers at 2 + 20 + 3 = 25.
    return snapshot.applications.size() < ListedWindow::none && identifiers < ListedWindow::none;
}

// The snapshot the views draw, made from a list form.
WorkspaceSnapshot drawnSnapshot(const Workspace& record, const ListedParts& parts)
{
    // The record's snapshot already holds the displays and the windowless applications. Windows
    // are added in listed order, so each application gets its windows back in the snapshot's
    // order.
    WorkspaceSnapshot out = record.snapshot;
    if (parts.desktops) {
        std::vector<DesktopSnapshot> desktops;
        desktops.reserve(parts.desktops->size());
        for (const auto& desktop : *parts.desktops)
            desktops.emplace_back(parts.identifiers[desktop.displayID], desktop.index, std::nullopt);
        out.desktops = std::move(desktops);
    }
    for (const auto& listed : parts.windows) {
        WindowSnapshot window;
        window.frame = listed.frame;
        window.index = listed.index;
        // none means the window had no display, so displayID stays unset rather than naming an
        // identifier.
        if (listed.displayID != ListedWindow::none)
            window.displayID = parts.identifiers[listed.displayID];
        if (listed.desktopDisplayID != ListedWindow::none)
            window.desktop
                = DesktopSnapshot(parts.identifiers[listed.desktopDisplayID], listed.desktopIndex, std::nullopt);
        window.isMinimized = listed.isMinimized;
        window.isFullscreen = listed.isFullscreen;
        window.fullscreenConfirmed = listed.fullscreenConfirmed;
        // The index is valid because the parts were filled from the same snapshot's applications
        // that the record kept.
        out.applications[listed.application].windows.push_back(std::move(window));
    }
    return out;
}

} // namespace

WorkspaceRef WorkspaceRef::listForm(const Workspace& workspace)
{
    // A snapshot too large for the compact form (never captured) is listed whole.
    if (!fitsListForm(workspace.snapshot))
        return of(workspace);
    // Every field but the snapshot is copied as it is. Only the snapshot is trimmed.
    Workspace record(
        workspace.id(), workspace.name, workspace.icon, workspace.color, listedSnapshot(workspace.snapshot));
    record.schemaVersion = workspace.schemaVersion;
    record.createdAt = workspace.createdAt;
    record.updatedAt = workspace.updatedAt;
    record.lastRestoredAt = workspace.lastRestoredAt;
    record.cleanSlate = workspace.cleanSlate;
    auto listed = std::make_shared<Listed>(std::move(record));
    fillParts(listed->parts, workspace.snapshot);
    // The aliasing pointer owns the whole Listed, so the parts pointer stays valid as long as any
    // copy of the reference lives.
    return WorkspaceRef(std::shared_ptr<const Workspace>(listed, &listed->workspace), &listed->parts);
}

WorkspaceRef WorkspaceRef::listed(Workspace record, const std::function<void(ListedParts&)>& fill)
{
    auto listed = std::make_shared<Listed>(std::move(record));
    // `fill` alone decides what the parts hold, and nothing here checks them against the record.
    fill(listed->parts);
    return WorkspaceRef(std::shared_ptr<const Workspace>(listed, &listed->workspace), &listed->parts);
}

WorkspaceRef WorkspaceRef::edited(const std::function<void(Workspace&)>& edit) const
{
    // For a list form the copy holds the trimmed snapshot, and the edit sees only that.
    Workspace copy = get();
    edit(copy);
    if (!m_listed)
        return of(std::move(copy));
    auto listed = std::make_shared<Listed>(std::move(copy));
    // The parts are copied field by field, leaving out the drawn cache, so the new reference
    // builds its own drawn snapshot when first asked.
    listed->parts.windowCount = m_listed->windowCount;
    listed->parts.tabs = m_listed->tabs;
    listed->parts.folders = m_listed->folders;
    listed->parts.identifiers = m_listed->identifiers;
    listed->parts.windows = m_listed->windows;
    listed->parts.desktops = m_listed->desktops;
    return WorkspaceRef(std::shared_ptr<const Workspace>(listed, &listed->workspace), &listed->parts);
}

std::int64_t WorkspaceRef::windowCount() const
{
    // A reference with no workspace counts nothing, and each of the three counts follows this
    // rule.
    if (!m_workspace)
        return 0;
    return m_listed ? m_listed->windowCount : static_cast<std::int64_t>(m_workspace->snapshot.windowCount());
}

std::int64_t WorkspaceRef::tabCount() const
{
    if (!m_workspace)
        return 0;
    return m_listed ? m_listed->tabs : static_cast<std::int64_t>(m_workspace->snapshot.tabCount());
}

std::int64_t WorkspaceRef::folderCount() const
{
    if (!m_workspace)
        return 0;
    return m_listed ? m_listed->folders : static_cast<std::int64_t>(m_workspace->snapshot.folderCount());
}

SnapshotRef SnapshotRef::of(WorkspaceSnapshot snapshot)
{
    return SnapshotRef(std::make_shared<const WorkspaceSnapshot>(std::move(snapshot)));
}

WorkspaceRef WorkspaceRef::of(Workspace workspace)
{
    return WorkspaceRef(std::make_shared<const Workspace>(std::move(workspace)));
}

int SnapshotRef::windowCount() const
{
    return m_snapshot ? static_cast<int>(m_snapshot->windowCount()) : 0;
}

int SnapshotRef::applicationCount() const
{
    return m_snapshot ? static_cast<int>(m_snapshot->applications.size()) : 0;
}

int SnapshotRef::desktopCount() const
{
    return m_snapshot ? static_cast<int>(m_snapshot->desktopCount()) : 0;
}

QString WorkspaceRef::id() const
{
    return m_workspace ? QString::fromStdString(m_workspace->id().toString()) : QString();
}

QString WorkspaceRef::name() const
{
    return m_workspace ? shownName(m_workspace->name) : QString();
}

QString WorkspaceRef::shownName(const std::string& name)
{
    // Bytes enough for the characters shown (at most four each) are converted, not the whole.
    const auto bytes = std::min<std::size_t>(name.size(), 4 * static_cast<std::size_t>(longestShownName) + 4);
    return cutForShowing(QString::fromUtf8(name.data(), static_cast<qsizetype>(bytes)), longestShownName);
}

QString WorkspaceRef::icon() const
{
    return m_workspace ? QString::fromStdString(m_workspace->icon) : QString();
}

QString WorkspaceRef::color() const
{
    return m_workspace ? QString::fromStdString(m_workspace->color) : QString();
}

SnapshotRef WorkspaceRef::snapshot() const
{
    if (!m_workspace)
        return {};
    if (m_listed) {
        // The lock makes the check and the store one step, so two callers do not both build a copy
        // and let one overwrite the other.
        const std::lock_guard lock(m_listed->drawnLock);
        // The cache is weak, so it keeps nothing alive. Once every SnapshotRef has dropped the
        // drawn snapshot, the next call builds it again.
        auto drawn = m_listed->drawn.lock();
        if (!drawn) {
            drawn = std::make_shared<const WorkspaceSnapshot>(drawnSnapshot(*m_workspace, *m_listed));
            m_listed->drawn = drawn;
        }
        return SnapshotRef(std::move(drawn));
    }
    // Aliasing: the snapshot lives as long as the workspace that holds it.
    return SnapshotRef(std::shared_ptr<const WorkspaceSnapshot>(m_workspace, &m_workspace->snapshot));
}

} // namespace kavelo::app
