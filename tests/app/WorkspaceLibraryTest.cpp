// The library on its own: the store, the list, the write queue and the folder watcher, on virtual
// time (its writes and scans run on threads of their own).
#include "app/library/WorkspaceLibrary.h"
#include "app/library/LibraryRows.h"
#include "async/VirtualExecutor.h"
#include "engine/store/FileSystem.h"
#include "engine/store/Store.h"
#include "platform/sim/system/SimFolderWatcher.h"
#include "support/SteeredFileSystem.h"
#include "support/StoreSamples.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

using namespace kavelo;
using namespace kavelo::app;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {

class WorkspaceLibraryTest : public ::testing::Test {
public:
    WorkspaceLibrary& start(WorkspaceLibrary::Loading loading = WorkspaceLibrary::Loading::atOnce)
    {
        list.reset({}); // nothing of a library before
        library = std::make_unique<WorkspaceLibrary>(executor, folders, data.path(), list,
            WorkspaceLibrary::Hooks {
                .toast = [this](const QString& text) { toasts.push_back(text.toStdString()); },
                .issuesChanged = {},
                .readyChanged = {},
                .writesChanged = {},
                .settlingChanged = {},
            },
            *fileSystem);
        if (!index.empty())
            library->keepIndexIn(index);
        library->start(loading);
        return *library;
    }
    WorkspaceStore store() const { return WorkspaceStore(data / "workspaces"); }
    Workspace save(const std::string& name)
    {
        Workspace workspace(Uuid::random(), name, "star", "teal", {});
        store().save(workspace);
        return workspace;
    }
    WorkspaceRef listed(const std::string& name) const
    {
        for (const auto& workspace : list.items()) {
            if (workspace.get().name == name)
                return workspace;
        }
        return {};
    }
    // The writes' outcomes applied as the executor delivers them, until none is left.
    void finishWrites()
    {
        do {
            library->waitForWrites();
            executor.runReady();
        } while (library->writing());
    }
    std::string lastToast() const { return toasts.empty() ? std::string() : toasts.back(); }

    async::VirtualExecutor executor;
    TemporaryFolder data;
    FileSystem* fileSystem = &FileSystem::real(); // the library's
    std::filesystem::path index; // the library's index file (none: no index)
    sim::SimFolderWatcher folders;
    WorkspaceListModel list;
    std::vector<std::string> toasts;
    std::unique_ptr<WorkspaceLibrary> library;
};

} // namespace

// Two copies of one workspace, the later one under another name (a copy made by hand, holding
// another icon): every operation reads the copy the library lists, never the older one in the
// identifier's own file, and what it writes lands where the row goes on showing it.
TEST_F(WorkspaceLibraryTest, EveryOperationReadsTheCopyTheLibraryLists)
{
    struct Case {
        const char* operation;
        std::function<void(WorkspaceLibrary&, const WorkspaceRef&)> act;
        const char* listedName; // the row afterwards
    };
    const Case cases[] = {
        { "rename", [](WorkspaceLibrary& l, const WorkspaceRef& w) { l.rename(w, "Renamed"); }, "Renamed" },
        { "clean slate", [](WorkspaceLibrary& l, const WorkspaceRef& w) { l.setCleanSlate(w, "quit"); }, "Newer" },
        { "restore's time",
            [](WorkspaceLibrary& l, const WorkspaceRef& w) {
                l.noteRestored(w.get().id(), at("2025-03-05T07:58:03Z"));
            },
            "Newer" },
        { "duplicate", [](WorkspaceLibrary& l, const WorkspaceRef& w) { l.duplicate(w); }, "Newer" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        std::filesystem::remove_all(data / "workspaces");
        Workspace older(Uuid::random(), "Older", "star", "teal", {});
        older.updatedAt = at("2025-03-04T08:00:00Z");
        store().save(older);
        Workspace newer = older;
        newer.name = "Newer";
        newer.icon = "bolt";
        newer.updatedAt = at("2025-03-04T09:00:00Z");
        std::ofstream(data.path() / "workspaces" / "Copy.json") << Store::encode(newer);

        start();
        ASSERT_TRUE(listed("Newer").valid());
        EXPECT_EQ(library->whole(listed("Newer"), "export").value_or(older).icon, "bolt");
        std::optional<std::string> readAfterWrites;
        library->wholeAfterWrites(listed("Newer"), "export", [&](Workspace read) { readAfterWrites = read.icon; });
        c.act(*library, listed("Newer"));
        finishWrites();
        EXPECT_EQ(readAfterWrites, "bolt");
        EXPECT_TRUE(toasts.empty() || toasts.back().rfind("Couldn't", 0) != 0) << toasts.back();
        ASSERT_TRUE(listed(c.listedName).valid());
        EXPECT_FALSE(listed("Older").valid());
        const Workspace stored = store().load(older.id());
        EXPECT_EQ(stored.name, c.listedName);
        EXPECT_EQ(stored.icon, "bolt");
        EXPECT_EQ(listed(c.listedName).get().icon, "bolt");
        for (const auto& row : list.items())
            EXPECT_EQ(row.get().icon, "bolt") << row.get().name;
        library.reset();
        toasts.clear();
    }
}

// In a large folder, an operation on a workspace in its identifier's own file reads that file
// alone, also right after this process saved it (its row then holds the save's time to the
// fraction of a second, which the file does not keep).
TEST_F(WorkspaceLibraryTest, AnOperationReadsTheWorkspacesOwnFileAloneAgainAndAgain)
{
    constexpr int count = 40;
    SteeredFileSystem steered;
    steered.later = 10s;
    fileSystem = &steered;
    for (int i = 0; i < count; ++i)
        save("Work " + std::to_string(i));
    start();
    executor.runFor(250ms); // the saves' times a fraction past a second
    const std::function<void()> operations[] = {
        [&] { library->rename(listed("Work 7"), "Renamed"); },
        [&] { library->rename(listed("Renamed"), "Renamed again"); },
        [&] { library->setCleanSlate(listed("Renamed again"), "quit"); },
        [&] { library->duplicate(listed("Renamed again")); },
        [&] { library->noteRestored(listed("Renamed again").get().id(), Timestamp::now()); },
    };
    for (std::size_t i = 0; i < std::size(operations); ++i) {
        SCOPED_TRACE(i);
        steered.reads = 0;
        operations[i]();
        finishWrites();
        // The read of the operation, a second when it reads again, and the write's look at what
        // it saved.
        EXPECT_LE(steered.reads, 3);
    }
    EXPECT_TRUE(listed("Renamed again").valid());
    EXPECT_TRUE(listed("Renamed again copy").valid());
}

// A deletion in a large folder reads only the files that may hold the workspace now: the last
// reading's files unchanged since are only looked up. Every copy goes, also one another program
// wrote after that reading; every other workspace stays.
TEST_F(WorkspaceLibraryTest, ADeletionReadsOnlyTheFilesThatMayHoldTheWorkspaceNow)
{
    constexpr int count = 40;
    SteeredFileSystem steered;
    steered.later = 10s;
    fileSystem = &steered;
    for (int i = 0; i < count; ++i)
        save("Other " + std::to_string(i));
    Workspace work = save("Work");
    const auto copy = [&](const std::string& name) {
        work.name = name;
        std::ofstream(store().directory() / (name + ".json"), std::ios::binary) << Store::encode(work);
    };
    copy("Work copy");
    start();
    ASSERT_TRUE(listed("Work").valid());
    copy("Work written later");

    steered.reads = 0;
    library->remove(listed("Work"));
    finishWrites();
    EXPECT_LE(steered.reads, 12);
    EXPECT_TRUE(toasts.empty()) << lastToast();
    EXPECT_FALSE(listed("Work").valid());
    const WorkspaceScanResult scanned = store().scan();
    EXPECT_EQ(scanned.workspaces.size(), static_cast<std::size_t>(count));
    for (const auto& workspace : scanned.workspaces)
        EXPECT_NE(workspace.id(), work.id()) << workspace.name;
}

// The record a write here saved is kept whole: the workspace read right after it (as the detail
// sheet reads it after each rename it writes) comes with no file read, as the file holds it. Once
// the file changed behind the program's back and the list shows that, the file is read again; and
// a row that another write here changed since gives that one's record.
TEST_F(WorkspaceLibraryTest, TheRecordAWriteSavedIsReadWithoutTheFileUntilTheRowChanges)
{
    SteeredFileSystem steered;
    steered.later = 10s;
    fileSystem = &steered;
    Workspace work(Uuid::random(), "Work", "star", "teal", richSnapshot());
    store().save(work);
    save("Other");
    start();
    const auto row = [&] {
        const int at = list.rowOf(work.id());
        return at >= 0 ? list.at(at) : WorkspaceRef();
    };
    const std::function<void()> writes[] = {
        [&] { library->rename(row(), "Renamed"); },
        [&] { library->setCleanSlate(row(), "quit"); },
        [&] { library->noteRestored(work.id(), Timestamp::now()); },
        [&] { library->rename(row(), "Renamed again"); },
    };
    for (std::size_t i = 0; i < std::size(writes); ++i) {
        SCOPED_TRACE(i);
        writes[i]();
        finishWrites();
        steered.reads = 0;
        const auto read = library->whole(row(), "open");
        EXPECT_EQ(steered.reads, 0);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(Store::encode(*read), Store::encode(store().load(work.id())));
    }
    // Another workspace written since: this one's record is still the one its row was made of.
    library->rename(listed("Other"), "Another");
    finishWrites();
    steered.reads = 0;
    EXPECT_EQ(library->whole(row(), "open").value_or(work).name, "Renamed again");
    EXPECT_GE(steered.reads, 1);

    Workspace changed = store().load(work.id());
    changed.name = "Changed elsewhere";
    changed.snapshot.applications[0].windows[0].title = "Another title";
    changed.updatedAt = changed.updatedAt + std::chrono::seconds(5);
    store().save(changed);
    library->reload();
    ASSERT_TRUE(listed("Changed elsewhere").valid());
    steered.reads = 0;
    const auto read = library->whole(row(), "open");
    EXPECT_GE(steered.reads, 1);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->snapshot.applications[0].windows[0].title, "Another title");
}

// Another program puts its version of a file in place right after a write here replaced it (a
// sync tool bringing another computer's copy, with a window's title changed and nothing the card
// shows): the file holds that version, and what reads the workspace reads it, not the record the
// write saved, now and after the folder is read again.
TEST_F(WorkspaceLibraryTest, AVersionPutInPlaceRightAfterAWriteHereIsTheOneRead)
{
    SteeredFileSystem steered;
    steered.later = 10s;
    fileSystem = &steered;
    Workspace work(Uuid::random(), "Work", "star", "teal", richSnapshot());
    store().save(work);
    start();
    const auto row = [&] {
        const int at = list.rowOf(work.id());
        return at >= 0 ? list.at(at) : WorkspaceRef();
    };
    for (const bool inPlace : { false, true }) {
        SCOPED_TRACE(inPlace ? "written in place" : "renamed over");
        bool once = true;
        steered.afterReplace = [&](const std::filesystem::path& target) {
            if (target != store().url(work.id()) || !std::exchange(once, false))
                return;
            Workspace theirs = store().load(work.id());
            theirs.snapshot.applications[0].windows[0].title = inPlace ? "Theirs, in place" : "Theirs, renamed";
            const auto temporary = data / "workspaces" / ".sync-part";
            std::ofstream(inPlace ? target : temporary, std::ios::binary | std::ios::trunc) << Store::encode(theirs);
            if (!inPlace)
                std::filesystem::rename(temporary, target);
        };
        library->rename(row(), inPlace ? "Renamed again" : "Renamed");
        finishWrites();
        steered.afterReplace = nullptr;
        const std::string theirs = inPlace ? "Theirs, in place" : "Theirs, renamed";
        ASSERT_EQ(store().load(work.id()).snapshot.applications[0].windows[0].title, theirs);
        EXPECT_EQ(library->whole(row(), "open").value_or(work).snapshot.applications[0].windows[0].title, theirs);
        folders.change(store().directory());
        executor.runFor(1s);
        EXPECT_EQ(library->whole(row(), "open").value_or(work).snapshot.applications[0].windows[0].title, theirs);
    }
}

// An operation on a workspace whose deletion the person asked for (still being written, or
// written) says it was deleted, not that something outside removed it.
TEST_F(WorkspaceLibraryTest, AnOperationAfterThePersonsOwnDeletionSaysItWasDeleted)
{
    struct Case {
        const char* operation;
        bool deletionWritten; // the operation comes after the deletion has ended
        std::function<void(WorkspaceLibrary&, const WorkspaceRef&)> act;
        std::string toast;
    };
    const std::vector<Case> cases {
        { "rename", false, [](WorkspaceLibrary& l, const WorkspaceRef& w) { l.rename(w, "Play"); },
            "Couldn't rename Work: it was deleted" },
        { "clean slate", false, [](WorkspaceLibrary& l, const WorkspaceRef& w) { l.setCleanSlate(w, "quit"); },
            "Couldn't save restore preference" }, // never with a reason
        { "restore", false,
            [](WorkspaceLibrary& l, const WorkspaceRef& w) {
                l.wholeAfterWrites(w, "restore", [](const Workspace&) { ADD_FAILURE() << "read"; });
            },
            "" }, // the deletion's own outcome is all there is to say
        { "duplicate", false, [](WorkspaceLibrary& l, const WorkspaceRef& w) { l.duplicate(w); },
            "Couldn't duplicate Work: it was deleted" }, // no copy of what the deletion removes
        { "delete again", false, [](WorkspaceLibrary& l, const WorkspaceRef& w) { l.remove(w); },
            "Couldn't delete Work: it was deleted" },
        { "rename later", true, [](WorkspaceLibrary& l, const WorkspaceRef& w) { l.rename(w, "Play"); },
            "Couldn't rename Work: it was deleted" },
        { "duplicate later", true, [](WorkspaceLibrary& l, const WorkspaceRef& w) { l.duplicate(w); },
            "Couldn't duplicate Work: it was deleted" },
        { "open later", true, [](WorkspaceLibrary& l, const WorkspaceRef& w) { EXPECT_FALSE(l.whole(w, "open")); },
            "Couldn't open Work: it was deleted" },
        { "export later", true,
            [](WorkspaceLibrary& l, const WorkspaceRef& w) {
                l.wholeAfterWrites(w, "export", [](const Workspace&) { ADD_FAILURE() << "read"; });
            },
            "Couldn't export Work: it was deleted" },
    };
    auto& library = start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        save("Work");
        library.reload();
        const auto work = listed("Work");
        ASSERT_TRUE(work.valid());
        toasts.clear();
        library.remove(work);
        if (c.deletionWritten)
            finishWrites();
        c.act(library, work);
        finishWrites();
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_EQ(toasts.size(), c.toast.empty() ? 0u : 1u);
        EXPECT_TRUE(list.items().empty());
        EXPECT_FALSE(listed("Play").valid());
        EXPECT_TRUE(store().scan().workspaces.empty());
    }
}

// A restore or an export asked for behind a write reads the workspace once that write has ended;
// when a scan dropped the row meanwhile (another program removed the file), it says why rather
// than doing nothing.
TEST_F(WorkspaceLibraryTest, AReadBehindAWriteOfARowAScanDroppedMeanwhileSaysWhy)
{
    for (const char* action : { "restore", "export" }) {
        SCOPED_TRACE(action);
        std::filesystem::remove_all(store().directory());
        toasts.clear();
        const Workspace work = save("Work");
        save("Other");
        auto& library = start();
        // A write held until the scan has dropped the row.
        std::promise<void> dropped;
        auto released = dropped.get_future().share();
        const auto connection = QObject::connect(&list, &QAbstractItemModel::rowsRemoved, [&] { dropped.set_value(); });
        library.write(
            [released] {
                released.wait();
                return WriteOutcome {};
            },
            [](const WriteOutcome&) {});
        library.wholeAfterWrites(
            listed("Work"), QString::fromUtf8(action), [](const Workspace&) { ADD_FAILURE() << "read"; });
        std::filesystem::remove(store().url(work.id()));
        std::filesystem::remove(store().backupURL(work.id()));
        library.rescan();
        executor.runFor(1s);
        QObject::disconnect(connection);
        EXPECT_FALSE(listed("Work").valid());
        EXPECT_EQ(lastToast(), std::string("Couldn't ") + action + " Work: it was removed from the workspaces folder");
        EXPECT_EQ(toasts.size(), 1u);
        library.finishWrites();
        this->library.reset();
    }
}

// When the folder cannot be watched (the system has no watch left to give), the issues say so and
// the folder is read every 10 s instead; once a watch is had again, the issue goes.
TEST_F(WorkspaceLibraryTest, AFolderThatCannotBeWatchedIsSaidAndReadFromTimeToTime)
{
    save("Work");
    folders.setRefusing(true);
    auto& library = start();
    ASSERT_EQ(library.issues().size(), 1);
    EXPECT_TRUE(library.issues()[0].contains("read again every 10 seconds")) << library.issues()[0].toStdString();

    save("Made elsewhere"); // nobody tells
    executor.runFor(9s);
    EXPECT_FALSE(listed("Made elsewhere").valid());
    executor.runFor(1s + 100ms);
    EXPECT_TRUE(listed("Made elsewhere").valid());

    folders.setRefusing(false);
    executor.runFor(10s + 100ms);
    EXPECT_TRUE(library.issues().isEmpty());
    EXPECT_TRUE(folders.watches(library.store().directory()));
    save("Told");
    folders.change(library.store().directory());
    executor.runFor(1s);
    EXPECT_TRUE(listed("Told").valid());
}

// The main thread never waits for the write queue: a reload asked for while writes are held
// returns at once and reads the folder once they have ended.
TEST_F(WorkspaceLibraryTest, AReloadBehindHeldWritesDoesNotWaitForThem)
{
    save("Work");
    auto& library = start();
    std::promise<void> release;
    std::promise<void> taken;
    std::atomic<bool> gaveUp = false; // the writes were let go without the test's word
    std::thread holder([store = store(), released = release.get_future(), &taken, &gaveUp]() mutable {
        const auto lock = store.lockForWriting();
        taken.set_value();
        gaveUp = released.wait_for(20s) == std::future_status::timeout;
    });
    taken.get_future().wait();
    library.rename(listed("Work"), "Focus");
    library.reload();
    release.set_value();
    holder.join();
    EXPECT_FALSE(gaveUp) << "the reload waited for the writes";
    EXPECT_TRUE(listed("Work").valid()); // nothing applied before the rename ended
    finishWrites();
    EXPECT_TRUE(listed("Focus").valid());
    EXPECT_EQ(list.count(), 1);
}

// A file another program is still writing is left alone and read again once it has settled, even
// when the watcher tells of nothing more.
TEST_F(WorkspaceLibraryTest, AFileStillBeingWrittenIsReadAgainOnceItSettles)
{
    Workspace work = save("Work");
    work.name = "Work, edited";
    store().save(work); // the first version is the backup now
    const auto file = store().directory() / (work.id().toLowerString() + ".json");
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string whole = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2); // half written
    auto& library = start();
    EXPECT_EQ(list.count(), 0); // neither the half nor the older backup
    ASSERT_EQ(library.issues().size(), 1);
    EXPECT_TRUE(library.issues()[0].contains("settles")) << library.issues()[0].toStdString();
    // The list lacks a workspace the folder holds: it is not an empty library.
    EXPECT_TRUE(library.settling());

    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole; // the rest, with no word from the watcher
    executor.runFor(FileIdentity::settleTime + 1s);
    EXPECT_TRUE(listed("Work, edited").valid());
    EXPECT_TRUE(library.issues().isEmpty());
    EXPECT_FALSE(library.settling());
}

// Another program damages a listed workspace's file (cut short, as a write under way leaves it):
// while the file settles, the row stays the one listed (the last good version, not a blank nor a
// gap), the issue names it and the library says a file is settling. Nothing is written meanwhile.
// Once the file has settled, its backup stands for it and the damaged bytes are kept beside it;
// without a backup the row goes, the file left as it is and reported with the workspace it held.
TEST_F(WorkspaceLibraryTest, ARowStaysAsItWasWhileItsDamagedFileSettles)
{
    for (const bool withBackup : { true, false }) {
        SCOPED_TRACE(withBackup ? "with a backup" : "without a backup");
        std::filesystem::remove_all(store().directory());
        SteeredFileSystem steered; // the files as they are now: a file just written has not settled
        fileSystem = &steered;
        Workspace work = save("Work");
        if (withBackup) {
            work.name = "Work, edited";
            store().save(work); // the first version is the backup now
        }
        const std::string listedName = withBackup ? "Work, edited" : "Work";
        auto& library = start(WorkspaceLibrary::Loading::inBackground);
        executor.runFor(100ms);
        const WorkspaceRef before = listed(listedName);
        ASSERT_TRUE(before.valid());

        const auto file = store().url(work.id());
        const std::string whole = [&] {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        const std::string half = whole.substr(0, whole.size() / 2);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << half;
        folders.change(store().directory());
        executor.runFor(1s);
        ASSERT_EQ(list.count(), 1);
        EXPECT_EQ(list.at(0).shared(), before.shared()); // the very row listed before
        EXPECT_TRUE(library.settling());
        ASSERT_EQ(library.issues().size(), 1);
        EXPECT_TRUE(library.issues()[0].contains(QString::fromStdString(listedName + " is shown as it was")))
            << library.issues()[0].toStdString();
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".damaged"));
        // What the card offers meanwhile fails, saying why, and writes nothing.
        library.rename(before, "Renamed");
        finishWrites();
        EXPECT_EQ(lastToast(), "Couldn't rename " + listedName + ": another program is writing its file");
        EXPECT_EQ(list.at(0).shared(), before.shared());

        steered.later = FileIdentity::settleTime; // no word from the watcher: the library looks again
        executor.runFor(FileIdentity::settleTime + 1s);
        EXPECT_FALSE(library.settling());
        ASSERT_EQ(library.issues().size(), 1);
        if (withBackup) {
            ASSERT_EQ(list.count(), 1);
            EXPECT_EQ(list.at(0).name().toStdString(), "Work"); // from the backup
            EXPECT_TRUE(library.issues()[0].startsWith("Recovered Work from its previous valid backup."))
                << library.issues()[0].toStdString();
            std::ifstream kept(file.string() + ".damaged", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), half);
        } else {
            EXPECT_EQ(list.count(), 0);
            EXPECT_THAT(library.issues()[0].toStdString(),
                ::testing::MatchesRegex("Could not read " + file.filename().string()
                    + " or its backup\\. The workspace file is not valid: it is not JSON \\(.* at byte [0-9]+\\)\\. "
                      "It held Work, which is left out until the file can be read\\."));
            std::ifstream left(file, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(left), {}), half);
        }
        this->library.reset();
    }
}

// A listed workspace's file becomes one that cannot be read at all: the user may no longer read it,
// a folder stands in its place, it grew past what a workspace file can be. The row goes (nothing
// of the file can be shown as it is now) and the issue says why, naming the workspace that went;
// it named only the file, an identifier, so the person could not tell which card had gone.
TEST_F(WorkspaceLibraryTest, AFileThatCanNoLongerBeReadNamesTheWorkspaceItHeld)
{
    struct Case {
        const char* change;
        std::function<void(SteeredFileSystem&, const std::filesystem::path& file)> make;
        const char* why;
    };
    const Case cases[] = {
        { "no longer readable",
            [](SteeredFileSystem& steered, const std::filesystem::path& file) {
                // The change of mode (which root, running the tests, reads through all the same).
                std::filesystem::permissions(file, std::filesystem::perms::none);
                steered.readErrors[file.filename().string()] = EACCES;
            },
            ": Permission denied. The file was left as it is." },
        { "a folder in its place",
            [](SteeredFileSystem&, const std::filesystem::path& file) {
                std::filesystem::remove(file);
                std::filesystem::create_directory(file);
            },
            ": Is a directory" },
        { "grown past 64 MB",
            [](SteeredFileSystem&, const std::filesystem::path& file) {
                std::filesystem::resize_file(file, FileSystem::maxFileSize + 1); // sparse
            },
            ": the file is larger than 64 MB." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        std::filesystem::remove_all(store().directory());
        SteeredFileSystem steered;
        steered.later = FileIdentity::settleTime;
        fileSystem = &steered;
        const Workspace work = save("Work");
        save("Other");
        auto& library = start(WorkspaceLibrary::Loading::inBackground);
        executor.runFor(100ms);
        ASSERT_TRUE(listed("Work").valid());

        const auto file = store().url(work.id());
        c.make(steered, file);
        folders.change(store().directory());
        executor.runFor(1s);
        EXPECT_FALSE(listed("Work").valid());
        EXPECT_TRUE(listed("Other").valid());
        ASSERT_EQ(library.issues().size(), 1);
        const std::string said = library.issues()[0].toStdString();
        EXPECT_THAT(said, ::testing::HasSubstr(file.filename().string() + std::string("\u201D") + c.why)) << said;
        EXPECT_THAT(said, ::testing::EndsWith(" It held Work, which is left out until the file can be read.")) << said;
        this->library.reset();
    }
}

// The first workspace saved makes the workspaces folder: the library reads it, so that a damage to
// that workspace's file soon after finds the version it showed and keeps its row while the file
// settles. The folder's coming, told by the data folder after the save had the folder watched
// already, asked for no reading, and the row went at once.
TEST_F(WorkspaceLibraryTest, TheFolderAFirstSaveMakesIsRead)
{
    SteeredFileSystem steered;
    fileSystem = &steered;
    auto& library = start(WorkspaceLibrary::Loading::inBackground);
    executor.runFor(100ms);
    ASSERT_FALSE(std::filesystem::exists(store().directory()));
    library.add(Workspace(Uuid::random(), "First", "star", "teal", {}));
    finishWrites();
    folders.change(data.path()); // the folder's coming, after the save
    executor.runFor(1s);
    ASSERT_EQ(list.count(), 1);
    const WorkspaceRef first = list.at(0);

    const auto file = store().url(first.get().id());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "{\"id\": ";
    folders.change(store().directory());
    executor.runFor(1s);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.at(0).shared(), first.shared());
    EXPECT_TRUE(library.settling());
}

// A workspace recovered from its backup is told until the person next changes the library: the
// reading that the repair's own write brings about finds a sound file and reports nothing, which
// took the notice away within a second of its coming.
TEST_F(WorkspaceLibraryTest, ARecoveryIsToldUntilTheLibraryIsNextChanged)
{
    SteeredFileSystem steered;
    steered.later = FileIdentity::settleTime; // the damage has stayed as it is
    fileSystem = &steered;
    save("Play");
    Workspace work = save("Work");
    work.name = "Work, edited";
    store().save(work); // the first version is the backup now
    std::ofstream(store().url(work.id()), std::ios::binary | std::ios::trunc) << "{\"id\": ";
    auto& library = start(WorkspaceLibrary::Loading::inBackground);
    executor.runFor(100ms);
    EXPECT_TRUE(listed("Work").valid());
    ASSERT_EQ(library.issues().size(), 1);
    EXPECT_TRUE(library.issues()[0].startsWith("Recovered Work from its previous valid backup."))
        << library.issues()[0].toStdString();
    const QStringList told = library.issues();

    folders.change(store().directory()); // what the repair wrote
    executor.runFor(1s);
    EXPECT_EQ(library.issues(), told);
    EXPECT_TRUE(listed("Work").valid());

    library.rename(listed("Play"), "Games");
    finishWrites();
    folders.change(store().directory());
    executor.runFor(1s);
    EXPECT_TRUE(listed("Games").valid());
    EXPECT_TRUE(library.issues().isEmpty());
}

// A step of a scan that throws (here the folder's listing, with what no file system call is meant
// to throw) ends as a reading that failed, with its reason among the issues; the library is
// ready, and the next change is read as ever.
TEST_F(WorkspaceLibraryTest, AScanStepThatThrowsIsAFailedReadingAndLaterScansRun)
{
    SteeredFileSystem steered;
    fileSystem = &steered;
    save("Work");
    steered.listingsThrowing = 1;
    auto& library = start(WorkspaceLibrary::Loading::inBackground);
    executor.runFor(100ms);
    EXPECT_TRUE(library.ready());
    EXPECT_EQ(list.count(), 0);
    ASSERT_EQ(library.issues().size(), 1);
    EXPECT_EQ(library.issues()[0].toStdString(), "Could not read the workspaces folder: a listing went wrong");

    save("Play");
    folders.change(library.store().directory());
    executor.runFor(1s);
    EXPECT_TRUE(listed("Work").valid());
    EXPECT_TRUE(listed("Play").valid());
    EXPECT_TRUE(library.issues().isEmpty());

    // A reload that throws on this thread says so the same way, and keeps the rows.
    steered.listingsThrowing = 1;
    library.reload();
    EXPECT_EQ(list.count(), 2);
    ASSERT_EQ(library.issues().size(), 1);
    EXPECT_TRUE(library.issues()[0].startsWith("Could not read the workspaces folder"));
    library.reload();
    EXPECT_TRUE(library.issues().isEmpty());
}

// The folder is there but cannot be listed (its permissions changed, a file put in its place, a
// failing disk or mount): the issues say so and the cards stay as they were, rather than an empty
// library; once it can be listed again, what it holds is listed. A missing folder is no issue.
TEST_F(WorkspaceLibraryTest, AFolderThatCannotBeListedIsSaidAndItsRowsStay)
{
    struct Case {
        const char* what;
        std::function<void(WorkspaceLibraryTest&, SteeredFileSystem&)> spoil;
        std::function<void(WorkspaceLibraryTest&, SteeredFileSystem&)> mend;
        const char* reason;
    };
    const auto folder = [](WorkspaceLibraryTest& t) { return t.data.path() / "workspaces"; };
    const std::vector<Case> cases {
        { "no permission", [](WorkspaceLibraryTest&, SteeredFileSystem& fs) { fs.listError = EACCES; },
            [](WorkspaceLibraryTest&, SteeredFileSystem& fs) { fs.listError = 0; }, "Permission denied" },
        { "a failing disk", [](WorkspaceLibraryTest&, SteeredFileSystem& fs) { fs.listError = EIO; },
            [](WorkspaceLibraryTest&, SteeredFileSystem& fs) { fs.listError = 0; }, "Input/output error" },
        { "a file in its place",
            [folder](WorkspaceLibraryTest& t, SteeredFileSystem&) {
                std::filesystem::rename(folder(t), t.data.path() / "moved");
                std::ofstream(folder(t)) << "not a folder";
            },
            [folder](WorkspaceLibraryTest& t, SteeredFileSystem&) {
                std::filesystem::remove(folder(t));
                std::filesystem::rename(t.data.path() / "moved", folder(t));
            },
            "Not a directory" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SteeredFileSystem steered;
        fileSystem = &steered;
        std::filesystem::remove_all(data.path() / "workspaces");
        save("Work");
        save("Play");
        auto& library = start(WorkspaceLibrary::Loading::inBackground);
        executor.runFor(100ms);
        ASSERT_EQ(list.count(), 2);

        c.spoil(*this, steered);
        folders.change(library.store().directory());
        folders.change(data.path());
        executor.runFor(1s);
        EXPECT_EQ(list.count(), 2) << "an empty library shown";
        ASSERT_EQ(library.issues().size(), 1);
        EXPECT_TRUE(library.issues()[0].startsWith("Could not read the workspaces folder: "))
            << library.issues()[0].toStdString();
        EXPECT_TRUE(library.issues()[0].contains(c.reason)) << library.issues()[0].toStdString();
        library.reload();
        EXPECT_EQ(list.count(), 2);
        EXPECT_EQ(library.issues().size(), 1);

        c.mend(*this, steered);
        save("Later");
        folders.change(data.path());
        folders.change(library.store().directory());
        executor.runFor(1s);
        EXPECT_EQ(list.count(), 3);
        EXPECT_TRUE(library.issues().isEmpty());

        // A folder that is gone is an empty library, no issue.
        std::filesystem::remove_all(data.path() / "workspaces");
        folders.change(library.store().directory());
        folders.change(data.path());
        executor.runFor(1s);
        EXPECT_EQ(list.count(), 0);
        EXPECT_TRUE(library.issues().isEmpty());
        this->library.reset();
        fileSystem = &FileSystem::real();
    }
}

// Another program edits a workspace's file and leaves its dates as they were (a hand edit, a sync
// from another machine): whatever part of the card it changes, the row becomes the list form of
// what the file holds, after the watcher's rescan and after a reload, and a start with the index
// lists exactly what a start without it lists.
TEST_F(WorkspaceLibraryTest, AnOutsideEditThatKeepsTheDatesChangesTheRow)
{
    using Apps = std::vector<ApplicationSnapshot>;
    struct Case {
        const char* part;
        std::function<void(Workspace&)> edit;
    };
    const auto apps = [](Workspace& w) -> Apps& { return w.snapshot.applications; };
    const std::vector<Case> cases {
        { "the name", [](Workspace& w) { w.name = "Work, by hand"; } },
        { "the icon", [](Workspace& w) { w.icon = "bolt"; } },
        { "the colour", [](Workspace& w) { w.color = "rose"; } },
        { "the clean-slate choice", [](Workspace& w) { w.cleanSlate = CleanSlateMode::quit; } },
        { "the creation time", [](Workspace& w) { w.createdAt = at("2025-02-01T09:00:00Z"); } },
        { "the last restore", [](Workspace& w) { w.lastRestoredAt = at("2025-03-05T09:00:00Z"); } },
        { "the capture time", [](Workspace& w) { w.snapshot.capturedAt = at("2025-03-04T08:15:13Z"); } },
        { "a display's frame", [](Workspace& w) { w.snapshot.displays[1].frame = Rect(1600, 0, 1920, 1080); } },
        { "a display left out", [](Workspace& w) { w.snapshot.displays.pop_back(); } },
        { "an application's name", [&](Workspace& w) { apps(w)[0].name = "Writer"; } },
        { "an application's location",
            [&](Workspace& w) { apps(w)[0].applicationURL = url("file:///Applications/Writer.app/"); } },
        { "an application's identifier", [&](Workspace& w) { apps(w)[0].bundleIdentifier = "com.example.writer"; } },
        { "an application left out", [&](Workspace& w) { apps(w).erase(apps(w).begin() + 1); } },
        { "a window's frame", [&](Workspace& w) { apps(w)[0].windows[0].frame = Rect(11, 20, 800, 600); } },
        { "a window's display", [&](Workspace& w) { apps(w)[0].windows[3].displayID = w.snapshot.displays[0].id; } },
        { "a window's desktop", [&](Workspace& w) { apps(w)[0].windows[0].desktop = (*w.snapshot.desktops)[1]; } },
        { "a window minimized", [&](Workspace& w) { apps(w)[0].windows[0].isMinimized = true; } },
        { "a window in full screen", [&](Workspace& w) { apps(w)[0].windows[0].isFullscreen = true; } },
        { "a full screen unconfirmed", [&](Workspace& w) { apps(w)[0].windows[2].fullscreenConfirmed = false; } },
        { "a window's place in its list", [&](Workspace& w) { apps(w)[0].windows[1].index = 7; } },
        { "a window added", [&](Workspace& w) { apps(w)[1].windows.push_back(apps(w)[1].windows[0]); } },
        { "a desktop's display",
            [](Workspace& w) { (*w.snapshot.desktops)[1].displayID = w.snapshot.displays[0].id; } },
        { "a desktop left out", [](Workspace& w) { w.snapshot.desktops->pop_back(); } },
        { "an address added",
            [&](Workspace& w) { apps(w)[1].context->windows[0].urls.push_back(url("https://x.example/")); } },
        { "a folder added",
            [&](Workspace& w) { apps(w)[2].context->windows[0].urls.push_back(url("file:///Users/p/x/")); } },
        { "a tab added", [&](Workspace& w) { apps(w)[0].windows[0].tabs->push_back(TabSnapshot("c", std::nullopt)); } },
    };
    SteeredFileSystem steered;
    steered.later = 10s; // the files as they are once settled: their identities are trusted
    fileSystem = &steered;
    const auto indexFile = data / "cache" / "library.index";
    const auto write = [](const std::filesystem::path& file, const Workspace& workspace) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << Store::encode(workspace);
    };
    // The one row, against the list form of what the file holds.
    const auto rowIs = [this](const Workspace& held) {
        return list.count() == 1 && sameListForm(list.at(0), WorkspaceRef::listForm(held));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        std::filesystem::remove_all(store().directory());
        std::filesystem::remove(indexFile);
        Workspace original(Uuid::random(), "Work", "star", "teal", richSnapshot());
        original.createdAt = at("2025-03-01T09:00:00Z");
        original.updatedAt = at("2025-03-04T08:30:00Z");
        store().save(original);
        Workspace edited = original;
        c.edit(edited);
        ASSERT_FALSE(sameListForm(WorkspaceRef::listForm(original), WorkspaceRef::listForm(edited)));
        const auto file = store().url(original.id());

        index = indexFile;
        start(WorkspaceLibrary::Loading::inBackground);
        executor.runFor(100ms);
        ASSERT_TRUE(rowIs(original));
        write(file, edited); // nobody tells
        library->reload();
        EXPECT_TRUE(rowIs(edited)) << "after a reload";
        write(file, original);
        library->reload();
        EXPECT_TRUE(rowIs(original)) << "after a reload";
        write(file, edited);
        folders.change(store().directory());
        executor.runFor(1s);
        EXPECT_TRUE(rowIs(edited)) << "after the watcher's rescan";
        library.reset(); // writes the index of that rescan

        start(WorkspaceLibrary::Loading::inBackground);
        executor.runFor(100ms);
        EXPECT_TRUE(rowIs(edited)) << "a start with the index";
        library.reset();
        index.clear();
        start(WorkspaceLibrary::Loading::inBackground);
        executor.runFor(100ms);
        EXPECT_TRUE(rowIs(edited)) << "a start without the index";
        library.reset();
    }
}

// A scan that comes back out of date (the program wrote meanwhile) is not applied, but what it
// read stands: the next scan reads only the file the write changed, with or without the index.
TEST_F(WorkspaceLibraryTest, AScanOutOfDateKeepsWhatItReadAndTheNextReadsOnlyWhatChanged)
{
    constexpr int count = 40;
    SteeredFileSystem steered;
    steered.later = 10s; // the files as they are once settled: their identities are trusted
    fileSystem = &steered;
    for (int i = 0; i < count; ++i)
        save("Work " + std::to_string(i));
    for (const bool withIndex : { false, true }) {
        SCOPED_TRACE(withIndex ? "with the index" : "without an index");
        index = withIndex ? data / "cache" / "library.index" : std::filesystem::path();
        if (withIndex) { // a start before this one wrote the index
            start(WorkspaceLibrary::Loading::inBackground);
            executor.runFor(100ms);
            library.reset();
        }
        steered.reads = 0;
        auto& library = start(WorkspaceLibrary::Loading::inBackground);
        library.add(Workspace(Uuid::random(), "Imported " + std::to_string(withIndex), "star", "teal", {}));
        executor.runFor(1s);
        finishWrites();
        executor.runFor(1s);
        EXPECT_TRUE(library.ready());
        EXPECT_EQ(list.count(), count + 1 + (withIndex ? 1 : 0));
        // The first scan's reading (every file, or none with the index), then the imported file
        // (the import's look at what it saved, and the next scan's).
        EXPECT_LE(steered.reads, (withIndex ? 0 : count) + 3);
        this->library.reset();
    }
}
