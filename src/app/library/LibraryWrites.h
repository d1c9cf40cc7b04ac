#pragma once

#include "app/WorkspaceListModel.h"
#include "app/records/WorkspaceRef.h"
#include "async/SerialQueue.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/FileSystem.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavelo::async {
class Executor;
}

namespace kavelo::app {

class LibraryListing;

// What a write on the write queue's thread gave.
struct WriteOutcome {
    std::optional<Workspace> saved; // the record as saved, when the write saved one
    std::optional<std::string> error; // the failure's description, when it failed
    bool gone = false; // it failed because no file holds the workspace any more
    bool done = true; // false: the write found nothing to do (a restore's time for a file that cannot be read)
    // The identity of the saved record's file right after the write (none when it could not be
    // told): the bytes its row stands for.
    std::optional<FileIdentity> identity;
};

// The library's write queue: each write's work runs on the queue's thread, one after another in the
// order asked for, and its outcome is applied on the main thread in the same order; what the work
// throws is its outcome's error, so the outcome always comes. A write that changes the list tells
// the listing when it is asked for and when it has ended (a scan under way is then out of date),
// and the name a write gives its workspace counts among the names in use until it has ended.
// Main thread only.
class LibraryWrites {
public:
    // `changed`: a write was asked for or has ended.
    LibraryWrites(async::Executor& executor, LibraryListing& listing, std::function<void()> changed);
    // Lets the writes asked for end (their outcomes dropped).
    ~LibraryWrites();
    LibraryWrites(const LibraryWrites&) = delete;
    LibraryWrites& operator=(const LibraryWrites&) = delete;

    // Queues a write: `work` runs on the queue's thread (owning what it uses), `apply` gets its
    // outcome on this thread once it has ended. `naming`: the workspace and the name it gets while
    // the write has not ended. `changesList`: whether the list changes by it.
    void push(std::function<WriteOutcome()> work, std::function<void(WriteOutcome)> apply,
        std::optional<std::pair<Uuid, std::string>> naming, bool changesList);
    // A write is queued, running, or its outcome not applied yet.
    bool busy() const;
    // Blocks until the writes asked for have ended, and (finish) applies their outcomes: for the
    // program's end and for tests only.
    void waitUntilEnded();
    void finish();
    // Lets the writes asked for end, their outcomes dropped.
    void close();

    // The name a write not ended yet gives workspace `id`.
    std::optional<std::string> nameOf(const Uuid& id) const;
    // The workspaces being written (a duplicate or an import not listed yet among them).
    std::vector<Uuid> named() const;
    // The names of `rows` as the writes not ended yet leave them, and those of the workspaces being
    // written that no row lists, all but workspace `id`'s.
    std::vector<std::string> namesExcept(const std::vector<WorkspaceRef>& rows, const std::optional<Uuid>& id) const;
    // The same names, each handed to `name` where it is, nothing copied.
    void forEachNameExcept(const std::vector<WorkspaceRef>& rows, const std::optional<Uuid>& id,
        const std::function<void(std::string_view)>& name) const;
    // Whether `taken(name)` holds for one of the same names of `list`'s rows, asked only of the
    // names that may be `like` without regard to case (WorkspaceListModel::anyPossiblyNamed) and of
    // every name being written.
    bool anyNameExcept(const WorkspaceListModel& list, std::string_view like, const std::optional<Uuid>& id,
        const std::function<bool(std::string_view)>& taken) const;

private:
    struct NameInWriting {
        std::string name;
        int writes = 0;
    };

    LibraryListing& m_listing;
    std::function<void()> m_changed;
    std::unordered_map<Uuid, NameInWriting> m_names;
    async::SerialQueue m_queue;
};

} // namespace kavelo::app
