#pragma once

// The library's pure parts: a scan turned into list rows, and a scan's rows compared with the
// rows listed. They run on the library's background threads; nothing here touches the model.

#include "app/records/WorkspaceRef.h"
#include "base/Uuid.h"
#include "engine/store/WorkspaceStore.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kavelo::app {

// A scan's result as the list holds it: each workspace in its list form (WorkspaceRef::listForm),
// the issues, and what the scan read, file by file.
struct ListedScan {
    std::vector<WorkspaceRef> workspaces;
    std::vector<WorkspaceLoadIssue> issues;
    std::shared_ptr<WorkspaceScanFiles> files;
    bool settling = false; // a file was still being written: read the folder again once it settles
};

// What a scan read, file by file, with the list form of each record the readings hold (by
// record): the next scan's last readings, whose records it lists as these list forms.
struct Readings {
    std::shared_ptr<const WorkspaceScanFiles> files;
    std::shared_ptr<const std::unordered_map<const Workspace*, WorkspaceRef>> forms;
};

// The list forms a scan makes as it reads (WorkspaceStore::scan's `keep`): each workspace read is
// made into its list form on the thread that decoded it, and its whole record goes at once, so
// that the whole records of the folder are never all in memory. Its records are the list forms'
// own, which listForm below takes back. Safe to use from several threads.
class ListForms {
public:
    ListForms();
    // The scan's `keep`; valid while this lives.
    WorkspaceStore::Keep keep();
    // The scan's `readKept`: the list form read straight from a file's bytes (ListFormDecoder),
    // without the whole record; valid while this lives.
    WorkspaceStore::ReadKept read();
    // The list form made of `record`, if this made it.
    std::optional<WorkspaceRef> take(const Workspace* record);

private:
    std::mutex m_lock;
    std::unordered_map<const Workspace*, WorkspaceRef> m_made;
};

// A scan of `store` with every record read in its list form (with ListForms), as listForm below lists it.
ListedScan scanListed(const WorkspaceStore& store, const WorkspaceScanFiles* previous,
    const std::unordered_map<const Workspace*, WorkspaceRef>& rows,
    const std::unordered_set<const Workspace*>& lastRecords);

// The list forms of a scan's workspaces, so that the whole records never reach the main thread
// together: for a record the scan took from the last readings (a file unchanged since), the row
// `rows` lists for it; for a record read now, a list form made here. The readings then hold the
// list forms' records, so that no whole record stays once the scan goes. A record of the last
// readings (`lastRecords`) that no row lists any more makes the folder read anew, whole, with
// `store`.
// A record read now that `made` made (a scan given its keep) is listed as the list form it is; only
// a whole record gets its list form here.
ListedScan listForm(WorkspaceLibraryScan scan, const WorkspaceStore& store,
    const std::unordered_map<const Workspace*, WorkspaceRef>& rows,
    const std::unordered_set<const Workspace*>& lastRecords, ListForms* made = nullptr);

// The records of a scan's readings, by address (the `lastRecords` of the next listForm).
std::unordered_set<const Workspace*> recordsOf(const WorkspaceScanFiles* files);
// The listed rows by record (the `rows` of listForm).
std::unordered_map<const Workspace*, WorkspaceRef> rowsByRecord(const std::vector<WorkspaceRef>& items);

// Whether two list forms are equal in every part they carry (the record's fields, its
// applications and displays, the compact desktops and windows, the counts): then either is the
// list form of the bytes the other was made from. A whole record listed as it is equals only
// itself.
bool sameListForm(const WorkspaceRef& a, const WorkspaceRef& b);

// The row listing a workspace: mostly the one after the row found last (a scan lists in the
// list's order), else looked up (the index made once, when first needed).
class RowFinder {
public:
    explicit RowFinder(const std::vector<WorkspaceRef>& items)
        : m_items(items)
    {
    }
    // Nullptr when no row lists it.
    const WorkspaceRef* find(const Uuid& id);

private:
    const std::vector<WorkspaceRef>& m_items;
    std::unordered_map<Uuid, std::size_t> m_index;
    std::size_t m_next = 0;
};

// A row the program put itself, with the identity its file had right after the write that saved
// the record the row was made of: the bytes that row stands for.
struct WrittenRow {
    WorkspaceRef row;
    FileIdentity identity;
};
using WrittenRows = std::unordered_map<Uuid, WrittenRow>;

// A scan's list against the rows listed, ready to be applied: the list as the scan has it (`refs`,
// the listed reference of every record read back unchanged), the workspaces that changed or came,
// and the identifiers of those that went. `reset`: the list is made anew in one reset (the first
// scan, or most of the folder changed) rather than row by row; `same`: nothing changes.
struct RowChanges {
    std::vector<WorkspaceRef> refs;
    std::vector<WorkspaceRef> changed;
    std::vector<Uuid> removed;
    bool reset = false;
    bool same = false;
};

// Compares a scan with the rows listed (`items`). A record read back unchanged keeps the listed
// reference, and the scan's readings are pointed at it, so that the two copies do not both stay.
// Unchanged means the same list form read from the same bytes: a record read anew from its
// identifier's file keeps the row only while that file's identity is the one the row stands for
// (the `written` one for a row the program put, else the one `before`, the last readings, noted),
// since an edit of what the list form leaves out (a title, a tab's address) changes none of it.
// With neither telling of the file, the same list form keeps the row.
RowChanges compareRows(const std::vector<WorkspaceRef>& items, ListedScan& scan,
    const WorkspaceScanFiles* before = nullptr, const WrittenRows* written = nullptr);

} // namespace kavelo::app
