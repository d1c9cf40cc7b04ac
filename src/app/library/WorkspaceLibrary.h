#pragma once

#include "app/WorkspaceListModel.h"
#include "app/library/LibraryWrites.h"
#include "app/records/WorkspaceRef.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceStore.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavelo::async {
class Executor;
}
namespace kavelo::platform {
class FolderWatcher;
}

namespace kavelo::app {

// The saved workspaces as the program lists them: the store of the workspaces folder, the list
// the views read (each workspace's list form) with the issues of the last reading, and every
// change to them. Main thread only; the disk work runs on its own threads.
//
// Its parts:
// - The listing (LibraryListing.h) keeps the list in step with the folder: the scans, the
//   comparison of their rows with the rows listed, the folder watcher and the index; its class
//   comment gives the rule a listed row keeps and the protocol of the scans.
// - The write queue (LibraryWrites): writes (rename, duplicate, delete, the clean-slate choice, an import's save,
//   a restore's time) run on the write queue's thread, one after another in the order asked for;
//   each write's outcome is applied on the main thread, in the same order. What depends on the
//   list (a unique name) is settled on the main thread when the write is asked for, against the
//   list and the names still being written. Whatever must follow the writes asked for (an
//   export's or a restore's reading, a reload, a draft's save) is queued behind them and ends in a
//   callback: the main thread never waits for the queue (but at the program's end). A write asked
//   for or ended makes a scan under way out of date (LibraryListing::listChanged), and a row it
//   changes is put as the list form of the record it saved.
// - The operations on one workspace, with their toasts, and the reads of whole records.
//
// When a workspace's file is gone, every operation answers the same way (answerGone): a toast
// "Couldn't <do> <name>: it was deleted" when the person's own deletion removed it (written, or
// still queued before the operation), else "…: it was removed from the workspaces folder" and the
// folder read again; the row is dropped.
class WorkspaceLibrary {
public:
    // What the library tells its owner.
    struct Hooks {
        std::function<void(const QString&)> toast;
        std::function<void()> issuesChanged;
        std::function<void()> readyChanged;
        // A write was asked for or has ended.
        std::function<void()> writesChanged;
        // settling() changed.
        std::function<void()> settlingChanged;
        // The session history's folder, followed beside the workspaces: `sessionsChanged` once
        // its changes have settled, and when it comes, goes or is made again.
        std::filesystem::path sessions {};
        std::function<void()> sessionsChanged {};
    };
    enum class Loading { atOnce, inBackground };

    // `dataFolder` is absolute; the workspaces live in its "workspaces", reached through
    // `fileSystem`. The list is the views' (made by the owner, so that it has a parent).
    WorkspaceLibrary(async::Executor& executor, platform::FolderWatcher& folders, std::filesystem::path dataFolder,
        WorkspaceListModel& list, Hooks hooks, FileSystem& fileSystem = FileSystem::real());
    // Lets the writes asked for end (their outcomes dropped) and stops following the folder.
    ~WorkspaceLibrary();
    WorkspaceLibrary(const WorkspaceLibrary&) = delete;
    WorkspaceLibrary& operator=(const WorkspaceLibrary&) = delete;

    // Starts following the folder and reads it.
    void start(Loading loading);
    // Before start(): the index is kept in `file` (LibraryListing::keepIndexIn).
    void keepIndexIn(std::filesystem::path file);

    const WorkspaceStore& store() const;
    const std::filesystem::path& dataFolder() const;
    WorkspaceListModel& list() const;
    // The last reading's issues, and whether the folder is followed (LibraryListing).
    const QStringList& issues() const;
    // False from a start in the background until the list is in.
    bool ready() const;
    // A file left unlisted until it settles (LibraryListing::settling).
    bool settling() const;
    // Reads the whole folder on this thread, after the writes asked for (at once when none is).
    void reload();
    // Reads the files changed since the last reading off this thread, then updates the changed
    // rows; asked for while one runs, it runs again once that one ends.
    void rescan();

    // Queues a write: `work` runs on the write queue's thread (owning what it uses), `apply` gets
    // its outcome on this thread once it has ended. `naming`: the workspace and the name it gets
    // while the write has not ended.
    void write(std::function<WriteOutcome()> work, std::function<void(WriteOutcome)> apply,
        std::optional<std::pair<Uuid, std::string>> naming = std::nullopt);
    // Runs `work` behind the writes asked for and applies its outcome here: at once when no write
    // is queued, else on the write queue with its outcome applied after theirs.
    void afterWrites(std::function<WriteOutcome()> work, std::function<void(WriteOutcome)> apply);
    // Runs a write's body; what it throws becomes the outcome's error, with what the person can do
    // about it (`gone` for a missing file).
    static WriteOutcome attempt(const std::function<void(WriteOutcome&)>& body);
    // A write is queued, running, or its outcome not applied yet.
    bool writing() const;
    // Blocks until the writes asked for have ended, and (finish) applies their outcomes: for the
    // program's end and for tests only.
    void waitForWrites();
    void finishWrites();

    // The names of the listed workspaces (as the writes not ended yet leave them) and of those
    // being written, except the workspace `id`.
    std::vector<std::string> namesExcept(const std::optional<Uuid>& id) const;
    // WorkspaceNames::uniqueName of `base` among namesExcept(id), with the names looked at where
    // they are rather than copied, and only those that may be the name tried (the list's hash of
    // each row's name passes over the others).
    std::string uniqueNameExcept(std::string_view base, const std::optional<Uuid>& id) const;
    // The name a write not ended yet gives workspace `id`.
    std::optional<std::string> nameInWriting(const Uuid& id) const;
    // The workspace's name once the writes asked for have ended, else its listed name.
    QString nameOf(const WorkspaceRef& workspace) const;

    // The list after a change of the program's own: the workspace as a write saved it (its list
    // form), or gone. The record saved is kept whole (the last one only): while the list holds the
    // entry made of it, `whole` gives it without reading the file again (the detail sheet reads
    // the record after each rename it writes). `identity`: the file's right after the write
    // (WriteOutcome::identity); a reading of the file under another identity changes the row.
    void listed(Workspace workspace, const std::optional<FileIdentity>& identity);
    void listed(const WorkspaceRef& workspace);
    void unlisted(const Uuid& id);

    // The operations on one workspace; each changes its row when its write has ended.
    void remove(const WorkspaceRef& workspace);
    void duplicate(const WorkspaceRef& workspace);
    void rename(const WorkspaceRef& workspace, const QString& name);
    void setCleanSlate(const WorkspaceRef& workspace, const QString& cleanSlate);
    // Saves an imported workspace (named already among namesExcept(nullopt)).
    void add(Workspace imported);
    // A restore's time, saved when the writes before it have ended.
    void noteRestored(const Uuid& id, Timestamp time);
    // Removes every workspace and the workspaces folder (only when it is this program's own
    // folder in the data folder; see LibraryWipe) on the write queue, behind the writes asked
    // for. The list empties at once and stays empty until the deletion has ended; then the toast
    // says whether everything went or what was left (`left`: what the caller could not delete
    // before, said first), the folder is read again and `done` is called.
    void removeAll(std::function<void()> done = {}, std::vector<std::string> left = {});

    // The whole record of a listed workspace (a whole reference is given back as it is), read
    // from the store by identifier: at once (whole), or as the writes asked for before leave it
    // (wholeAfterWrites: `then` gets it when they have ended; nothing when one of them deleted
    // it, since that one's own outcome said so). When it cannot be read, the toast says why
    // ("Couldn't <action> <name>: …", a gone file through answerGone).
    std::optional<Workspace> whole(const WorkspaceRef& workspace, const QString& action);
    void wholeAfterWrites(const WorkspaceRef& workspace, const QString& action, std::function<void(Workspace)> then);

    // The one answer to "this workspace's file is gone": "<failed>: it was deleted" when the
    // person's own deletion removed it, else "<failed>: it was removed from the workspaces folder"
    // and the folder read again; the row is dropped. `why` false: `failed` alone (the clean-slate
    // choice's "Couldn't save restore preference" never gives a reason).
    void answerGone(const Uuid& id, const QString& failed, bool why = true);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kavelo::app
