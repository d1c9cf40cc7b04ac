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
#include "app/library/WorkspaceLibrary.h"
#include "async/Async.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/SessionHistory.h"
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

struct AppModel::Impl : std::enable_shared_from_this<Impl> {
    Impl(AppModel& q, async::Executor& executor, const platform::SystemServices& services,
        std::filesystem::path dataFolder, ViewHooks& hooks, FileSystem& fileSystem);

    AppModel& q;
    async::Executor& executor;
    platform::SystemServices services;
    ViewHooks& hooks;
    std::filesystem::path dataFolder; // absolute, resolved
    SessionHistory history; // on the workspaces' file system

    AppSettings settings;
    WorkspaceListModel* workspaces = nullptr;
    WorkspaceListModel* sessions = nullptr;
    SettingsModel* settingsModel = nullptr;
    // The saved workspaces: the store, the list, its writes and its readings.
    std::unique_ptr<WorkspaceLibrary> library;

    bool accessibilityGranted = false;
    bool capturing = false;
    bool nowRefreshing = false;
    bool promptedForAccessibility = false;
    bool showingSettings = false;
    bool deletingAllData = false;
    QPointer<CaptureDraft> draft;
    // The draft whose save is queued behind the writes asked for before it.
    QPointer<CaptureDraft> savingDraft;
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
    void restore(Workspace workspace, std::optional<CleanSlateMode> cleanSlate);
    bool captureSession(OnceCompletion done);

    // The tasks; each holds the model weakly and looks at it only between its waits.
    // A sleep or power-off notice: an automatic snapshot, then the notice's answer.
    static async::Task<void> powerNotice(std::weak_ptr<Impl> self, OnceCompletion done);
    static async::Task<void> permissionPoll(std::weak_ptr<Impl> self);
    static async::Task<void> liveRefresh(std::weak_ptr<Impl> self, AppSettings settings);
    static async::Task<void> capture(
        std::weak_ptr<Impl> self, AppSettings settings, WorkspaceRef updating, bool testRestoreAfterSave);
    static async::Task<void> restoreTask(std::weak_ptr<Impl> self, async::OneShot<void> panelShown, Workspace workspace,
        std::optional<CleanSlateMode> cleanSlate, QPointer<RestoreRun> run);
    static async::Task<void> closeRestorePanel(std::weak_ptr<Impl> self, QPointer<RestoreRun> run, bool clean);
};

} // namespace kavelo::app
