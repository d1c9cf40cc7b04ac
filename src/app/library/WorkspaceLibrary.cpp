#include "app/library/WorkspaceLibrary.h"

#include "app/WorkspaceNames.h"
#include "app/library/LibraryIndex.h"
#include "app/library/LibraryRows.h"
#include "async/Async.h"
#include "async/SerialQueue.h"
#include "base/Error.h"
#include "engine/store/FileSystem.h"
#include "platform/system/FolderWatcher.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <list>
#include <unordered_map>
#include <unordered_set>

namespace kavelo::app {

using namespace std::chrono_literals;

namespace {

// A change to the workspaces folder is read once no other has come for this long (a sync tool
// writing many files in a row causes one read), but never later than `longestSettling` after the
// first one.
constexpr auto quietAfterChange = 300ms;
constexpr auto longestSettling = 2s;
// How often the folder is read when it cannot be watched.
constexpr auto unwatchedRescanInterval = 10s;
// The index is written this long after the scan that changed it (the scans meanwhile in one
// write), or when the library ends.
constexpr auto indexWriteDelay = 2s;

QString text(const std::string& value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// What a failure that escaped a step says.
std::string reasonOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "an unknown error";
    }
}

bool isGone(const std::exception& error)
{
    const auto* failure = dynamic_cast<const Error*>(&error);
    return failure && failure->is(Error::Domain::File, Error::fileNoSuchFileCode);
}

// The stored record by identifier: its own file alone when that holds it (one read, however
// large the library), else the store's resolution.
Workspace readStored(const WorkspaceStore& store, const Uuid& id)
{
    if (auto own = store.loadOwnFile(id))
        return std::move(*own);
    return store.load(id);
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> folderIdentity(const WorkspaceStore& store)
{
    const auto identity = store.fileSystem().identify(store.directory());
    if (!identity)
        return std::nullopt;
    return std::pair { identity->device, identity->inode };
}

} // namespace

// A scan's readings with the list form of each record, for the index; freed on the forms thread.
struct IndexDraft {
    std::shared_ptr<const WorkspaceScanFiles> files;
    std::vector<WorkspaceRef> listed;
};

// What the forms thread hands back: the rows to apply and the reading's issues.
struct ScanRows {
    RowChanges rows;
    std::vector<WorkspaceLoadIssue> issues;
    bool settling = false; // a file was still being written when it was read
};

struct WorkspaceLibrary::State : std::enable_shared_from_this<State> {
    State(async::Executor& executor, platform::FolderWatcher& folders, std::filesystem::path dataFolder,
        WorkspaceListModel& list, Hooks hooks, FileSystem& fileSystem)
        : executor(executor)
        , folders(folders)
        , dataFolder(std::move(dataFolder))
        , store(this->dataFolder / "workspaces", fileSystem)
        , list(list)
        , hooks(std::move(hooks))
        , writes(executor)
        , scans(executor)
        , forms(executor)
    {
    }

    async::Executor& executor;
    platform::FolderWatcher& folders;
    std::filesystem::path dataFolder;
    WorkspaceStore store;
    WorkspaceListModel& list;
    Hooks hooks;

    QStringList issues; // what issues() gives: the reading's, then the watcher's
    QStringList readingIssues;
    bool ready = true;
    // Counts the changes of the list the program made itself (see the class comment).
    std::uint64_t generation = 0;

    // The writes, and the names they give while they have not ended.
    async::SerialQueue writes;
    struct NameInWriting {
        std::string name;
        int writes = 0;
    };
    std::unordered_map<Uuid, NameInWriting> namesInWriting;
    // The workspaces the person deleted, and those whose deletion is being written: an operation
    // that finds one of them gone says it was deleted.
    std::unordered_set<Uuid> deleted;
    std::unordered_map<Uuid, int> deleting;

    // The rescan: the scan thread reads, the forms thread makes the list forms and compares.
    async::SerialQueue scans;
    async::SerialQueue forms;
    bool scanning = false;
    bool scanAgain = false;
    // What the last scan read, file by file, with the list form of each record: the next one
    // reads only the files changed since, and lists each record it takes from them as its list
    // form, whether or not that scan's rows were applied.
    Readings readings;
    // The index (see LibraryIndex.h): its file (none: no index), whether the first scan has
    // looked for it, the readings to write and whether a write is due.
    std::filesystem::path indexFile;
    bool indexLookedFor = false;
    // The entries the index file holds as far as this library knows (none: unknown, written at
    // the next chance); used on the forms thread only.
    struct IndexOnDisk {
        std::shared_ptr<const WorkspaceScanFiles> files;
    };
    std::shared_ptr<IndexOnDisk> indexOnDisk = std::make_shared<IndexOnDisk>();
    std::shared_ptr<IndexDraft> indexDraft;
    bool indexWriteDue = false;

    // The folder watcher: the workspaces folder when it exists, and the data folder always.
    bool watchingLibraryFolder = false;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> watchedLibraryFolder;
    bool following = true; // false: the watcher refused, the folder is read every 10 s
    bool polling = false;
    bool settling = false;
    bool rereadPending = false; // a reading of a file still being written waits for it to settle
    MonotonicTime firstChangeAt;
    MonotonicTime lastChangeAt;

    std::list<async::JoinHandle<void>> tasks;

    void start(async::Task<void> task)
    {
        tasks.remove_if([](const async::JoinHandle<void>& handle) { return handle.isDone(); });
        tasks.push_back(async::spawn(executor, std::move(task)));
    }

    void toast(const QString& message) const
    {
        if (hooks.toast)
            hooks.toast(message);
    }

    // The list changed by the program's own doing: a scan under way is out of date.
    void listChanged() { ++generation; }

    void setReady(bool value)
    {
        if (ready == value)
            return;
        ready = value;
        if (hooks.readyChanged)
            hooks.readyChanged();
    }

    void setIssues()
    {
        QStringList all = readingIssues;
        if (!following)
            all.push_back(QStringLiteral("Changes made to the workspaces folder by other programs can't be "
                                         "followed as they happen (the system refused to watch the folder); it "
                                         "is read again every 10 seconds"));
        if (all == issues)
            return;
        issues = std::move(all);
        if (hooks.issuesChanged)
            hooks.issuesChanged();
    }

    void applyRows(ScanRows result)
    {
        auto& rows = result.rows;
        if (!rows.same) {
            if (rows.reset) {
                list.reset(std::move(rows.refs));
            } else {
                for (const auto& id : rows.removed)
                    list.remove(id);
                for (const auto& ref : rows.changed)
                    list.put(ref);
            }
        }
        readingIssues.clear();
        for (const auto& issue : result.issues)
            readingIssues.push_back(QString::fromStdString(issue.message));
        setIssues();
        setReady(true);
        // A file another program was still writing is read again once it has settled, whether or
        // not the watcher tells of another change.
        if (result.settling && !rereadPending) {
            rereadPending = true;
            start(rereadOnceSettled(weak_from_this()));
        }
    }

    static async::Task<void> rereadOnceSettled(std::weak_ptr<State> weak)
    {
        try {
            co_await async::sleep(FileIdentity::settleTime);
        } catch (const async::CancelledError&) {
            co_return;
        }
        if (auto self = weak.lock()) {
            self->rereadPending = false;
            self->rescan();
        }
    }

    void rescan()
    {
        if (scanning) {
            scanAgain = true;
            return;
        }
        scanning = true;
        startScan();
    }

    // The scan thread reads the files changed since the last reading; the forms thread makes
    // the list forms and compares them with the rows as listed when the scan ended.
    void startScan()
    {
        scanAgain = false;
        const std::uint64_t begun = generation;
        // Handed over, so that the background thread lets go of it (10,000 names take a few
        // milliseconds to free) and the main thread does not.
        Readings previous = std::exchange(readings, {});
        // The first scan takes the index's readings for the last ones.
        std::filesystem::path index;
        if (!indexLookedFor && !previous.files)
            index = indexFile;
        indexLookedFor = true;
        scans.push(
            [store = store, previous = std::move(previous), index = std::move(index), weak = weak_from_this(),
                begun]() mutable -> std::function<void()> {
                std::shared_ptr<const WorkspaceScanFiles> indexed;
                if (!index.empty()) {
                    if (auto reading = readLibraryIndex(store, index)) {
                        indexed = reading->files;
                        previous.files = std::move(reading->files);
                        previous.forms = std::make_shared<const std::unordered_map<const Workspace*, WorkspaceRef>>(
                            std::move(reading->rows));
                    }
                }
                // The records of the last readings, each with its list form (see listForm).
                auto lastRecords
                    = std::make_shared<std::unordered_set<const Workspace*>>(recordsOf(previous.files.get()));
                // Each workspace read is made into its list form as soon as it is decoded.
                auto made = std::make_shared<ListForms>();
                auto scan = std::make_shared<WorkspaceLibraryScan>(store.scan(previous.files.get(), made->keep()));
                previous.files.reset();
                return [weak, scan = std::move(scan), lastRecords = std::move(lastRecords), made = std::move(made),
                           forms = std::move(previous.forms), indexed = std::move(indexed), begun]() mutable {
                    if (auto self = weak.lock())
                        self->compare(std::move(scan), std::move(lastRecords), std::move(made), std::move(forms),
                            std::move(indexed), begun);
                };
            },
            scanFailed());
    }

    // What a scan's step that threw ends as: a reading that failed, with its reason among the
    // issues; the rows stay as they are and the next rescan runs as ever (reading every file).
    async::SerialQueue::Failed scanFailed()
    {
        return [weak = weak_from_this()](const std::exception_ptr& error) {
            if (auto self = weak.lock())
                self->readingFailed(reasonOf(error));
        };
    }

    void readingFailed(const std::string& reason)
    {
        failedReading(reason);
        if (scanAgain) {
            startScan();
            return;
        }
        scanning = false;
    }

    void compare(std::shared_ptr<WorkspaceLibraryScan> scan,
        std::shared_ptr<std::unordered_set<const Workspace*>> lastRecords, std::shared_ptr<ListForms> made,
        std::shared_ptr<const std::unordered_map<const Workspace*, WorkspaceRef>> lastForms,
        std::shared_ptr<const WorkspaceScanFiles> indexed, std::uint64_t begun)
    {
        // The rows as listed now (shared references: a copy of the list is cheap).
        forms.push(
            [store = store, scan = std::move(scan), lastRecords = std::move(lastRecords), made = std::move(made),
                lastForms = std::move(lastForms), indexed = std::move(indexed), onDisk = indexOnDisk,
                items = list.items(), keepIndex = !indexFile.empty(), weak = weak_from_this(),
                begun]() mutable -> std::function<void()> {
                if (indexed)
                    onDisk->files = std::move(indexed);
                // The records taken from the last readings are listed as their list forms (the index's
                // for the first scan of a start).
                ListedScan listed = listForm(std::move(*scan), store,
                    lastForms ? *lastForms : std::unordered_map<const Workspace*, WorkspaceRef>(), *lastRecords,
                    made.get());
                scan.reset();
                lastRecords.reset();
                made.reset();
                lastForms.reset();
                auto result = std::make_shared<ScanRows>();
                result->rows = compareRows(items, listed);
                // The readings for the next scan, each record with its list form (the listed row's,
                // for a record read back unchanged).
                Readings readings { std::move(listed.files),
                    std::make_shared<const std::unordered_map<const Workspace*, WorkspaceRef>>(
                        rowsByRecord(result->rows.refs)) };
                std::shared_ptr<IndexDraft> draft;
                if (keepIndex && readings.files) {
                    draft = std::make_shared<IndexDraft>();
                    draft->files = readings.files;
                    draft->listed = result->rows.reset ? result->rows.refs : std::move(result->rows.refs);
                }
                // Row by row, the main thread needs only the rows that changed: the whole list goes
                // here, where its memory was taken (freed there, it could cost the main thread the
                // return of this thread's pages).
                if (!result->rows.reset)
                    std::vector<WorkspaceRef>().swap(result->rows.refs);
                result->issues = std::move(listed.issues);
                result->settling = listed.settling;
                return [weak, result = std::move(result), readings = std::move(readings), draft = std::move(draft),
                           begun]() mutable {
                    if (auto self = weak.lock()) {
                        self->keepIndex(std::move(draft));
                        self->scanned(std::move(*result), std::move(readings), begun);
                    }
                };
            },
            scanFailed());
    }

    void scanned(ScanRows result, Readings read, std::uint64_t begun)
    {
        // What it read stands whatever happened since, applied or not: a file written meanwhile
        // has another identity, so the next scan reads it, and only it.
        readings = std::move(read);
        // The list changed while the folder was read: read it again.
        if (generation != begun) {
            startScan();
            return;
        }
        applyRows(std::move(result));
        if (scanAgain) {
            startScan();
            return;
        }
        scanning = false;
    }

    // MARK: The index

    // A scan's readings to keep in the index.
    void keepIndex(std::shared_ptr<IndexDraft> draft)
    {
        if (!draft)
            return;
        // A draft not written yet goes on the forms thread, where its readings were made.
        if (indexDraft)
            forms.push([old = std::move(indexDraft)]() mutable -> std::function<void()> {
                old.reset();
                return {};
            });
        indexDraft = std::move(draft);
        if (indexWriteDue)
            return;
        indexWriteDue = true;
        start(writeIndexSoon(weak_from_this()));
    }

    static async::Task<void> writeIndexSoon(std::weak_ptr<State> weak)
    {
        try {
            co_await async::sleep(indexWriteDelay);
        } catch (const async::CancelledError&) {
            co_return;
        }
        if (auto self = weak.lock())
            self->writeIndex();
    }

    // Writes the index of the last readings on the forms thread, unless it holds them already.
    void writeIndex()
    {
        indexWriteDue = false;
        if (!indexDraft)
            return;
        forms.push([store = store, file = indexFile, draft = std::move(indexDraft),
                       onDisk = indexOnDisk]() mutable -> std::function<void()> {
            if (!onDisk->files || !sameIndexedReadings(*draft->files, draft->listed, *onDisk->files)) {
                if (auto written = writeLibraryIndex(store, file, *draft->files, draft->listed))
                    onDisk->files = std::move(written);
            }
            draft.reset();
            return {};
        });
        indexDraft.reset();
    }

    // The list stays as it is; the issues say why it could not be read.
    void failedReading(const std::string& reason)
    {
        readingIssues = { QStringLiteral("Could not read the workspaces folder: ") + text(reason) };
        setIssues();
        setReady(true);
    }

    void reloadNow()
    {
        ++generation;
        // Every file read, whatever the last scan found.
        ListedScan listed;
        try {
            listed = scanListed(store, nullptr, {}, {});
        } catch (const std::exception& error) {
            readings = {};
            failedReading(error.what());
            return;
        }
        ScanRows result;
        result.rows = compareRows(list.items(), listed);
        readings = { std::move(listed.files),
            std::make_shared<const std::unordered_map<const Workspace*, WorkspaceRef>>(
                rowsByRecord(result.rows.refs)) };
        result.issues = std::move(listed.issues);
        result.settling = listed.settling;
        applyRows(std::move(result));
    }

    // MARK: Writes

    void enqueue(std::function<WriteOutcome()> work, std::function<void(WriteOutcome)> apply,
        std::optional<std::pair<Uuid, std::string>> naming, bool changesList)
    {
        // A scan begun before the write is out of date once it is asked for, and so is one begun
        // while it runs once it has ended.
        if (changesList)
            ++generation;
        std::optional<Uuid> named;
        if (naming) {
            auto& entry = namesInWriting[naming->first];
            entry.name = std::move(naming->second);
            ++entry.writes;
            named = naming->first;
        }
        writes.push([work = std::move(work), apply = std::move(apply), weak = weak_from_this(), named,
                        changesList]() mutable -> std::function<void()> {
            // `work` says how it failed in its outcome; anything it throws all the same is that
            // outcome's error, so that its `apply` always comes.
            auto outcome = std::make_shared<WriteOutcome>();
            try {
                *outcome = work();
            } catch (...) {
                outcome->error = reasonOf(std::current_exception());
            }
            return [outcome, apply = std::move(apply), weak = std::move(weak), named, changesList] {
                auto self = weak.lock();
                if (!self)
                    return;
                if (changesList)
                    ++self->generation;
                if (named) {
                    const auto entry = self->namesInWriting.find(*named);
                    if (entry != self->namesInWriting.end() && --entry->second.writes == 0)
                        self->namesInWriting.erase(entry);
                }
                apply(std::move(*outcome));
                if (self->hooks.writesChanged)
                    self->hooks.writesChanged();
            };
        });
        if (hooks.writesChanged)
            hooks.writesChanged();
    }

    // MARK: Watching

    void watchFolders()
    {
        watchedLibraryFolder = folderIdentity(store);
        watchingLibraryFolder = watchedLibraryFolder.has_value();
        const bool watched = folders.watch({ dataFolder, store.directory() });
        if (watched == following)
            return;
        following = watched;
        setIssues();
        if (!following && !polling) {
            polling = true;
            start(poll(weak_from_this()));
        }
    }

    void folderChanged(const std::filesystem::path& folder)
    {
        // Watched again at every change: a folder made again since is followed (the watcher looks
        // the paths up anew). In the data folder, only the workspaces folder coming, going or made
        // again counts; a folder removed and made again at once under the same inode tells of its
        // removal itself.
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

    // Waits until the folder's changes have settled, then reads it again.
    static async::Task<void> settleChanges(std::weak_ptr<State> weak)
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
            if (self->executor.now()
                < std::min(self->lastChangeAt + quietAfterChange, self->firstChangeAt + longestSettling))
                continue;
            self->settling = false;
            self->rescan();
            co_return;
        }
    }

    // While the folder cannot be watched: every 10 s, try to watch it again, and read it.
    static async::Task<void> poll(std::weak_ptr<State> weak)
    {
        while (true) {
            try {
                co_await async::sleep(unwatchedRescanInterval);
            } catch (const async::CancelledError&) {
                co_return;
            }
            auto self = weak.lock();
            if (!self)
                co_return;
            self->watchFolders();
            self->rescan();
            if (self->following) {
                self->polling = false;
                co_return;
            }
        }
    }
};

// MARK: Construction

WorkspaceLibrary::WorkspaceLibrary(async::Executor& executor, platform::FolderWatcher& folders,
    std::filesystem::path dataFolder, WorkspaceListModel& list, Hooks hooks, FileSystem& fileSystem)
    : m_state(std::make_shared<State>(executor, folders, std::move(dataFolder), list, std::move(hooks), fileSystem))
{
}

WorkspaceLibrary::~WorkspaceLibrary()
{
    // Nothing the person asked for is lost: the queued writes end first.
    m_state->writes.close();
    m_state->folders.setHandler({});
    m_state->folders.watch({});
    for (auto& task : m_state->tasks)
        task.cancel();
    m_state->scans.close();
    // A write of the index still due is made now (the forms thread ends with it).
    if (m_state->indexWriteDue)
        m_state->writeIndex();
    m_state->forms.close();
}

void WorkspaceLibrary::keepIndexIn(std::filesystem::path file)
{
    m_state->indexFile = std::move(file);
}

void WorkspaceLibrary::start(Loading loading)
{
    m_state->folders.setHandler([weak = std::weak_ptr<State>(m_state)](const std::filesystem::path& folder) {
        if (auto self = weak.lock())
            self->folderChanged(folder);
    });
    m_state->watchFolders();
    if (loading == Loading::atOnce) {
        reload();
        return;
    }
    m_state->setReady(false);
    rescan();
}

const WorkspaceStore& WorkspaceLibrary::store() const
{
    return m_state->store;
}
const std::filesystem::path& WorkspaceLibrary::dataFolder() const
{
    return m_state->dataFolder;
}
WorkspaceListModel& WorkspaceLibrary::list() const
{
    return m_state->list;
}
const QStringList& WorkspaceLibrary::issues() const
{
    return m_state->issues;
}
bool WorkspaceLibrary::ready() const
{
    return m_state->ready;
}

void WorkspaceLibrary::reload()
{
    // The folder as the writes asked for leave it.
    if (!writing()) {
        m_state->reloadNow();
        return;
    }
    afterWrites([] { return WriteOutcome {}; },
        [weak = std::weak_ptr<State>(m_state)](const WriteOutcome&) {
            if (auto self = weak.lock())
                self->reloadNow();
        });
}

void WorkspaceLibrary::rescan()
{
    m_state->rescan();
}

// MARK: Writes

void WorkspaceLibrary::write(std::function<WriteOutcome()> work, std::function<void(WriteOutcome)> apply,
    std::optional<std::pair<Uuid, std::string>> naming)
{
    m_state->enqueue(std::move(work), std::move(apply), std::move(naming), true);
}

void WorkspaceLibrary::afterWrites(std::function<WriteOutcome()> work, std::function<void(WriteOutcome)> apply)
{
    if (!writing()) {
        apply(work());
        return;
    }
    m_state->enqueue(std::move(work), std::move(apply), std::nullopt, true);
}

WriteOutcome WorkspaceLibrary::attempt(const std::function<void(WriteOutcome&)>& body)
{
    WriteOutcome outcome;
    try {
        body(outcome);
    } catch (const std::exception& error) {
        outcome.saved.reset();
        outcome.error = error.what();
        outcome.gone = isGone(error);
    }
    return outcome;
}

bool WorkspaceLibrary::writing() const
{
    return m_state->writes.busy();
}

void WorkspaceLibrary::waitForWrites()
{
    m_state->writes.waitUntilEnded();
}

void WorkspaceLibrary::finishWrites()
{
    m_state->writes.finish();
}

std::vector<std::string> WorkspaceLibrary::namesExcept(const std::optional<Uuid>& id) const
{
    const auto& namesInWriting = m_state->namesInWriting;
    const auto& items = m_state->list.items();
    std::vector<std::string> names;
    names.reserve(items.size() + namesInWriting.size());
    std::unordered_set<Uuid> listedInWriting;
    for (const auto& workspace : items) {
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

std::optional<std::string> WorkspaceLibrary::nameInWriting(const Uuid& id) const
{
    const auto found = m_state->namesInWriting.find(id);
    if (found == m_state->namesInWriting.end())
        return std::nullopt;
    return found->second.name;
}

QString WorkspaceLibrary::nameOf(const WorkspaceRef& workspace) const
{
    if (!workspace.valid())
        return {};
    if (const auto writing = nameInWriting(workspace.get().id()))
        return text(*writing);
    const int row = m_state->list.rowOf(workspace.get().id());
    return text(row >= 0 ? m_state->list.at(row).get().name : workspace.get().name);
}

// MARK: The list

void WorkspaceLibrary::listed(const Workspace& workspace)
{
    listed(WorkspaceRef::listForm(workspace));
}

void WorkspaceLibrary::listed(const WorkspaceRef& workspace)
{
    m_state->listChanged();
    m_state->list.put(workspace);
    // The save may have made the folder.
    if (!m_state->watchingLibraryFolder)
        m_state->watchFolders();
}

void WorkspaceLibrary::unlisted(const Uuid& id)
{
    m_state->listChanged();
    m_state->list.remove(id);
}

void WorkspaceLibrary::answerGone(const Uuid& id, const QString& failed, bool why)
{
    const bool deleted = m_state->deleted.contains(id) || m_state->deleting.contains(id);
    unlisted(id);
    if (!why)
        m_state->toast(failed);
    else if (deleted)
        m_state->toast(failed + QStringLiteral(": it was deleted"));
    else
        m_state->toast(failed + QStringLiteral(": it was removed from the workspaces folder"));
    if (!deleted)
        rescan();
}

// MARK: Operations

// Each operation settles on this thread what depends on the list (the unique name against the
// list and the names still being written), leaves the disk work to the write queue, and applies
// the outcome here when the write has ended. The writes of one workspace run in the order asked
// for, each reading the stored record that the one before left.

void WorkspaceLibrary::remove(const WorkspaceRef& workspace)
{
    if (!workspace.valid())
        return;
    const Uuid id = workspace.get().id();
    const QString name = text(workspace.get().name);
    // An operation asked for behind the deletion finds the workspace deleted.
    ++m_state->deleting[id];
    auto work = [store = m_state->store, id] { return attempt([&](WriteOutcome&) { store.deleteWorkspace(id); }); };
    write(std::move(work), [this, id, name](WriteOutcome outcome) {
        if (const auto entry = m_state->deleting.find(id); entry != m_state->deleting.end() && --entry->second == 0)
            m_state->deleting.erase(entry);
        if (outcome.gone) {
            answerGone(id, QStringLiteral("Couldn't delete ") + name);
        } else if (outcome.error) {
            m_state->toast(QStringLiteral("Couldn't delete ") + name + QStringLiteral(": ") + text(*outcome.error));
        } else {
            m_state->deleted.insert(id);
            unlisted(id);
        }
    });
}

void WorkspaceLibrary::duplicate(const WorkspaceRef& workspace)
{
    const auto read = whole(workspace, QStringLiteral("duplicate"));
    if (!read)
        return;
    const Workspace& source = *read;
    // The source's name as the writes before this one leave it: the copy's name and the toasts.
    const std::string sourceName = nameInWriting(source.id()).value_or(source.name);
    const auto name = WorkspaceNames::uniqueName(sourceName + " copy", namesExcept(std::nullopt));
    Workspace copy(Uuid::random(), name, source.icon, source.color, source.snapshot);
    copy.cleanSlate = source.cleanSlate;
    const Uuid copyID = copy.id();
    auto work = [store = m_state->store, sourceID = source.id(), copy = std::move(copy)]() mutable {
        return attempt([&](WriteOutcome& outcome) {
            // The source as the writes before this one left it: a deletion before it leaves
            // nothing to copy (the stored record's no-such-file error).
            Workspace stored = readStored(store, sourceID);
            copy.icon = std::move(stored.icon);
            copy.color = std::move(stored.color);
            copy.snapshot = std::move(stored.snapshot);
            copy.cleanSlate = stored.cleanSlate;
            store.save(copy);
            outcome.saved = std::move(copy);
        });
    };
    write(
        std::move(work),
        [this, sourceID = source.id(), sourceName = text(sourceName)](WriteOutcome outcome) {
            if (outcome.gone) {
                answerGone(sourceID, QStringLiteral("Couldn't duplicate ") + sourceName);
                return;
            }
            if (!outcome.saved) {
                m_state->toast(QStringLiteral("Couldn't duplicate ") + sourceName + QStringLiteral(": ")
                    + text(outcome.error.value_or(std::string())));
                return;
            }
            listed(*outcome.saved);
            m_state->toast(QStringLiteral("Duplicated ") + sourceName);
        },
        std::pair(copyID, name));
}

void WorkspaceLibrary::rename(const WorkspaceRef& workspace, const QString& newName)
{
    if (!workspace.valid())
        return;
    const Workspace& given = workspace.get();
    const Uuid id = given.id();
    const auto trimmed = WorkspaceNames::trimmed(newName.toStdString());
    if (trimmed.empty() || trimmed == nameInWriting(id).value_or(given.name))
        return;
    // The workspace itself is no collision: "Work" renamed "work" stays "work".
    const auto name = WorkspaceNames::uniqueName(trimmed, namesExcept(id));
    const auto time = Timestamp::now();
    const QString shown = text(given.name);
    auto work = [store = m_state->store, id, name, time] {
        return attempt([&](WriteOutcome& outcome) {
            // The stored record, so that what was saved since the caller read the workspace stays.
            Workspace stored = readStored(store, id);
            stored.name = name;
            stored.updatedAt = time;
            store.save(stored);
            outcome.saved = std::move(stored);
        });
    };
    write(
        std::move(work),
        [this, id, shown](WriteOutcome outcome) {
            if (outcome.saved)
                listed(*outcome.saved);
            else if (outcome.gone)
                answerGone(id, QStringLiteral("Couldn't rename ") + shown);
            else
                m_state->toast(QStringLiteral("Couldn't rename ") + shown + QStringLiteral(": ")
                    + text(outcome.error.value_or(std::string())));
        },
        std::pair(id, name));
}

void WorkspaceLibrary::setCleanSlate(const WorkspaceRef& workspace, const QString& cleanSlate)
{
    if (!workspace.valid())
        return;
    const Uuid id = workspace.get().id();
    auto work = [store = m_state->store, id, choice = cleanSlate.toStdString()] {
        return attempt([&](WriteOutcome& outcome) {
            Workspace stored = readStored(store, id);
            stored.cleanSlate = choice.empty() ? std::nullopt : parseCleanSlateMode(choice);
            store.save(stored);
            outcome.saved = std::move(stored);
        });
    };
    write(std::move(work), [this, id](WriteOutcome outcome) {
        // The detail sheet's picker keeps the choice; the store keeps the workspace as it was.
        if (outcome.saved)
            listed(*outcome.saved);
        else if (outcome.gone)
            answerGone(id, QStringLiteral("Couldn't save restore preference"), false);
        else
            m_state->toast(QStringLiteral("Couldn't save restore preference"));
    });
}

void WorkspaceLibrary::add(Workspace imported)
{
    const Uuid id = imported.id();
    std::string name = imported.name;
    auto work = [store = m_state->store, imported = std::move(imported)] {
        return attempt([&](WriteOutcome& outcome) {
            store.save(imported);
            outcome.saved = imported;
        });
    };
    write(
        std::move(work),
        [this](WriteOutcome outcome) {
            if (!outcome.saved) {
                m_state->toast(
                    QStringLiteral("Couldn't import workspace: ") + text(outcome.error.value_or(std::string())));
                return;
            }
            const QString shown = text(outcome.saved->name);
            listed(*outcome.saved);
            m_state->toast(QStringLiteral("Imported ") + shown);
        },
        std::pair(id, std::move(name)));
}

void WorkspaceLibrary::noteRestored(const Uuid& id, Timestamp time)
{
    auto work = [store = m_state->store, id, time] {
        return attempt([&](WriteOutcome& outcome) { outcome.done = store.updateLastRestored(id, time); });
    };
    write(std::move(work), [this, id, time](WriteOutcome outcome) {
        if (outcome.error) {
            m_state->toast(QStringLiteral("Restored, but couldn't update last-used time"));
        } else if (!outcome.done) {
            rescan();
        } else if (const int row = m_state->list.rowOf(id); row >= 0) {
            // The listed record with its new time (a rename meanwhile is listed already).
            listed(m_state->list.at(row).edited([time](Workspace& w) { w.lastRestoredAt = time; }));
        }
    });
}

void WorkspaceLibrary::removeAll()
{
    std::vector<Uuid> ids;
    for (const auto& workspace : m_state->list.items())
        ids.push_back(workspace.get().id());
    for (const auto& [id, writing] : m_state->namesInWriting)
        ids.push_back(id);
    auto work = [store = m_state->store, dataFolder = m_state->dataFolder, ids = std::move(ids)] {
        // No repair of a background scan comes between (nor brings a file back after).
        const auto lock = store.lockForWriting();
        for (const auto& id : ids) {
            try {
                store.deleteWorkspace(id);
            } catch (const std::exception&) {
            }
        }
        // Only this program's own folder: the resolved path under the data folder, and a link
        // found there is removed itself, never followed.
        const auto& folder = store.directory();
        if (folder.parent_path() == dataFolder && folder.filename() == "workspaces") {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        }
        return WriteOutcome {};
    };
    afterWrites(std::move(work), [weak = std::weak_ptr<State>(m_state)](const WriteOutcome&) {
        if (auto self = weak.lock())
            self->reloadNow();
    });
}

// MARK: Whole records

std::optional<Workspace> WorkspaceLibrary::whole(const WorkspaceRef& workspace, const QString& action)
{
    if (!workspace.valid())
        return std::nullopt;
    if (!workspace.isListForm())
        return workspace.get();
    const Uuid id = workspace.get().id();
    try {
        return readStored(m_state->store, id);
    } catch (const std::exception& error) {
        const QString failed = QStringLiteral("Couldn't ") + action + QLatin1Char(' ') + text(workspace.get().name);
        if (isGone(error))
            answerGone(id, failed);
        else
            m_state->toast(failed + QStringLiteral(": ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
}

void WorkspaceLibrary::wholeAfterWrites(
    const WorkspaceRef& workspace, const QString& action, std::function<void(Workspace)> then)
{
    if (!workspace.valid())
        return;
    if (!workspace.isListForm() || !writing()) {
        if (auto read = whole(workspace, action))
            then(std::move(*read));
        return;
    }
    // The read as one more piece of the write queue, in order behind the writes asked for (a
    // rename, a clean-slate choice); it changes nothing.
    const Uuid id = workspace.get().id();
    const bool wasListed = m_state->list.rowOf(id) >= 0;
    auto work = [store = m_state->store, id] {
        return attempt([&](WriteOutcome& outcome) { outcome.saved = readStored(store, id); });
    };
    auto apply = [this, id, wasListed, action, given = text(workspace.get().name), then = std::move(then)](
                     WriteOutcome outcome) {
        const int row = m_state->list.rowOf(id);
        // The person's deletion before it removed the row: its own outcome said what happened.
        // (A row that a scan dropped meanwhile is answered below, as any other.)
        if (wasListed && row < 0 && m_state->deleted.contains(id))
            return;
        if (outcome.saved) {
            then(std::move(*outcome.saved));
            return;
        }
        const QString failed = QStringLiteral("Couldn't ") + action + QLatin1Char(' ')
            + (row >= 0 ? text(m_state->list.at(row).get().name) : given);
        if (outcome.gone)
            answerGone(id, failed);
        else
            m_state->toast(failed + QStringLiteral(": ") + text(outcome.error.value_or(std::string())));
    };
    m_state->enqueue(std::move(work), std::move(apply), std::nullopt, false);
}

} // namespace kavelo::app
