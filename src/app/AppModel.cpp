/*
 * AppModel is a thin Qt face over a shared Impl, which holds the model's state (permission,
 * capture, draft, settings, running tasks) and owns its collaborators: the workspace library, the
 * session history, hot keys, toasts and automatic snapshots. The constructor wires each
 * collaborator's hooks back into Impl, some through a raw Impl pointer and others through a
 * weak_ptr, then applies the settings and starts polling the permission. The setters of capture,
 * draft, permission and settings each end in derivedStateChanged, which asks mayStart again and
 * emits a property signal only for values that differ from the ones last announced. The destructor
 * tears the parts down in a fixed order.
 */
#include "app/AppModel.h"
#include "app/library/LibraryIndex.h"

#include "app/AppModelImpl.h"
#include "app/AppSettingsCodec.h"
#include "engine/windows/Accessibility.h"

#include <chrono>
#include <memory>
#include <utility>

namespace kavelo::app {

using namespace std::chrono_literals;

namespace {

// permissionPoll sleeps this long between reads of Accessibility::isTrusted, so a permission
// granted outside the program shows up within about a second.
constexpr auto permissionPollInterval = 1s;
// Makes the data folder absolute and canonical where it can. If absolute() fails, the folder is
// used as given; if weakly_canonical fails, the absolute path is only normalised lexically, so a
// path such as "a/../b" still becomes "b" under the current folder.
std::filesystem::path resolved(const std::filesystem::path& folder)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(folder, error);
    if (error)
        absolute = folder;
    auto canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

WorkspaceLibrary::Loading libraryLoading(AppModel::LibraryLoading loading)
{
    // An enum value outside both cases falls through to loading at once.
    switch (loading) {
    case AppModel::LibraryLoading::atOnce:
        return WorkspaceLibrary::Loading::atOnce;
    case AppModel::LibraryLoading::inBackground:
        return WorkspaceLibrary::Loading::inBackground;
    }
    return WorkspaceLibrary::Loading::atOnce;
}

} // namespace

// MARK: State

AppModel::Impl::Impl(AppModel& q, async::Executor& executor, const platform::SystemServices& services,
    std::filesystem::path folder, ViewHooks& hooks, FileSystem& fileSystem)
    : q(q)
    , executor(executor)
    , services(services)
    , hooks(hooks)
    , dataFolder(resolved(folder))
    , history(dataFolder / "sessions", fileSystem)
{
}

async::JoinHandle<void> AppModel::Impl::start(async::Task<void> task)
{
    // Finished handles are dropped before the new one is added, so the list holds only tasks that
    // may still run; these are the ones the destructor cancels.
    tasks.remove_if([](const async::JoinHandle<void>& handle) { return handle.isDone(); });
    auto handle = async::spawn(executor, std::move(task));
    tasks.push_back(handle);
    return handle;
}

bool AppModel::Impl::restoreRunning() const
{
    // No run yet (null), or a run object whose run has ended, both count as not running.
    return restoreRun && restoreRun->running();
}

ActivityState AppModel::Impl::activityState() const
{
    // Only the model's own flags are filled in. trustedNow and the two requested-draft fields stay
    // false; a caller that needs them sets them, as the automatic snapshot hook does with
    // trustedNow.
    ActivityState state;
    state.accessibilityGranted = accessibilityGranted;
    state.capturing = capturing;
    state.refreshing = nowRefreshing;
    state.draftOpen = draft != nullptr;
    state.restoreRunning = restoreRunning();
    state.autoSnapshotRunning = autoSnapshots && autoSnapshots->running();
    state.autoSnapshotMinutes = settings.autoSnapshotMinutes;
    state.onboarded = settings.onboarded;
    return state;
}

// Must be called after any change to a field that activityState or the settings read. Otherwise
// the canRelaunch, canRestore, canRestoreLastSession and restoreRunning properties go stale in
// QML.
void AppModel::Impl::derivedStateChanged()
{
    const bool canRelaunch = mayStart(Activity::relaunch, activityState()) == Verdict::start;
    if (canRelaunch != announcedCanRelaunch) {
        announcedCanRelaunch = canRelaunch;
        emit q.canRelaunchForUpdateChanged();
    }
    const bool canRestore = verdict(Activity::restore) == Verdict::start;
    if (canRestore != announcedCanRestore) {
        announcedCanRestore = canRestore;
        emit q.canRestoreChanged();
    }
    // This value is built from the relaunch verdict and the permission, so it can change whenever
    // either of them changes.
    const bool canRestoreLastSession = q.canRestoreLastSession();
    if (canRestoreLastSession != announcedCanRestoreLastSession) {
        announcedCanRestoreLastSession = canRestoreLastSession;
        emit q.canRestoreLastSessionChanged();
    }
    const bool running = restoreRunning();
    if (running != announcedRestoreRunning) {
        announcedRestoreRunning = running;
        emit q.restoreRunningChanged();
    }
}

void AppModel::Impl::setCapturing(bool value)
{
    // An unchanged value emits nothing and skips the recomputation, as in the other setters.
    if (capturing == value)
        return;
    capturing = value;
    emit q.capturingChanged();
    derivedStateChanged();
}

void AppModel::Impl::setDraft(CaptureDraft* value)
{
    if (draft == value)
        return;
    // The old draft is deleted only when control returns to the event loop, so a caller still
    // running inside one of its slots can finish.
    if (draft)
        draft->deleteLater();
    draft = value;
    emit q.draftChanged();
    derivedStateChanged();
}

void AppModel::Impl::setAccessibilityGranted(bool granted)
{
    if (accessibilityGranted == granted)
        return;
    accessibilityGranted = granted;
    emit q.accessibilityGrantedChanged();
    derivedStateChanged();
}

// MARK: Construction

AppModel::AppModel(async::Executor& executor, const platform::SystemServices& services,
    std::filesystem::path dataFolder, ViewHooks& hooks, QObject* parent, LibraryLoading loading, FileSystem& fileSystem)
    : QObject(parent)
    , d(std::make_shared<Impl>(*this, executor, services, std::move(dataFolder), hooks, fileSystem))
{
    d->workspaces = new WorkspaceListModel(this);
    d->sessions = new WorkspaceListModel(this);
    // The workspace an open draft updates is followed as the list changes (its file changed,
    // removed or made again behind the program's back, or written by the program itself).
    const auto followDraft = [impl = d.get()] {
        if (!impl->draft || !impl->draft->isUpdate())
            return;
        const int row = impl->workspaces->rowOf(impl->draft->updating().get().id());
        if (row >= 0)
            impl->draft->follow(impl->workspaces->at(row));
        impl->draft->setUpdatingListed(row >= 0);
    };
    // Any of the four kinds of list change re-runs the lookup, so a reset or a removal is seen as
    // well as an edit.
    connect(d->workspaces, &QAbstractItemModel::dataChanged, this, followDraft);
    connect(d->workspaces, &QAbstractItemModel::rowsInserted, this, followDraft);
    connect(d->workspaces, &QAbstractItemModel::rowsRemoved, this, followDraft);
    connect(d->workspaces, &QAbstractItemModel::modelReset, this, followDraft);
    d->settings = AppSettingsCodec::load(d->services.defaults);
    // SettingsModel reads the settings by reference and writes them only through assignSettings.
    // The availability lambda reads hotKeys, which is created a few steps below, so it must not be
    // called before then.
    d->settingsModel = new SettingsModel([impl = d.get()]() -> const AppSettings& { return impl->settings; },
        [impl = d.get()](AppSettings settings) { impl->assignSettings(std::move(settings)); },
        [impl = d.get()](HotKeyAction action) { return impl->hotKeys->unavailable().contains(action); }, this);
    d->accessibilityGranted = Accessibility::isTrusted();
    d->loginItem = new LoginItemController(d->services.defaults, d->services.loginItem, this);
    d->hotKeys = std::make_unique<HotKeys>(d->services.hotKeys, executor);
    d->toasts = std::make_unique<Toasts>(executor, [this] { emit toastChanged(); });
    // A weak_ptr is used so that a write failure reported after the model is gone shows no toast.
    d->services.defaults.setWriteFailureHandler([weak = std::weak_ptr<Impl>(d)](const std::string& reason) {
        if (auto self = weak.lock())
            self->q.show(QStringLiteral("Couldn't save settings: ") + QString::fromStdString(reason));
    });
    d->autoSnapshots = std::make_unique<AutoSnapshots>(executor, d->history,
        AutoSnapshots::Hooks {
            .mayStart =
                [impl = d.get()] {
                    // The automatic snapshot checks the permission afresh at the moment it would
                    // start, not the last polled value.
                    auto state = impl->activityState();
                    state.trustedNow = Accessibility::isTrusted();
                    return mayStart(Activity::autoSnapshot, state) == Verdict::start;
                },
            .settings = [impl = d.get()] { return impl->settings; },
            .kept = [impl = d.get()] { impl->reloadSessions(); },
            .runningChanged = [impl = d.get()] { impl->derivedStateChanged(); },
            .errorChanged = [this] { emit autoSnapshotErrorChanged(); },
        });
    d->updates = new UpdateController(d->services.updater, executor, this);

    d->library = std::make_unique<WorkspaceLibrary>(executor, d->services.folders, d->dataFolder, *d->workspaces,
        WorkspaceLibrary::Hooks {
            .toast = [this](const QString& text) { show(text); },
            .issuesChanged = [this] { emit storageIssuesChanged(); },
            .readyChanged = [this] { emit libraryReadyChanged(); },
            .writesChanged = [this] { emit writesChanged(); },
            .settlingChanged = [this] { emit librarySettlingChanged(); },
            // The session history changed on disk (another program, a sync tool, a person).
            .sessions = d->history.store().directory(),
            .sessionsChanged = [impl = d.get()] { impl->reloadSessions(); },
        },
        fileSystem);
    // The program's start (a reading in the background) keeps the library's index in the cache
    // folder; a reading at once (a test's model) reads every file.
    if (loading != LibraryLoading::atOnce)
        d->library->keepIndexIn(defaultLibraryIndexFile());
    d->library->start(libraryLoading(loading));
    // Launch at login is switched on by itself on a fresh install (no settings stored yet).
    d->loginItem->configureDefault();
    // The hot-key callback takes a weak_ptr, so a key pressed after the model is gone does
    // nothing.
    d->hotKeys->setOnAction([weak = std::weak_ptr<Impl>(d)](HotKeyAction action) {
        auto self = weak.lock();
        if (!self)
            return;
        switch (action) {
        case HotKeyAction::save:
            self->q.beginCapture();
            break;
        case HotKeyAction::switcher:
            self->q.toggleSwitcher();
            break;
        }
    });
    // Fills the session list once at start; later reloads come from the history's kept and changed
    // hooks.
    d->reloadSessions();

    std::weak_ptr<Impl> weak = d;
    // Each power notice starts a powerNotice task, which answers the completion when the snapshot
    // has ended or decides none can start.
    d->services.power.setHandler([weak](platform::PowerEvent, std::function<void()> done) {
        OnceCompletion completion(std::move(done));
        auto self = weak.lock();
        if (!self)
            return;
        // The notice is answered when the snapshot it started has ended (or at once).
        self->start(Impl::powerNotice(weak, completion));
    });

    // Applied last, because applySettings needs the hot keys, the view hooks and the automatic
    // snapshots built above.
    d->applySettings();
    d->startPermissionPolling();
    // The announced values are seeded with the current ones, so derivedStateChanged emits only for
    // later changes.
    d->announcedCanRelaunch = canRelaunchForUpdate();
    d->announcedCanRestore = canRestore();
    d->announcedCanRestoreLastSession = canRestoreLastSession();
}

AppModel::~AppModel()
{
    // Nothing the person asked for is lost: the queued writes end first.
    d->library.reset();
    // The platform handlers are cleared before the hot keys, toasts and tasks go, so no callback
    // arrives while the rest is torn down. The automatic snapshots are released last, after the
    // tasks are cancelled.
    d->services.power.setHandler({});
    d->services.defaults.setWriteFailureHandler({});
    d->hotKeys.reset();
    d->toasts.reset();
    for (auto& task : d->tasks)
        task.cancel();
    d->autoSnapshots.reset();
}

// MARK: Properties

WorkspaceListModel* AppModel::workspaces() const
{
    return d->workspaces;
}
WorkspaceListModel* AppModel::sessions() const
{
    return d->sessions;
}
QStringList AppModel::storageIssues() const
{
    return d->library->issues();
}
SettingsModel* AppModel::settings() const
{
    return d->settingsModel;
}
bool AppModel::accessibilityGranted() const
{
    return d->accessibilityGranted;
}
bool AppModel::capturing() const
{
    return d->capturing;
}
CaptureDraft* AppModel::draft() const
{
    return d->draft;
}
SnapshotRef AppModel::now() const
{
    return d->now;
}
RestoreRun* AppModel::restoreRun() const
{
    return d->restoreRun;
}
bool AppModel::restoreRunning() const
{
    return d->restoreRunning();
}
bool AppModel::canRelaunchForUpdate() const
{
    return d->verdict(Activity::relaunch) == Verdict::start;
}
bool AppModel::canRestore() const
{
    return d->verdict(Activity::restore) == Verdict::start;
}
bool AppModel::canRestoreLastSession() const
{
    // A restore of the last session needs everything a relaunch needs (no snapshot, capture,
    // restore or draft running) and the permission too.
    return canRelaunchForUpdate() && d->accessibilityGranted;
}
bool AppModel::showingSettings() const
{
    return d->showingSettings;
}
QString AppModel::autoSnapshotError() const
{
    return d->autoSnapshots->error();
}
QString AppModel::toast() const
{
    return d->toasts->text();
}
LoginItemController* AppModel::loginItem() const
{
    return d->loginItem;
}
platform::WindowSystem& AppModel::windowSystem() const
{
    return d->services.windows;
}
UpdateController* AppModel::updates() const
{
    return d->updates;
}
const AppSettings& AppModel::settingsRecord() const
{
    return d->settings;
}
void AppModel::setSettingsRecord(AppSettings settings)
{
    d->assignSettings(std::move(settings));
}
std::filesystem::path AppModel::workspaceFolder() const
{
    return d->library->store().directory();
}
std::filesystem::path AppModel::sessionFolder() const
{
    return d->history.store().directory();
}
bool AppModel::autoSnapshotRunning() const
{
    return d->autoSnapshots->running();
}

void AppModel::setShowingSettings(bool showing)
{
    // The shortcuts are retried on every request to show, even when the settings are already
    // showing.
    if (showing)
        d->retryShortcuts();
    if (d->showingSettings == showing)
        return;
    d->showingSettings = showing;
    emit showingSettingsChanged();
}

// MARK: Settings

void AppModel::Impl::assignSettings(AppSettings value)
{
    // The previous settings are kept for notifyChanged. The new ones are saved before they are
    // applied, and the derived properties are recomputed last, because the automatic snapshot
    // interval and onboarding feed them.
    const AppSettings before = std::exchange(settings, std::move(value));
    AppSettingsCodec::save(services.defaults, settings);
    applySettings();
    settingsModel->notifyChanged(before);
    derivedStateChanged();
}

void AppModel::Impl::applySettings()
{
    applyHotKeys();
    hooks.applyAppearance(settings.appearance);
    autoSnapshots->schedule(settings.autoSnapshotMinutes);
}

void AppModel::Impl::applyHotKeys()
{
    // When shortcuts are enabled, the wanted map holds one shortcut for each action; when they are
    // disabled, it stays empty (nullopt) and the keys are unregistered. hotKeysApplied makes the
    // first call register whatever the comparison says.
    std::optional<std::map<HotKeyAction, Shortcut>> wanted;
    if (settings.shortcutsEnabled) {
        wanted.emplace();
        for (const auto action : allHotKeyActions)
            (*wanted)[action] = settings.shortcut(action);
    }
    // Registering again would briefly let go of the keys: only a change does it.
    if (hotKeysApplied && wanted == registeredShortcuts)
        return;
    hotKeysApplied = true;
    registeredShortcuts = std::move(wanted);
    if (registeredShortcuts)
        hotKeys->registerShortcuts(*registeredShortcuts);
    else
        hotKeys->unregister();
    settingsModel->notifyShortcutAvailability();
}

void AppModel::Impl::retryShortcuts()
{
    // The settings model hears of it only when the retry reports a change.
    if (hotKeys->retryUnavailable())
        settingsModel->notifyShortcutAvailability();
}

void AppModel::retryShortcuts()
{
    d->retryShortcuts();
}

void AppModel::setShortcutsSuspended(bool suspended)
{
    d->hotKeys->setSuspended(suspended);
    d->settingsModel->notifyShortcutAvailability();
}

async::Task<void> AppModel::Impl::powerNotice(std::weak_ptr<Impl> weak, OnceCompletion done)
{
    auto self = weak.lock();
    // When the model is gone, or captureSession does not take the completion, the notice is
    // answered at once.
    if (!self || !self->captureSession(done))
        done.call();
    co_return;
}

// MARK: Permission

void AppModel::Impl::startPermissionPolling()
{
    start(permissionPoll(weak_from_this()));
}

async::Task<void> AppModel::Impl::permissionPoll(std::weak_ptr<Impl> weak)
{
    // The Impl is locked only after each sleep, so a pending poll does not keep the model alive.
    // Cancellation during the sleep ends the task.
    while (!async::isCancelled()) {
        try {
            co_await async::sleep(permissionPollInterval);
        } catch (const async::CancelledError&) {
            co_return;
        }
        auto self = weak.lock();
        if (!self)
            co_return;
        self->setAccessibilityGranted(Accessibility::isTrusted());
    }
}

void AppModel::requestAccessibility()
{
    // The first request shows the system's prompt; every later one opens the settings page
    // instead.
    if (!d->promptedForAccessibility) {
        d->promptedForAccessibility = true;
        Accessibility::requestTrust();
        return;
    }
    // The page belongs to the desktop being managed, so it opens there.
    Accessibility::openTrustSettings();
}

// MARK: Windows

void AppModel::openMain()
{
    // The settings may be what the window shows.
    if (d->showingSettings)
        d->retryShortcuts();
    // The activation policy is set to regular before the window opens.
    d->hooks.setActivationPolicy(ActivationPolicy::regular);
    d->hooks.openMainWindow();
}

void AppModel::toggleSwitcher()
{
    d->retryShortcuts();
    d->hooks.toggleSwitcher();
}

// MARK: Toasts

void AppModel::show(const QString& text)
{
    d->toasts->show(text);
}

// MARK: Library

void AppModel::finishWrites()
{
    d->library->finishWrites();
}

void AppModel::waitForWrites()
{
    d->library->waitForWrites();
}

bool AppModel::writing() const
{
    return d->library->writing();
}

QString AppModel::nameOf(const WorkspaceRef& workspace) const
{
    return d->library->nameOf(workspace);
}

void AppModel::reload()
{
    d->library->reload();
}

void AppModel::rescan()
{
    d->library->rescan();
}

bool AppModel::libraryReady() const
{
    return d->library->ready();
}

bool AppModel::librarySettling() const
{
    return d->library->settling();
}

WorkspaceRef AppModel::wholeWorkspace(const WorkspaceRef& workspace)
{
    // A workspace already in whole form is returned as it is. A list-form entry is read whole from
    // the library, and a failed read gives an empty ref.
    if (!workspace.isListForm())
        return workspace;
    auto whole = d->library->whole(workspace, QStringLiteral("open"));
    return whole ? WorkspaceRef::of(std::move(*whole)) : WorkspaceRef();
}

void AppModel::Impl::reloadSessions()
{
    // The whole session list is replaced with what the history lists now; no rows are updated in
    // place.
    std::vector<WorkspaceRef> refs;
    for (auto& workspace : history.list())
        refs.push_back(WorkspaceRef::of(std::move(workspace)));
    sessions->reset(std::move(refs));
}

} // namespace kavelo::app
