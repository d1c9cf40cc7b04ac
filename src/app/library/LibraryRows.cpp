#include "app/library/LibraryRows.h"

#include "app/library/ListFormDecoder.h"
#include "app/records/ListedParts.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavelo::app {

ListForms::ListForms()
{
    // Room for a large folder's list forms from the start, rather than grown step by step.
    m_made.reserve(1024);
}

WorkspaceStore::Keep ListForms::keep()
{
    return [this](Workspace&& workspace) {
        // The whole record goes as soon as this returns, on the thread that read it.
        WorkspaceRef listed = WorkspaceRef::listForm(workspace);
        std::shared_ptr<const Workspace> record = listed.shared();
        const std::lock_guard lock(m_lock);
        m_made.emplace(record.get(), std::move(listed));
        return record;
    };
}

WorkspaceStore::ReadKept ListForms::read()
{
    return [this](std::string_view bytes) -> std::shared_ptr<const Workspace> {
        std::optional<WorkspaceRef> listed;
        try {
            listed = ListFormDecoder::decode(bytes);
        } catch (const std::bad_alloc&) {
            return nullptr; // decoded whole, which tells what failed
        }
        if (!listed)
            return nullptr;
        std::shared_ptr<const Workspace> record = listed->shared();
        const std::lock_guard lock(m_lock);
        m_made.emplace(record.get(), std::move(*listed));
        return record;
    };
}

std::optional<WorkspaceRef> ListForms::take(const Workspace* record)
{
    const std::lock_guard lock(m_lock);
    const auto found = m_made.find(record);
    if (found == m_made.end())
        return std::nullopt;
    WorkspaceRef listed = std::move(found->second);
    m_made.erase(found);
    return listed;
}

ListedScan scanListed(const WorkspaceStore& store, const WorkspaceScanFiles* previous,
    const std::unordered_map<const Workspace*, WorkspaceRef>& rows,
    const std::unordered_set<const Workspace*>& lastRecords)
{
    ListForms made;
    return listForm(store.scan(previous, made.keep(), made.read()), store, rows, lastRecords, &made);
}

ListedScan listForm(WorkspaceLibraryScan scan, const WorkspaceStore& store,
    const std::unordered_map<const Workspace*, WorkspaceRef>& rows,
    const std::unordered_set<const Workspace*>& lastRecords, ListForms* made)
{
    ListedScan listed;
    listed.issues = std::move(scan.issues);
    listed.settling = scan.settling;
    listed.workspaces.resize(scan.workspaces.size());
    // The records read now, by place; the others are listed rows already.
    std::vector<std::size_t> fresh;
    for (std::size_t i = 0; i < scan.workspaces.size(); ++i) {
        const Workspace* record = scan.workspaces[i].get();
        if (const auto row = rows.find(record); row != rows.end()) {
            listed.workspaces[i] = row->second;
            continue;
        }
        // A record of the last readings that no row lists any more (its row went meanwhile) is
        // a list form: it cannot make one. The folder is read anew, whole.
        if (lastRecords.contains(record))
            return scanListed(store, nullptr, {}, {});
        fresh.push_back(i);
    }
    // The records made in their list form as they were read are listed as they are: their
    // readings hold the list forms' records already.
    bool whole = false; // a whole record is listed here
    if (made) {
        std::vector<std::size_t> rest;
        for (const std::size_t i : fresh) {
            if (auto listedForm = made->take(scan.workspaces[i].get()))
                listed.workspaces[i] = std::move(*listedForm);
            else
                rest.push_back(i);
        }
        fresh = std::move(rest);
    }
    // The library makes the list forms on another thread than the scan's, which the allocator
    // serves from another arena: no list form then shares a memory page with the whole records,
    // which go only once all list forms are made, so their pages are given back whole (a few
    // calls) instead of between list forms (thousands of calls, each a flush of every
    // processor's address cache). The scan's readings are copied here too, each record in them
    // the list form's own from now on, so that the next scan gives a listed row back for a file
    // unchanged since and no whole record stays.
    for (const std::size_t i : fresh) {
        listed.workspaces[i] = WorkspaceRef::listForm(*scan.workspaces[i]);
        whole = true;
    }
    if (scan.files && !whole) {
        listed.files = std::move(scan.files);
    } else if (scan.files) {
        std::unordered_map<const Workspace*, std::shared_ptr<const Workspace>> listedRecord;
        listedRecord.reserve(fresh.size());
        for (const std::size_t i : fresh)
            listedRecord.emplace(scan.workspaces[i].get(), listed.workspaces[i].shared());
        listed.files = std::make_shared<WorkspaceScanFiles>(*scan.files);
        for (auto& [name, file] : listed.files->files) {
            if (const auto found = listedRecord.find(file.workspace.get()); found != listedRecord.end())
                file.workspace = found->second;
        }
    }
    const bool freed = whole;
    scan.files.reset();
    std::vector<std::shared_ptr<const Workspace>>().swap(scan.workspaces);
#if defined(__GLIBC__)
    if (freed)
        malloc_trim(0);
#endif
    return listed;
}

std::unordered_set<const Workspace*> recordsOf(const WorkspaceScanFiles* files)
{
    std::unordered_set<const Workspace*> records;
    if (!files)
        return records;
    records.reserve(files->files.size());
    for (const auto& [name, file] : files->files)
        records.insert(file.workspace.get());
    return records;
}

std::unordered_map<const Workspace*, WorkspaceRef> rowsByRecord(const std::vector<WorkspaceRef>& items)
{
    std::unordered_map<const Workspace*, WorkspaceRef> rows;
    rows.reserve(items.size());
    for (const auto& row : items)
        rows.emplace(row.shared().get(), row);
    return rows;
}

namespace {

bool sameApplications(const std::vector<ApplicationSnapshot>& a, const std::vector<ApplicationSnapshot>& b)
{
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const ApplicationSnapshot& x, const ApplicationSnapshot& y) {
            return x.bundleIdentifier == y.bundleIdentifier && x.name == y.name && x.applicationURL == y.applicationURL
                && x.windows.empty() && y.windows.empty() && !x.context && !y.context;
        });
}

} // namespace

bool sameListForm(const WorkspaceRef& a, const WorkspaceRef& b)
{
    if (a.shared() == b.shared())
        return true;
    // A whole record listed as it is (a snapshot too large for the list form) is never taken for
    // another reading.
    if (!a.isListForm() || !b.isListForm())
        return false;
    const Workspace& x = a.get();
    const Workspace& y = b.get();
    const bool sameRecord = x.id() == y.id() && x.schemaVersion == y.schemaVersion && x.name == y.name
        && x.icon == y.icon && x.color == y.color && x.createdAt == y.createdAt && x.updatedAt == y.updatedAt
        && x.lastRestoredAt == y.lastRestoredAt && x.cleanSlate == y.cleanSlate
        && x.snapshot.capturedAt == y.snapshot.capturedAt && x.snapshot.displays == y.snapshot.displays
        && x.snapshot.desktops.has_value() == y.snapshot.desktops.has_value() && x.snapshot.notes == y.snapshot.notes
        && sameApplications(x.snapshot.applications, y.snapshot.applications);
    if (!sameRecord)
        return false;
    const ListedParts& p = *a.listedParts();
    const ListedParts& q = *b.listedParts();
    return p.windowCount == q.windowCount && p.tabs == q.tabs && p.folders == q.folders
        && p.identifiers == q.identifiers && p.windows == q.windows && p.desktops == q.desktops;
}

const WorkspaceRef* RowFinder::find(const Uuid& id)
{
    if (m_next < m_items.size() && m_items[m_next].get().id() == id)
        return &m_items[m_next++];
    if (m_index.empty() && !m_items.empty()) {
        m_index.reserve(m_items.size());
        for (std::size_t row = 0; row < m_items.size(); ++row)
            m_index.emplace(m_items[row].get().id(), row);
    }
    const auto found = m_index.find(id);
    if (found == m_index.end())
        return nullptr;
    m_next = found->second + 1;
    return &m_items[found->second];
}

namespace {

// Whether a record read anew from `now` (its identifier's file) comes from the bytes `row` was made
// of: the file's identity (and the backup's, where either reading took the workspace from it) is
// the one the row stands for. Unknown (true) when nothing tells what the row stands for.
bool sameBytes(const WorkspaceRef& row, const std::string& name, const WorkspaceScanFiles::File& now,
    const WorkspaceScanFiles* before, const WrittenRows* written)
{
    if (written) {
        if (const auto put = written->find(row.get().id()); put != written->end() && put->second.row == row)
            return !now.fromBackup && now.file && *now.file == put->second.identity;
    }
    if (!before)
        return true;
    const auto last = before->files.find(name);
    if (last == before->files.end())
        return true;
    const auto& then = last->second;
    if (!now.file || !then.file || !(*now.file == *then.file) || now.fromBackup != then.fromBackup)
        return false;
    return !now.fromBackup || (now.backup && then.backup && *now.backup == *then.backup);
}

} // namespace

RowChanges compareRows(const std::vector<WorkspaceRef>& items, ListedScan& scan, const WorkspaceScanFiles* before,
    const WrittenRows* written)
{
    RowChanges rows;
    RowFinder finder(items);
    rows.refs.reserve(scan.workspaces.size());
    std::size_t stillListed = 0; // rows whose workspace the scan found again
    for (auto& workspace : scan.workspaces) {
        const WorkspaceRef* found = finder.find(workspace.get().id());
        stillListed += found ? 1 : 0;
        bool same = found && sameListForm(*found, workspace);
        // Read again (after a save of the program's own, or a file written anew): the next scans
        // take the listed record, so that the two copies do not both stay in memory; but only
        // from the same bytes, else what the list form leaves out may have changed.
        WorkspaceScanFiles::File* entry = nullptr;
        std::string name;
        if (same && found->shared() != workspace.shared() && scan.files) {
            name = workspace.get().id().toLowerString() + ".json";
            const auto at = scan.files->files.find(name);
            if (at != scan.files->files.end() && at->second.workspace == workspace.shared()) {
                entry = &at->second;
                same = sameBytes(*found, name, *entry, before, written);
            }
        }
        if (!same) {
            rows.refs.push_back(std::move(workspace));
            rows.changed.push_back(rows.refs.back());
            continue;
        }
        if (entry)
            entry->workspace = found->shared();
        rows.refs.push_back(*found);
    }
    scan.workspaces.clear();
    if (stillListed != items.size()) {
        std::unordered_set<Uuid> listed;
        listed.reserve(rows.refs.size());
        for (const auto& ref : rows.refs)
            listed.insert(ref.get().id());
        for (const auto& item : items) {
            if (!listed.contains(item.get().id()))
                rows.removed.push_back(item.get().id());
        }
    }
    // A list made anew (the first scan, or most of the folder changed) is one reset; otherwise the
    // rows change one by one, so that the views keep the cards of all the others.
    const std::size_t changes = rows.changed.size() + rows.removed.size();
    rows.reset = items.empty() || (changes > 256 && changes > items.size() / 8);
    rows.same = rows.reset ? rows.refs == items : changes == 0;
    return rows;
}

} // namespace kavelo::app
