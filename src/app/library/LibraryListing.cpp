#include "app/library/LibraryListing.h"

#include "app/library/FailureReason.h"
#include "app/library/LibraryIndex.h"
#include "app/library/LibraryRows.h"
#include "app/library/LibraryWatch.h"
#include "async/Async.h"
#include "async/SerialQueue.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kavelo::app {

using namespace std::chrono_literals;

namespace {

// The index is written this long after the scan that changed it (the scans meanwhile in one
// write), or when the listing ends.
constexpr auto indexWriteDelay = 2s;

// The list form of each record of some readings, by record.
using FormsByRecord = std::unordered_map<const Workspace*, WorkspaceRef>;

QString text(const std::string& value)
{
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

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
    // The folders that workspace files made links point into (linkedFolders), watched too.
    std::vector<std::filesystem::path> linkedFolders;
    // A file read has a second name, maybe in a folder no watch tells of (hasSecondNames).
    bool secondNames = false;
};

// Whether a file of these readings has a second name (a hard link): written in place under that
// name, in a folder that nothing here names, it changes no entry of a watched folder.
bool hasSecondNames(const WorkspaceScanFiles* files)
{
    if (!files)
        return false;
    return std::any_of(files->files.begin(), files->files.end(),
        [](const auto& entry) { return entry.second.file && entry.second.file->links > 1; });
}

} // namespace

struct LibraryListing::State : std::enable_shared_from_this<State> {
    State(async::Executor& executor, WorkspaceStore store, WorkspaceListModel& list, Hooks hooks)
        : executor(executor)
        , store(std::move(store))
        , list(list)
        , hooks(std::move(hooks))
        , scans(executor)
        , forms(executor)
    {
    }

    async::Executor& executor;
    WorkspaceStore store;
    WorkspaceListModel& list;
    Hooks hooks;

    QStringList issues; // what issues() gives: the reading's, then the watcher's
    QStringList readingIssues;
    // The last reading's recoveries from a backup, and the generation they were read under: told
    // until the program next changes the list itself. The reading after a repair (which the
    // repair's own write brings about) finds a sound file and reports nothing of it.
    QStringList recoveries;
    std::uint64_t recoveriesRead = 0;
    bool ready = true;
    // Counts the changes of the list the program made itself (see the class comment).
    std::uint64_t generation = 0;

    // The rescan: the scan thread reads, the forms thread makes the list forms and compares.
    async::SerialQueue scans;
    async::SerialQueue forms;
    bool scanning = false;
    bool scanAgain = false;
    // The list is held empty (holdEmpty): a scan that ends meanwhile is not applied.
    int heldEmpty = 0;
    // What the last scan read, file by file, with the list form of each record: the next one
    // reads only the files changed since, and lists each record it takes from them as its list
    // form, whether or not that scan's rows were applied.
    Readings readings;
    // The rows the program put itself, each with its file's identity right after the write: a
    // scan that reads that file under another identity lists what it read, whatever its list form.
    WrittenRows written;
    // The index (see LibraryIndex.h): its file (none: no index), whether the first scan has
    // looked for it, the readings to write and whether a write is due.
    std::filesystem::path indexFile;
    bool indexLookedFor = false;
    // The entries the index file holds as far as this listing knows (none: unknown, written at
    // the next chance); used on the forms thread only.
    struct IndexOnDisk {
        std::shared_ptr<const WorkspaceScanFiles> files;
    };
    std::shared_ptr<IndexOnDisk> indexOnDisk = std::make_shared<IndexOnDisk>();
    std::shared_ptr<IndexDraft> indexDraft;
    bool indexWriteDue = false;

    // The folder watcher (made once this state is shared, for its hooks).
    std::unique_ptr<LibraryWatch> watch;
    bool rereadPending = false; // a reading of a file still being written waits for it to settle
    bool settling = false; // what settling() gives

    std::list<async::JoinHandle<void>> tasks;

    void start(async::Task<void> task)
    {
        tasks.remove_if([](const async::JoinHandle<void>& handle) { return handle.isDone(); });
        tasks.push_back(async::spawn(executor, std::move(task)));
    }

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
        if (watch && !watch->following())
            all.push_back(QStringLiteral("Changes made to the workspaces folder by other programs can't be "
                                         "followed as they happen (the system refused to watch the folder); it "
                                         "is read again every 10 seconds"));
        if (all == issues)
            return;
        issues = std::move(all);
        if (hooks.issuesChanged)
            hooks.issuesChanged();
    }

    void setSettling(bool value)
    {
        if (settling == value)
            return;
        settling = value;
        if (hooks.settlingChanged)
            hooks.settlingChanged();
    }

    void applyRows(ScanRows result)
    {
        // Told first: a list emptied of a file still settling is not taken for an empty library.
        setSettling(result.settling);
        if (watch) {
            watch->followLinksInto(std::move(result.linkedFolders));
            watch->readFromTimeToTime(result.secondNames);
        }
        auto& rows = result.rows;
        if (!rows.same) {
            if (rows.reset) {
                list.reset(std::move(rows.refs));
                std::erase_if(written, [this](const auto& entry) {
                    const int row = list.rowOf(entry.first);
                    return row < 0 || !(list.at(row) == entry.second.row);
                });
            } else {
                for (const auto& id : rows.removed) {
                    list.remove(id);
                    written.erase(id);
                }
                for (const auto& ref : rows.changed) {
                    list.put(ref);
                    written.erase(ref.get().id());
                }
            }
        }
        readingIssues.clear();
        QStringList recovered;
        for (const auto& issue : result.issues) {
            readingIssues.push_back(QString::fromStdString(issue.message));
            if (issue.kind == WorkspaceLoadIssue::Kind::recoveredBackup)
                recovered.push_back(readingIssues.back());
        }
        if (!recovered.isEmpty()) {
            recoveries = std::move(recovered);
            recoveriesRead = generation;
        } else if (generation != recoveriesRead) {
            recoveries.clear();
        }
        for (const auto& recovery : recoveries) {
            if (!readingIssues.contains(recovery))
                readingIssues.push_back(recovery);
        }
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
                        previous.forms = std::make_shared<const FormsByRecord>(std::move(reading->rows));
                    }
                }
                // The records of the last readings, each with its list form (see listForm).
                auto lastRecords
                    = std::make_shared<std::unordered_set<const Workspace*>>(recordsOf(previous.files.get()));
                // Each workspace read is made into its list form as soon as it is decoded.
                auto made = std::make_shared<ListForms>();
                auto scan = std::make_shared<WorkspaceLibraryScan>(
                    store.scan(previous.files.get(), made->keep(), made->read()));
                auto linked = linkedFolders(store.directory());
                return [weak, scan = std::move(scan), lastRecords = std::move(lastRecords), made = std::move(made),
                           forms = std::move(previous.forms), before = std::move(previous.files),
                           indexed = std::move(indexed), linked = std::move(linked), begun]() mutable {
                    if (auto self = weak.lock())
                        self->compare(std::move(scan), std::move(lastRecords), std::move(made), std::move(forms),
                            std::move(before), std::move(indexed), std::move(linked), begun);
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
        std::shared_ptr<const FormsByRecord> lastForms, std::shared_ptr<const WorkspaceScanFiles> before,
        std::shared_ptr<const WorkspaceScanFiles> indexed, std::vector<std::filesystem::path> linked,
        std::uint64_t begun)
    {
        // The rows as listed now, shared with the list rather than copied; let go on this thread,
        // before the rows found are applied, so that the list changes them in place.
        forms.push(
            [store = store, scan = std::move(scan), lastRecords = std::move(lastRecords), made = std::move(made),
                lastForms = std::move(lastForms), before = std::move(before), written = written,
                indexed = std::move(indexed), onDisk = indexOnDisk, items = list.shared(),
                keepIndex = !indexFile.empty(), weak = weak_from_this(), linked = std::move(linked), begun,
                failed = scanFailed()]() mutable -> std::function<void()> {
                try {
                    if (indexed)
                        onDisk->files = std::move(indexed);
                    // The records taken from the last readings are listed as their list forms (the index's
                    // for the first scan of a start).
                    ListedScan listed = listForm(
                        std::move(*scan), store, lastForms ? *lastForms : FormsByRecord(), *lastRecords, made.get());
                    scan.reset();
                    lastRecords.reset();
                    made.reset();
                    lastForms.reset();
                    auto result = std::make_shared<ScanRows>();
                    result->rows = compareRows(*items, listed, before.get(), &written);
                    before.reset();
                    // The readings for the next scan, each record with its list form (the listed row's,
                    // for a record read back unchanged).
                    Readings readings { std::move(listed.files),
                        std::make_shared<const FormsByRecord>(rowsByRecord(result->rows.refs)) };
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
                    result->linkedFolders = std::move(linked);
                    result->secondNames = hasSecondNames(readings.files.get());
                    return [weak, result = std::move(result), readings = std::move(readings), draft = std::move(draft),
                               items = std::move(items), begun]() mutable {
                        items.reset();
                        if (auto self = weak.lock()) {
                            self->keepIndex(std::move(draft));
                            self->scanned(std::move(*result), std::move(readings), begun);
                        }
                    };
                } catch (...) {
                    // What this step threw, told on the main thread, which lets go of the rows there
                    // too, as after a result.
                    return [items = std::move(items), failed = std::move(failed),
                               error = std::current_exception()]() mutable {
                        items.reset();
                        failed(error);
                    };
                }
            },
            scanFailed());
    }

    void scanned(ScanRows result, Readings read, std::uint64_t begun)
    {
        // What it read stands whatever happened since, applied or not: a file written meanwhile
        // has another identity, so the next scan reads it, and only it.
        readings = std::move(read);
        // The folder read while every workspace is being deleted: release() reads it again.
        if (heldEmpty > 0) {
            scanning = false;
            return;
        }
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
            // A failure only leaves the index unwritten (the next start reads the files it would
            // have spared); what the file holds is unknown then, so the next draft is written.
            try {
                if (!onDisk->files || !sameIndexedReadings(*draft->files, draft->listed, *onDisk->files)) {
                    if (auto written = writeLibraryIndex(store, file, *draft->files, draft->listed))
                        onDisk->files = std::move(written);
                }
            } catch (...) {
                onDisk->files.reset();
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
        result.rows = compareRows(list.items(), listed, readings.files.get(), &written);
        readings = { std::move(listed.files), std::make_shared<const FormsByRecord>(rowsByRecord(result.rows.refs)) };
        result.issues = std::move(listed.issues);
        result.settling = listed.settling;
        result.linkedFolders = linkedFolders(store.directory());
        result.secondNames = hasSecondNames(readings.files.get());
        applyRows(std::move(result));
    }
};

LibraryListing::LibraryListing(async::Executor& executor, platform::FolderWatcher& folders,
    std::filesystem::path dataFolder, WorkspaceStore store, WorkspaceListModel& list, Hooks hooks)
    : m_state(std::make_shared<State>(executor, std::move(store), list, std::move(hooks)))
{
    m_state->watch = std::make_unique<LibraryWatch>(executor, folders, std::move(dataFolder), m_state->store,
        LibraryWatch::Hooks {
            .read =
                [weak = std::weak_ptr<State>(m_state)] {
                    if (auto self = weak.lock())
                        self->rescan();
                },
            .followingChanged =
                [weak = std::weak_ptr<State>(m_state)] {
                    if (auto self = weak.lock())
                        self->setIssues();
                },
            .sessions = m_state->hooks.sessions,
            .sessionsChanged = m_state->hooks.sessionsChanged,
        });
}

LibraryListing::~LibraryListing()
{
    m_state->watch.reset();
    for (auto& task : m_state->tasks)
        task.cancel();
    m_state->scans.close();
    // A write of the index still due is made now (the forms thread ends with it).
    if (m_state->indexWriteDue)
        m_state->writeIndex();
    m_state->forms.close();
}

void LibraryListing::keepIndexIn(std::filesystem::path file)
{
    m_state->indexFile = std::move(file);
}

void LibraryListing::start(Loading loading)
{
    m_state->watch->start();
    if (loading == Loading::atOnce) {
        m_state->reloadNow();
        return;
    }
    m_state->setReady(false);
    m_state->rescan();
}

bool LibraryListing::settling() const
{
    return m_state->settling;
}

const QStringList& LibraryListing::issues() const
{
    return m_state->issues;
}

bool LibraryListing::ready() const
{
    return m_state->ready;
}

std::shared_ptr<const WorkspaceScanFiles> LibraryListing::lastReadings() const
{
    return m_state->readings.files;
}

void LibraryListing::reload()
{
    m_state->reloadNow();
}

void LibraryListing::rescan()
{
    m_state->rescan();
}

void LibraryListing::listChanged()
{
    ++m_state->generation;
}

void LibraryListing::put(const WorkspaceRef& row, const std::optional<FileIdentity>& identity)
{
    ++m_state->generation;
    if (m_state->heldEmpty > 0)
        return;
    m_state->list.put(row);
    if (identity)
        m_state->written.insert_or_assign(row.get().id(), WrittenRow { row, *identity });
    else
        m_state->written.erase(row.get().id());
    // The save may have made the folder.
    m_state->watch->folderMayHaveCome();
}

void LibraryListing::drop(const Uuid& id)
{
    ++m_state->generation;
    m_state->list.remove(id);
    m_state->written.erase(id);
}

void LibraryListing::holdEmpty()
{
    ++m_state->heldEmpty;
    ++m_state->generation;
    m_state->setSettling(false);
    m_state->list.reset({});
    m_state->written.clear();
}

void LibraryListing::release()
{
    if (--m_state->heldEmpty == 0)
        m_state->rescan();
}

} // namespace kavelo::app
