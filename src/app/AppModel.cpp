#include "app/AppModel.h"

#include "app/AppModelImpl.h"
#include "app/AppSettingsCodec.h"
#include "async/Background.h"
#include "base/Error.h"
#include "base/Url.h"
#include "engine/windows/Accessibility.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kavelo::app {

using namespace std::chrono_literals;

namespace {

constexpr auto permissionPollInterval = 1s;
// A change to the workspaces folder is read once no other has come for this long (a sync tool
// writing many files in a row causes one read), but never later than `longestSettling` after the
// first one.
constexpr auto quietAfterChange = 300ms;
constexpr auto longestSettling = 2s;

// Whether two readings of a workspace show the same in the list and its cards.
bool sameRecord(const Workspace& a, const Workspace& b)
{
    return a.updatedAt == b.updatedAt && a.lastRestoredAt == b.lastRestoredAt && a.name == b.name && a.icon == b.icon
        && a.color == b.color && a.cleanSlate == b.cleanSlate && a.createdAt == b.createdAt
        && a.snapshot.capturedAt == b.snapshot.capturedAt;
}

std::filesystem::path resolved(const std::filesystem::path& folder)
{
    std::error_code error;
    auto absolute = std::filesystem::absolute(folder, error);
    if (error)
        absolute = folder;
    auto canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : canonical;
}

} // namespace

// MARK: State

AppModel::Impl::Impl(AppModel& q, async::Executor& executor, const platform::SystemServices& services,
    std::filesystem::path folder, ViewHooks& hooks)
    : q(q)
    , executor(executor)
    , services(services)
    , hooks(hooks)
    , dataFolder(resolved(folder))
    , store(dataFolder / "workspaces")
    , history(dataFolder / "sessions")
    , writes(std::make_unique<async::SerialQueue>(executor))
{
}

async::JoinHandle<void> AppModel::Impl::start(async::Task<void> task)
{
    tasks.remove_if([](const async::JoinHandle<void>& handle) { return handle.isDone(); });
    auto handle = async::spawn(executor, std::move(task));
    tasks.push_back(handle);
    return handle;
}

bool AppModel::Impl::restoreRunning() const
{
    return restoreRun && restoreRun->running();
}

ActivityState AppModel::Impl::activityState() const
{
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

std::vector<std::string> AppModel::Impl::namesExcept(const std::optional<Uuid>& id) const
{
    std::vector<std::string> names;
    names.reserve(workspaces->items().size() + namesInWriting.size());
    std::unordered_set<Uuid> listedInWriting;
    for (const auto& workspace : workspaces->items()) {
        const Uuid& listedID = workspace.get().id();
        if (id && listedID == *id)
            continue;
        if (namesInWriting.empty()) {
            names.push_back(workspace.get().name);
            continue;
        }
        const auto writing = namesInWriting.find(listedID);
        if (writing == namesInWriting.end()) {
            names.push_back(workspace.get().name);
        } else {
            names.push_back(writing->second.name);
            listedInWriting.insert(listedID);
        }
    }
    // The workspaces being written that are not listed yet (a duplicate, an import).
    for (const auto& [writtenID, writing] : namesInWriting) {
        if ((!id || writtenID != *id) && !listedInWriting.contains(writtenID))
            names.push_back(writing.name);
    }
    return names;
}

std::optional<std::string> AppModel::Impl::nameInWriting(const Uuid& id) const
{
    const auto found = namesInWriting.find(id);
    if (found == namesInWriting.end())
        return std::nullopt;
    return found->second.name;
}

void AppModel::Impl::write(std::function<WriteOutcome()> work, std::function<void(Impl&, WriteOutcome)> apply,
    std::optional<std::pair<Uuid, std::string>> naming)
{
    // A background scan begun before the write is out of date once it is asked for, and so is
    // one begun while it runs once it has ended.
    ++libraryGeneration;
    std::optional<Uuid> named;
    if (naming) {
        auto& entry = namesInWriting[naming->first];
        entry.name = std::move(naming->second);
        ++entry.writes;
        named = naming->first;
    }
    writes->push([work = std::move(work), apply = std::move(apply), weak = weak_from_this(),
                     named]() mutable -> std::function<void()> {
        auto outcome = std::make_shared<WriteOutcome>(work());
        return [outcome, apply = std::move(apply), weak = std::move(weak), named] {
            auto self = weak.lock();
            if (!self)
                return;
            ++self->libraryGeneration;
            if (named) {
                const auto entry = self->namesInWriting.find(*named);
                if (entry != self->namesInWriting.end() && --entry->second.writes == 0)
                    self->namesInWriting.erase(entry);
            }
            apply(*self, std::move(*outcome));
            emit self->q.writesChanged();
        };
    });
    emit q.writesChanged();
}

// MARK: Construction

AppModel::AppModel(async::Executor& executor, const platform::SystemServices& services,
    std::filesystem::path dataFolder, ViewHooks& hooks, QObject* parent, LibraryLoading loading)
    : QObject(parent)
    , d(std::make_shared<Impl>(*this, executor, services, std::move(dataFolder), hooks))
{
    d->workspaces = new WorkspaceListModel(this);
    d->sessions = new WorkspaceListModel(this);
    d->settings = AppSettingsCodec::load(d->services.defaults);
    d->settingsModel = new SettingsModel([impl = d.get()]() -> const AppSettings& { return impl->settings; },
        [impl = d.get()](AppSettings settings) { impl->assignSettings(std::move(settings)); },
        [impl = d.get()](HotKeyAction action) { return impl->hotKeys->unavailable().contains(action); }, this);
    d->accessibilityGranted = Accessibility::isTrusted();
    d->loginItem = new LoginItemController(d->services.defaults, d->services.loginItem, this);
    d->hotKeys = std::make_unique<HotKeys>(d->services.hotKeys, executor);
    d->toasts = std::make_unique<Toasts>(executor, [this] { emit toastChanged(); });
    d->autoSnapshots = std::make_unique<AutoSnapshots>(executor, d->history,
        AutoSnapshots::Hooks {
            .mayStart =
                [impl = d.get()] {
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

    d->services.folders.setHandler([weak = std::weak_ptr<Impl>(d)](const std::filesystem::path& folder) {
        if (auto self = weak.lock())
            self->folderChanged(folder);
    });
    d->watchFolders();
    if (loading == LibraryLoading::atOnce) {
        reload();
    } else {
        d->libraryReady = false;
        d->holdingLibrary = loading == LibraryLoading::afterFirstFrame;
        rescan();
    }
    // Launch at login is switched on by itself on a fresh install (no settings stored yet).
    d->loginItem->configureDefault();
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
    d->reloadSessions();

    std::weak_ptr<Impl> weak = d;
    d->services.power.setHandler([weak](platform::PowerEvent, std::function<void()> done) {
        OnceCompletion completion(std::move(done));
        auto self = weak.lock();
        if (!self)
            return;
        // The notice is answered when the snapshot it started has ended (or at once).
        self->start(Impl::powerNotice(weak, completion));
    });

    d->applySettings();
    d->startPermissionPolling();
    d->announcedCanRelaunch = canRelaunchForUpdate();
    d->announcedCanRestore = canRestore();
    d->announcedCanRestoreLastSession = canRestoreLastSession();
}

AppModel::~AppModel()
{
    // Nothing the person asked for is lost: the queued writes end first.
    d->writes->close();
    d->services.power.setHandler({});
    d->services.folders.setHandler({});
    d->services.folders.watch({});
    d->hotKeys.reset();
    d->toasts.reset();
    for (auto& task : d->tasks)
        task.cancel();
    d->scans.wait();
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
    return d->storageIssues;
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
    return d->store.directory();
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
    d->writes->finish();
}

void AppModel::waitForWrites()
{
    d->writes->waitUntilEnded();
}

bool AppModel::writing() const
{
    return d->writes->busy();
}

QString AppModel::nameOf(const WorkspaceRef& workspace) const
{
    if (!workspace.valid())
        return {};
    const auto writing = d->nameInWriting(workspace.get().id());
    if (writing)
        return QString::fromStdString(*writing);
    const int row = d->workspaces->rowOf(workspace.get().id());
    return QString::fromStdString(row >= 0 ? d->workspaces->at(row).get().name : workspace.get().name);
}

void AppModel::reload()
{
    // The folder as the writes asked for leave it.
    d->writes->finish();
    ++d->libraryGeneration;
    d->holdingLibrary = false;
    d->heldScan.reset();
    // Every file read, whatever the last scan found.
    ListedScan listed = listForm(d->store.scan(nullptr), d->store, {}, {});
    d->scanFiles = listed.files;
    d->applyScan(std::move(listed));
}

void AppModel::rescan()
{
    if (d->rescanning) {
        d->rescanAgain = true;
        return;
    }
    d->rescanning = true;
    d->start(Impl::rescanTask(d));
}

bool AppModel::libraryReady() const
{
    return d->libraryReady;
}

void AppModel::firstFrameShown()
{
    if (!d->holdingLibrary)
        return;
    d->holdingLibrary = false;
    if (auto held = std::exchange(d->heldScan, std::nullopt))
        d->applyScan(std::move(*held));
}

// The folder is read on a thread of its own; only the files changed since the last scan are read
// and decoded (WorkspaceStore::scan given the last scan's readings).
async::Task<void> AppModel::Impl::rescanTask(std::weak_ptr<Impl> weak)
{
    while (true) {
        std::optional<WorkspaceStore> store;
        std::shared_ptr<const WorkspaceScanFiles> previous;
        // The rows as listed now, by record: a file unchanged since the last scan gives its row
        // back (see listForm).
        std::unordered_map<const Workspace*, WorkspaceRef> rows;
        std::uint64_t generation = 0;
        async::BackgroundThreads* scans = nullptr;
        if (auto self = weak.lock()) {
            scans = &self->scans;
            store = self->store;
            rows.reserve(self->workspaces->items().size());
            for (const auto& row : self->workspaces->items())
                rows.emplace(row.shared().get(), row);
            // Handed over, so that the background thread lets go of it (10,000 names take a few
            // milliseconds to free) and the main thread does not.
            previous = std::move(self->scanFiles);
            generation = self->libraryGeneration;
            self->rescanAgain = false;
        } else {
            co_return;
        }
        auto work = [store = *store, previous = std::move(previous), rows = std::move(rows)]() mutable {
            // The records of the last readings: each is a listed row's (see listForm).
            std::unordered_set<const Workspace*> lastRecords;
            if (previous) {
                lastRecords.reserve(previous->files.size());
                for (const auto& [name, file] : previous->files)
                    lastRecords.insert(file.workspace.get());
            }
            WorkspaceLibraryScan scan = store.scan(previous.get());
            previous.reset();
            return listForm(std::move(scan), store, rows, lastRecords);
        };
        // On a thread the model joins at its end (the model is still here: nothing waited since
        // `scans` was taken).
        ListedScan result = co_await async::runOnBackgroundThread(*scans, std::move(work));
        auto self = weak.lock();
        if (!self)
            co_return;
        // What it read stands whatever happened since: a file written meanwhile has another
        // identity, so the next scan reads it.
        self->scanFiles = result.files;
        // An operation changed the list while the folder was read: read it again.
        if (self->libraryGeneration != generation)
            continue;
        if (self->holdingLibrary)
            self->heldScan = std::move(result);
        else
            self->applyScan(std::move(result));
        // The folder changed again while it was read.
        if (self->rescanAgain)
            continue;
        self->rescanning = false;
        co_return;
    }
}

ListedScan listForm(WorkspaceLibraryScan scan, const WorkspaceStore& store,
    const std::unordered_map<const Workspace*, WorkspaceRef>& rows,
    const std::unordered_set<const Workspace*>& lastRecords)
{
    ListedScan listed;
    listed.issues = std::move(scan.issues);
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
            return listForm(store.scan(nullptr), store, {}, {});
        fresh.push_back(i);
    }
    // The list forms are made on a thread of their own, which the allocator serves from another
    // arena than the scan's: no list form then shares a memory page with the whole records, which
    // go only once all list forms are made, so their pages are given back whole (a few calls),
    // instead of the allocator keeping them or giving them back between list forms (thousands of
    // calls, each a flush of every processor's address cache).
    // The scan's readings are copied there too, each record in them the list form's own from now
    // on, so that the next scan gives a listed row back for a file unchanged since and no whole
    // record stays (the copy, unlike the scan's own, shares no page with them either).
    std::exception_ptr failure;
    std::thread([&] {
        try {
            for (const std::size_t i : fresh)
                listed.workspaces[i] = WorkspaceRef::listForm(*scan.workspaces[i]);
            if (scan.files) {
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
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure)
        std::rethrow_exception(failure);
    const bool freed = !fresh.empty();
    scan.files.reset();
    std::vector<std::shared_ptr<const Workspace>>().swap(scan.workspaces);
#if defined(__GLIBC__)
    if (freed)
        malloc_trim(0);
#endif
    return listed;
}

namespace {

// The row listing a workspace: mostly the one after the row found last (a scan lists in the
// list's order), else looked up (the index made once, when first needed).
class RowFinder {
public:
    explicit RowFinder(const std::vector<WorkspaceRef>& items)
        : m_items(items)
    {
    }

    const WorkspaceRef* find(const Uuid& id)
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

private:
    const std::vector<WorkspaceRef>& m_items;
    std::unordered_map<Uuid, std::size_t> m_index;
    std::size_t m_next = 0;
};

// A scan's list against the rows listed: the list as the scan has it (`refs`, the listed
// reference of every record read back unchanged), the workspaces that changed or came, and the
// identifiers of those that went.
struct RowChanges {
    std::vector<WorkspaceRef> refs;
    std::vector<WorkspaceRef> changed;
    std::vector<Uuid> removed;
};

RowChanges compareRows(const std::vector<WorkspaceRef>& items, ListedScan& result)
{
    RowChanges rows;
    RowFinder finder(items);
    rows.refs.reserve(result.workspaces.size());
    std::size_t stillListed = 0; // rows whose workspace the scan found again
    for (auto& workspace : result.workspaces) {
        const WorkspaceRef* found = finder.find(workspace.get().id());
        stillListed += found ? 1 : 0;
        if (!found || (found->shared() != workspace.shared() && !sameRecord(found->get(), workspace.get()))) {
            rows.refs.push_back(std::move(workspace));
            rows.changed.push_back(rows.refs.back());
            continue;
        }
        // Read again unchanged (after a save of the program's own, or a file written anew with the
        // same content): the next scans take the listed record, so that the two copies do not
        // both stay in memory.
        if (found->shared() != workspace.shared() && result.files) {
            const auto entry = result.files->files.find(workspace.get().id().toLowerString() + ".json");
            if (entry != result.files->files.end() && entry->second.workspace == workspace.shared())
                entry->second.workspace = found->shared();
        }
        rows.refs.push_back(*found);
    }
    if (stillListed == items.size())
        return rows;
    std::unordered_set<Uuid> listed;
    listed.reserve(rows.refs.size());
    for (const auto& ref : rows.refs)
        listed.insert(ref.get().id());
    for (const auto& item : items) {
        if (!listed.contains(item.get().id()))
            rows.removed.push_back(item.get().id());
    }
    return rows;
}

} // namespace

void AppModel::Impl::applyScan(ListedScan result)
{
    // A record read again unchanged keeps its reference, so the views keep its row as it is; the
    // rows of the workspaces that changed, came or went change one by one, so that the views
    // keep the cards of all the others. A list made anew (the first scan, or most of the folder
    // changed) is one reset.
    const auto& items = workspaces->items();
    RowChanges rows = compareRows(items, result);
    const std::size_t changes = rows.changed.size() + rows.removed.size();
    if (items.empty() || (changes > 256 && changes > items.size() / 8)) {
        if (rows.refs != items)
            workspaces->reset(std::move(rows.refs));
    } else {
        for (const auto& id : rows.removed)
            workspaces->remove(id);
        for (const auto& ref : rows.changed)
            workspaces->put(ref);
    }
    QStringList issues;
    for (const auto& issue : result.issues)
        issues.push_back(QString::fromStdString(issue.message));
    if (issues != storageIssues) {
        storageIssues = std::move(issues);
        emit q.storageIssuesChanged();
    }
    setLibraryReady(true);
}

void AppModel::Impl::setLibraryReady(bool ready)
{
    if (libraryReady == ready)
        return;
    libraryReady = ready;
    emit q.libraryReadyChanged();
}

void AppModel::Impl::listed(const Workspace& workspace)
{
    listed(WorkspaceRef::listForm(workspace));
}

void AppModel::Impl::listed(Workspace&& workspace)
{
    const Workspace record = std::move(workspace);
    listed(record);
}

void AppModel::Impl::listed(const WorkspaceRef& workspace)
{
    ++libraryGeneration;
    // A scan held for the first frame predates this change: the folder is read again instead.
    if (heldScan) {
        heldScan.reset();
        q.rescan();
    }
    workspaces->put(workspace);
    // The save may have made the folder.
    if (!watchingLibraryFolder)
        watchFolders();
}

namespace {

std::optional<std::pair<std::uint64_t, std::uint64_t>> folderIdentity(const WorkspaceStore& store)
{
    const auto identity = store.fileSystem().identify(store.directory());
    if (!identity)
        return std::nullopt;
    return std::pair { identity->device, identity->inode };
}

} // namespace

void AppModel::Impl::watchFolders()
{
    watchedLibraryFolder = folderIdentity(store);
    watchingLibraryFolder = watchedLibraryFolder.has_value();
    services.folders.watch({ dataFolder, store.directory() });
}

void AppModel::Impl::folderChanged(const std::filesystem::path& folder)
{
    // Watched again at every change: a folder made again since is followed (the watcher looks the
    // paths up anew). In the data folder, only the workspaces folder coming, going or made again
    // counts; a folder removed and made again at once under the same inode tells of its removal
    // itself.
    const bool sameFolder = folderIdentity(store) == watchedLibraryFolder;
    watchFolders();
    if (folder == dataFolder && sameFolder)
        return;
    lastChangeAt = executor.now();
    if (settling)
        return;
    settling = true;
    firstChangeAt = lastChangeAt;
    start(settleChanges(weak_from_this()));
}

async::Task<void> AppModel::Impl::settleChanges(std::weak_ptr<Impl> weak)
{
    while (true) {
        MonotonicTime due;
        if (auto self = weak.lock())
            due = std::min(self->lastChangeAt + quietAfterChange, self->firstChangeAt + longestSettling);
        else
            co_return;
        try {
            co_await async::sleepUntil(due);
        } catch (const async::CancelledError&) {
            co_return;
        }
        auto self = weak.lock();
        if (!self)
            co_return;
        // Another change came meanwhile: wait for the quiet after it.
        const auto now = self->executor.now();
        if (now < std::min(self->lastChangeAt + quietAfterChange, self->firstChangeAt + longestSettling))
            continue;
        self->settling = false;
        self->q.rescan();
        co_return;
    }
}

std::optional<Workspace> AppModel::Impl::wholeRecord(
    const WorkspaceRef& workspace, const QString& action, bool afterWrites)
{
    if (!workspace.valid())
        return std::nullopt;
    if (!workspace.isListForm())
        return workspace.get();
    const Uuid id = workspace.get().id();
    QString name = QString::fromStdString(workspace.get().name);
    // Its own file alone when that holds it (one read, however large the library).
    const auto read = [id](const WorkspaceStore& from) -> Workspace {
        if (auto own = from.loadOwnFile(id))
            return std::move(*own);
        return from.load(id);
    };
    struct Read {
        std::optional<Workspace> whole;
        std::exception_ptr failure;
    };
    std::shared_ptr<Read> behind;
    if (afterWrites && writes->busy()) {
        // The read as one more piece of the write queue, in order behind the writes asked for
        // (a rename, a clean-slate choice); their outcomes are applied here first.
        const bool wasListed = workspaces->rowOf(id) >= 0;
        behind = std::make_shared<Read>();
        writes->push([store = store, read, behind]() -> std::function<void()> {
            try {
                behind->whole = read(store);
            } catch (...) {
                behind->failure = std::current_exception();
            }
            return {};
        });
        writes->finish();
        const int row = workspaces->rowOf(id);
        if (wasListed && row < 0)
            return std::nullopt;
        if (row >= 0)
            name = QString::fromStdString(workspaces->at(row).get().name);
    }
    try {
        if (!behind)
            return read(store);
        if (behind->failure)
            std::rethrow_exception(behind->failure);
        return std::move(behind->whole);
    } catch (const std::exception& error) {
        const auto* failure = dynamic_cast<const Error*>(&error);
        if (failure && failure->is(Error::Domain::File, Error::fileNoSuchFileCode)) {
            unlisted(id);
            q.show(QStringLiteral("Couldn't ") + action + QLatin1Char(' ') + name
                + QStringLiteral(": it was removed from the workspaces folder"));
            q.rescan();
        } else {
            q.show(QStringLiteral("Couldn't ") + action + QLatin1Char(' ') + name + QStringLiteral(": ")
                + QString::fromUtf8(error.what()));
        }
        return std::nullopt;
    }
}

WorkspaceRef AppModel::wholeWorkspace(const WorkspaceRef& workspace)
{
    if (!workspace.isListForm())
        return workspace;
    auto whole = d->wholeRecord(workspace, QStringLiteral("open"));
    return whole ? WorkspaceRef::of(std::move(*whole)) : WorkspaceRef();
}

void AppModel::Impl::unlisted(const Uuid& id)
{
    ++libraryGeneration;
    if (heldScan) {
        heldScan.reset();
        q.rescan();
    }
    workspaces->remove(id);
}

void AppModel::Impl::reloadSessions()
{
    std::vector<WorkspaceRef> refs;
    for (auto& workspace : history.list())
        refs.push_back(WorkspaceRef::of(std::move(workspace)));
    sessions->reset(std::move(refs));
}

} // namespace kavelo::app
