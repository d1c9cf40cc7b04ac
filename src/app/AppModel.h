#pragma once

#include "app/CaptureDraft.h"
#include "app/RestoreRun.h"
#include "app/SettingsModel.h"
#include "app/WorkspaceListModel.h"
#include "app/controllers/LoginItemController.h"
#include "app/controllers/UpdateController.h"
#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"
#include "engine/store/FileSystem.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <filesystem>
#include <memory>

namespace kavelo::async {
class Executor;
}
namespace kavelo::platform {
struct SystemServices;
class WindowSystem;
} // namespace kavelo::platform

namespace kavelo::app {

class ViewHooks;

// The one model of the program: the workspaces and the session history, the capture under
// review, the current restore run, the live preview, the settings, the permission, toasts, and
// every operation a view asks for. Main thread only. Its timers and background work are tasks on
// the executor it is given; its files live in the data folder it is given ("workspaces" and
// "sessions" in it); it reaches the program's system facilities and the views only through what
// the constructor receives.
//
// Only one capture, automatic snapshot, live refresh or restore runs at a time (ActivityRules).
class AppModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(kavelo::app::WorkspaceListModel* workspaces READ workspaces CONSTANT FINAL)
    Q_PROPERTY(kavelo::app::WorkspaceListModel* sessions READ sessions CONSTANT FINAL)
    Q_PROPERTY(QStringList storageIssues READ storageIssues NOTIFY storageIssuesChanged FINAL)
    // False from a start that reads the library in the background until the list is in.
    Q_PROPERTY(bool libraryReady READ libraryReady NOTIFY libraryReadyChanged FINAL)
    // Whether a workspace file is left out of the list until it settles (still being written, or
    // damaged and to be recovered from its backup once it has settled): an empty list then is not
    // an empty library.
    Q_PROPERTY(bool librarySettling READ librarySettling NOTIFY librarySettlingChanged FINAL)
    Q_PROPERTY(kavelo::app::SettingsModel* settings READ settings CONSTANT FINAL)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY accessibilityGrantedChanged FINAL)
    Q_PROPERTY(bool capturing READ capturing NOTIFY capturingChanged FINAL)
    Q_PROPERTY(kavelo::app::CaptureDraft* draft READ draft NOTIFY draftChanged FINAL)
    Q_PROPERTY(kavelo::app::SnapshotRef now READ now NOTIFY nowChanged FINAL)
    Q_PROPERTY(kavelo::app::RestoreRun* restoreRun READ restoreRun NOTIFY restoreRunChanged FINAL)
    Q_PROPERTY(bool restoreRunning READ restoreRunning NOTIFY restoreRunningChanged FINAL)
    Q_PROPERTY(bool canRelaunchForUpdate READ canRelaunchForUpdate NOTIFY canRelaunchForUpdateChanged FINAL)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY canRestoreChanged FINAL)
    Q_PROPERTY(bool canRestoreLastSession READ canRestoreLastSession NOTIFY canRestoreLastSessionChanged FINAL)
    Q_PROPERTY(bool showingSettings READ showingSettings WRITE setShowingSettings NOTIFY showingSettingsChanged FINAL)
    Q_PROPERTY(QString autoSnapshotError READ autoSnapshotError NOTIFY autoSnapshotErrorChanged FINAL)
    Q_PROPERTY(QString toast READ toast NOTIFY toastChanged FINAL)
    // "Delete Everything" is under way (see deleteAllData).
    Q_PROPERTY(bool deletingAllData READ deletingAllData NOTIFY deletingAllDataChanged FINAL)
    Q_PROPERTY(kavelo::app::LoginItemController* loginItem READ loginItem CONSTANT FINAL)
    Q_PROPERTY(kavelo::app::UpdateController* updates READ updates CONSTANT FINAL)
public:
    // How the model first reads the library: at once, before the constructor returns; or in the
    // background (the list fills in when the scan ends).
    enum class LibraryLoading { atOnce, inBackground };

    // The data folder is the program's own ("Kavelo"); it is resolved to an absolute path once.
    // The workspaces and the session history are reached through `fileSystem` (the computer's own; a
    // test's steers it).
    AppModel(async::Executor& executor, const platform::SystemServices& services, std::filesystem::path dataFolder,
        ViewHooks& hooks, QObject* parent = nullptr, LibraryLoading loading = LibraryLoading::atOnce,
        FileSystem& fileSystem = FileSystem::real());
    ~AppModel() override;

    WorkspaceListModel* workspaces() const;
    WorkspaceListModel* sessions() const;
    QStringList storageIssues() const;
    bool libraryReady() const;
    bool librarySettling() const;
    SettingsModel* settings() const;
    bool accessibilityGranted() const;
    bool capturing() const;
    CaptureDraft* draft() const;
    // Invalid until the first live refresh has finished.
    SnapshotRef now() const;
    // The current or last run; nullptr before the first restore.
    RestoreRun* restoreRun() const;
    bool restoreRunning() const;
    bool canRelaunchForUpdate() const;
    // Whether `restore` would start a run now: the restore guard's own rule, for every control
    // that offers a restore.
    bool canRestore() const;
    // Whether "Restore last session" is enabled (in the menu bar and in the settings): no capture,
    // capture draft, automatic snapshot or unfinished restore (canRelaunchForUpdate), and the
    // permission.
    bool canRestoreLastSession() const;
    bool showingSettings() const;
    void setShowingSettings(bool showing);
    // Empty when there is none.
    QString autoSnapshotError() const;
    // Empty when no toast is shown.
    QString toast() const;
    // Launch at login and software updates.
    LoginItemController* loginItem() const;
    UpdateController* updates() const;
    // The window system the views live in (the beep, windows on every desktop), from the
    // services the model was made with.
    platform::WindowSystem& windowSystem() const;

    // Saving: a capture for a new workspace, or for `updating`; the draft appears in `draft`.
    Q_INVOKABLE void beginCapture(const kavelo::app::WorkspaceRef& updating = {}, bool testRestoreAfterSave = false);
    // Saves the draft under review, at most once.
    Q_INVOKABLE void commit(kavelo::app::CaptureDraft* draft);
    // The review sheet's Cancel.
    Q_INVOKABLE void discardDraft();

    // Restoring. `cleanSlate` is "", "keep", "hide" or "quit" ("": the workspace's own choice).
    Q_INVOKABLE void restore(const kavelo::app::WorkspaceRef& workspace, const QString& cleanSlate = {});

    // The live preview (the views call it every few seconds while it is on screen).
    Q_INVOKABLE void refreshNow();

    // Workspace operations. Each one updates the one workspace it changed in `workspaces` once its
    // write has ended (see finishWrites). reload() reads the whole folder on this thread, after
    // the writes asked for (at once when none is queued); rescan() reads it on a thread of its own, only the files
    // changed since the last scan, and then updates the list (the rows that changed), unless an operation was asked for
    // or ended meanwhile (then it reads again); asked for while it runs, it runs again once it ends. The model watches
    // the folder and rescans by itself shortly after a change made behind its back.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void rescan();
    // `workspaces` holds each workspace's list form (WorkspaceRef::listForm); this is its whole
    // record, read from the store (a whole reference, a session's, is given back as it is). An
    // invalid reference when it cannot be read: a file removed behind the program's back is said
    // in a toast, its row dropped and the folder read again. Restore, export and duplicate read
    // the whole record the same way; restore and export read it as the writes asked for before
    // leave it (queued behind them when they have not ended, going on when they have), so that a
    // rename or a clean-slate choice asked for just before is what they carry.
    Q_INVOKABLE kavelo::app::WorkspaceRef wholeWorkspace(const kavelo::app::WorkspaceRef& workspace);
    Q_INVOKABLE void deleteWorkspace(const kavelo::app::WorkspaceRef& workspace);
    Q_INVOKABLE void duplicate(const kavelo::app::WorkspaceRef& workspace);
    Q_INVOKABLE void rename(const kavelo::app::WorkspaceRef& workspace, const QString& name);
    // Saves the workspace's own clean-slate choice ("", "keep", "hide", "quit") into the stored
    // record, leaving its other fields and its updated time as they are; a failure shows "Couldn't
    // save restore preference".
    Q_INVOKABLE void setCleanSlate(const kavelo::app::WorkspaceRef& workspace, const QString& cleanSlate);
    Q_INVOKABLE void exportWorkspace(const kavelo::app::WorkspaceRef& workspace);
    Q_INVOKABLE void importWorkspace();
    // Shows the workspace folder in the file manager (the library's "Show Files").
    Q_INVOKABLE void showWorkspaceFolder();
    Q_INVOKABLE void deleteSessionHistory();
    // Switches automatic snapshots off, deletes the session history, then every workspace and the
    // workspaces folder: the list empties at once, the files go on the write queue behind the
    // writes asked for (deletingAllData() meanwhile; asked for again then, nothing more), and a
    // toast says when they have gone or what could not be deleted.
    Q_INVOKABLE void deleteAllData();
    bool deletingAllData() const;

    // The operations' writes (delete, duplicate, rename, the clean-slate choice, import's save, a
    // restore's time) run off this thread, one after another in the order they were asked for;
    // each one's result (its row, its toast) is applied on this thread when it has ended.
    // No operation waits for them: what must follow them is queued behind them. finishWrites()
    // blocks until they have ended and applies their results (the program calls it before it
    // quits, and tests; the model's end waits for them too, dropping the results);
    // waitForWrites() only blocks, leaving the results to the executor. writing(): a write is
    // queued, running, or its result not applied yet.
    void finishWrites();
    void waitForWrites();
    bool writing() const;
    // The workspace's name once the writes asked for have ended (a rename not ended yet gives its
    // name), else its listed name. writesChanged() tells when a write is asked for or ends.
    Q_INVOKABLE QString nameOf(const kavelo::app::WorkspaceRef& workspace) const;

    // Toasts, windows, permission, shortcuts.
    Q_INVOKABLE void show(const QString& text);
    Q_INVOKABLE void openMain();
    Q_INVOKABLE void requestAccessibility();
    Q_INVOKABLE void toggleSwitcher();
    // While a shortcut is being recorded, the global hot keys do not fire.
    Q_INVOKABLE void setShortcutsSuspended(bool suspended);
    // Tries again the global shortcuts another program held (also done whenever the settings or
    // the switcher open); the settings hear when one is back.
    Q_INVOKABLE void retryShortcuts();

    // The settings' privacy pane. The running applications a person may exclude (regular ones
    // with a bundle identifier), in the platform's order: { processIdentifier, bundleIdentifier,
    // localizedName (only when it has one) }.
    Q_INVOKABLE QVariantList runningApplications() const;
    // An application's name from its installed location ("Preview" for Preview.app), else the
    // bundle identifier itself.
    Q_INVOKABLE QString applicationName(const QString& bundleIdentifier) const;
    // The workspace folder's path.
    Q_INVOKABLE QString workspaceFolderPath() const;

    // Starts one automatic session snapshot when the rules allow it (the timer and the sleep and
    // power-off notices call it). True when it started.
    bool captureSession();

    // The settings record: reading, and assigning a changed copy (stored, then applied).
    const AppSettings& settingsRecord() const;
    void setSettingsRecord(AppSettings settings);

    // The folder of the workspaces and of the session history.
    std::filesystem::path workspaceFolder() const;
    std::filesystem::path sessionFolder() const;

    // Whether an automatic snapshot is under way.
    bool autoSnapshotRunning() const;

signals:
    void storageIssuesChanged();
    void libraryReadyChanged();
    void librarySettlingChanged();
    void accessibilityGrantedChanged();
    void capturingChanged();
    void draftChanged();
    void nowChanged();
    void restoreRunChanged();
    void restoreRunningChanged();
    void canRelaunchForUpdateChanged();
    void canRestoreChanged();
    void canRestoreLastSessionChanged();
    void showingSettingsChanged();
    void autoSnapshotErrorChanged();
    void toastChanged();
    void writesChanged();
    void deletingAllDataChanged();

public:
    struct Impl;

private:
    std::shared_ptr<Impl> d;
};

} // namespace kavelo::app
