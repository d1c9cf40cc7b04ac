#pragma once

// The model's private state, shared by its source files. Not read by the meta-object compiler.

#include "app/ActivityRules.h"
#include "app/AppModel.h"
#include "app/AppSettings.h"
#include "app/AutoSnapshots.h"
#include "app/OnceCompletion.h"
#include "app/ViewHooks.h"
#include "app/controllers/HotKeys.h"
#include "app/controllers/LoginItemController.h"
#include "app/controllers/Toasts.h"
#include "app/controllers/UpdateController.h"
#include "async/Async.h"
#include "async/SerialQueue.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/SessionHistory.h"
#include "engine/store/WorkspaceStore.h"
#include "platform/system/SystemServices.h"

#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kavelo::app {

// What a write on the write queue's thread gave.
struct WriteOutcome {
    std::optional<Workspace> saved; // the record as saved, when the write saved one
    std::optional<std::string> error; // the failure's description, when it failed
    bool gone = false; // it failed because no file holds the workspace any more
    bool done = true; // false: the write found nothing to do (updateLastRestored answered no)
};

// A scan's result as the list holds it: each workspace in its list form (WorkspaceRef::listForm),
// the issues, and what the scan read, file by file.
struct ListedScan {
    std::vector<WorkspaceRef> workspaces;
    std::vector<WorkspaceLoadIssue> issues;
    std::shared_ptr<WorkspaceScanFiles> files;
};

// The list forms of a scan's workspaces, made where the scan ran, so that the whole records never
// reach the main thread together: for a record the scan took from the last readings (a file
// unchanged since), the row `rows` lists for it; for a record read now, a list form made here.
// The whole records are freed once every list form is made, and the readings then hold the list
// forms' records, so that no whole record stays. A record of the last readings (`lastRecords`)
// that no row lists any more makes the folder read anew, whole, with `store`.
ListedScan listForm(WorkspaceLibraryScan scan, const WorkspaceStore& store,
    const std::unordered_map<const Workspace*, WorkspaceRef>& rows,
    const std::unordered_set<const Workspace*>& lastRecords);

struct AppModel::Impl : std::enable_shared_from_this<Impl> {
    Impl(AppModel& q, async::Executor& executor, const platform::SystemServices& services,
        std::filesystem::path dataFolder, ViewHooks& hooks);

    AppModel& q;
    async::Executor& executor;
    platform::SystemServices services;
    ViewHooks& hooks;
    std::filesystem::path dataFolder; // absolute, resolved
    WorkspaceStore store;
    SessionHistory history;

    AppSettings settings;
    WorkspaceListModel* workspaces = nullptr;
    WorkspaceListModel* sessions = nullptr;
    SettingsModel* settingsModel = nullptr;
    QStringList storageIssues;
    bool libraryReady = true;
    // Counts the operations that changed the list: a background scan begun before one of them
    // is out of date when it ends.
    std::uint64_t libraryGeneration = 0;
    bool rescanning = false;
    // LibraryLoading::afterFirstFrame until the first frame: a scan that ends meanwhile waits here.
    bool holdingLibrary = false;
    std::optional<ListedScan> heldScan;

    // The workspace writes the person asked for (delete, duplicate, rename, the clean-slate
    // choice, import, a restore's time), one after another off this thread, each result applied
    // here when it ends.
    std::unique_ptr<async::SerialQueue> writes;
    // The background scans still at work: the model's end waits for them, since a cancelled scan
    // reads on with the store's file system.
    async::BackgroundThreads scans;
    // The names that writes not ended yet give, by workspace (a rename, a duplicate, an import):
    // a name chosen now is unique among them too, and the row's next operation starts from it.
    struct NameInWriting {
        std::string name;
        int writes = 0;
    };
    std::unordered_map<Uuid, NameInWriting> namesInWriting;

    // A rescan was asked for while one ran: it runs again when it ends.
    bool rescanAgain = false;
    // What the last scan read, file by file: the next one reads only the files changed since.
    std::shared_ptr<const WorkspaceScanFiles> scanFiles;

    // Changes to the workspaces folder behind the program's back. The folder is watched when it
    // exists, and the data folder always, for the workspaces folder coming or going. A burst of
    // changes is let settle before the folder is read again (see settleChanges).
    bool watchingLibraryFolder = false;
    // The workspaces folder as last watched (device and inode; none: missing), to tell it made
    // again from other changes in the data folder.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> watchedLibraryFolder;
    bool settling = false;
    MonotonicTime firstChangeAt;
    MonotonicTime lastChangeAt;

    bool accessibilityGranted = false;
    bool capturing = false;
    bool nowRefreshing = false;
    bool promptedForAccessibility = false;
    bool showingSettings = false;
    QPointer<CaptureDraft> draft;
    QPointer<RestoreRun> restoreRun;
    SnapshotRef now;
    std::unique_ptr<Toasts> toasts;

    std::unique_ptr<AutoSnapshots> autoSnapshots;
    std::unique_ptr<HotKeys> hotKeys;
    LoginItemController* loginItem = nullptr;
    UpdateController* updates = nullptr;

    // The hot keys as last registered (none: unregistered).
    std::optional<std::map<HotKeyAction, Shortcut>> registeredShortcuts;
    bool hotKeysApplied = false;

    // Every task the model started, so that its end cancels them.
    std::list<async::JoinHandle<void>> tasks;

    // The derived values last announced, so that a change is announced once.
    bool announcedCanRelaunch = true;
    bool announcedRestoreRunning = false;
    bool announcedCanRestore = true;
    bool announcedCanRestoreLastSession = false;

    // Starts `task` on the executor and keeps its handle (finished ones are dropped as it goes).
    async::JoinHandle<void> start(async::Task<void> task);

    ActivityState activityState() const;
    Verdict verdict(Activity activity) const { return mayStart(activity, activityState()); }
    bool restoreRunning() const;
    // Announces the derived values that changed.
    void derivedStateChanged();

    void setCapturing(bool capturing);
    void setDraft(CaptureDraft* draft);
    void setAccessibilityGranted(bool granted);

    void assignSettings(AppSettings settings);
    void applySettings();
    void applyHotKeys();
    // Tries again the global shortcuts another program held; tells the settings when one is back.
    void retryShortcuts();
    void startPermissionPolling();
    void reloadSessions();
    // The list after an operation: the workspace as saved (its list form), or gone.
    void listed(const Workspace& workspace);
    // (A record handed over: the list form copies what it keeps, and the record goes here.)
    void listed(Workspace&& workspace);
    void listed(const WorkspaceRef& workspace);
    void unlisted(const Uuid& id);
    // A scan's result as the list (rows whose record did not change keep their reference).
    void applyScan(ListedScan result);
    // The whole record of a listed workspace (a session's or draft's reference is whole already),
    // read from the store by identifier. None when it cannot be read: when its file was removed
    // behind the program's back, `action` ("restore", "export", ...) says so in a toast, the row
    // is dropped and the folder read again; any other failure says why.
    // `afterWrites`: for what carries the record on whole (an export, a restore), the record as
    // the writes asked for before leave it (a rename's name, a clean-slate choice). While writes
    // are queued, the read is queued behind them and this thread waits for it, applying their
    // outcomes first; none, without a toast, when one of them removed the row (its own outcome
    // said what happened).
    std::optional<Workspace> wholeRecord(
        const WorkspaceRef& workspace, const QString& action, bool afterWrites = false);
    void setLibraryReady(bool ready);
    static async::Task<void> rescanTask(std::weak_ptr<Impl> self);
    // The names of the listed workspaces (as the writes not ended yet leave them) and of those
    // being written, except the workspace `id`.
    // Watches the workspaces folder (when it exists) and the data folder.
    void watchFolders();
    void folderChanged(const std::filesystem::path& folder);
    // Waits until the folder's changes have settled, then reads it again.
    static async::Task<void> settleChanges(std::weak_ptr<Impl> self);
    std::vector<std::string> namesExcept(const std::optional<Uuid>& id) const;
    // The name a write not ended yet gives workspace `id`.
    std::optional<std::string> nameInWriting(const Uuid& id) const;
    // Queues a write: `work` runs on the write queue's thread (owning what it uses), `apply` gets
    // its outcome on this thread once it has ended. `naming`: the workspace and the name it gets.
    // The library generation counts the write when it is asked for and when it has ended.
    void write(std::function<WriteOutcome()> work, std::function<void(Impl&, WriteOutcome)> apply,
        std::optional<std::pair<Uuid, std::string>> naming = std::nullopt);
    // Runs a write's body on the queue's thread; what it throws becomes the outcome's error.
    static WriteOutcome attempt(const std::function<void(WriteOutcome&)>& body);
    void restore(Workspace workspace, std::optional<CleanSlateMode> cleanSlate);
    bool captureSession(OnceCompletion done);

    // The tasks; each holds the model weakly and looks at it only between its waits.
    // A sleep or power-off notice: an automatic snapshot, then the notice's answer.
    static async::Task<void> powerNotice(std::weak_ptr<Impl> self, OnceCompletion done);
    static async::Task<void> permissionPoll(std::weak_ptr<Impl> self);
    static async::Task<void> liveRefresh(std::weak_ptr<Impl> self, AppSettings settings);
    static async::Task<void> capture(
        std::weak_ptr<Impl> self, AppSettings settings, WorkspaceRef updating, bool testRestoreAfterSave);
    static async::Task<void> restoreTask(std::weak_ptr<Impl> self, Workspace workspace,
        std::optional<CleanSlateMode> cleanSlate, QPointer<RestoreRun> run);
    static async::Task<void> closeRestorePanel(std::weak_ptr<Impl> self, QPointer<RestoreRun> run, bool clean);
};

} // namespace kavelo::app
