// The library follows its folder: a change made behind the program's back (a person, another copy
// of the program, a sync tool) shows shortly after, read off the main thread, and touches only the
// rows it changed.
#include "engine/store/Store.h"
#include "support/AppScene.h"
#include "support/StoreSamples.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {

class LibraryWatchTest : public AppTest {
public:
    std::filesystem::path folder() const { return data / "workspaces"; }
    // The data folder as the model names it (resolved).
    std::filesystem::path dataFolder() const { return model->workspaceFolder().parent_path(); }
    // Tells the model that its folder changed, as the system would.
    bool changed() { return system.folders.change(model->workspaceFolder()); }

    // Every change of the list's rows, in order ("reset", "insert 0", "remove 3", "change 1").
    void recordRows()
    {
        auto* list = model->workspaces();
        QObject::connect(list, &QAbstractItemModel::modelReset, [this] { rows.push_back("reset"); });
        QObject::connect(list, &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex&, int first, int) { rows.push_back("insert " + std::to_string(first)); });
        QObject::connect(list, &QAbstractItemModel::rowsRemoved,
            [this](const QModelIndex&, int first, int) { rows.push_back("remove " + std::to_string(first)); });
        QObject::connect(list, &QAbstractItemModel::dataChanged, [this](const QModelIndex& first, const QModelIndex&) {
            rows.push_back("change " + std::to_string(first.row()));
        });
    }

    std::vector<std::string> rows;
};

} // namespace

TEST_F(LibraryWatchTest, AChangeBehindTheProgramsBackShowsShortlyAfterAndTouchesOnlyItsRow)
{
    struct Case {
        const char* change;
        std::function<void(LibraryWatchTest&, const Workspace& middle)> act;
        std::vector<std::string> names; // the list afterwards
    };
    const std::vector<Case> cases {
        { "a file added",
            [](LibraryWatchTest& t, const Workspace&) {
                Workspace added(Uuid::random(), "Added", "star", "sky", {});
                added.updatedAt = *Timestamp::parseIso8601("2025-03-04T08:30:00Z");
                t.store().save(added);
            },
            { "Newest", "Added", "Middle", "Oldest" } },
        { "a file written again in place",
            [](LibraryWatchTest& t, const Workspace& middle) {
                Workspace edited = middle;
                edited.name = "Middle edited by hand";
                std::ofstream(t.store().url(middle.id()), std::ios::binary | std::ios::trunc) << Store::encode(edited);
            },
            { "Newest", "Middle edited by hand", "Oldest" } },
        { "a file replaced (renamed over)",
            [](LibraryWatchTest& t, const Workspace& middle) {
                Workspace synced = middle;
                synced.name = "Middle synced";
                const auto temporary = t.folder() / ".sync-tool-part";
                std::ofstream(temporary, std::ios::binary) << Store::encode(synced);
                std::filesystem::rename(temporary, t.store().url(middle.id()));
            },
            { "Newest", "Middle synced", "Oldest" } },
        { "a file removed",
            [](LibraryWatchTest& t, const Workspace& middle) {
                std::filesystem::remove(t.store().url(middle.id()));
                std::filesystem::remove(t.store().backupURL(middle.id()));
            },
            { "Newest", "Oldest" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        std::filesystem::remove_all(folder());
        const auto saved = [this](const char* name, const char* updated) {
            Workspace workspace(Uuid::random(), name, "star", "teal", {});
            workspace.updatedAt = *Timestamp::parseIso8601(updated);
            store().save(workspace);
            return workspace;
        };
        saved("Oldest", "2025-03-04T07:00:00Z");
        const Workspace middle = saved("Middle", "2025-03-04T08:00:00Z");
        saved("Newest", "2025-03-04T09:00:00Z");
        auto& model = startModel();
        ASSERT_EQ(names(), (std::vector<std::string> { "Newest", "Middle", "Oldest" }));
        const auto newest = listed("Newest");
        const auto oldest = listed("Oldest");
        rows.clear();
        recordRows();

        c.act(*this, middle);
        ASSERT_TRUE(changed());
        runFor(250ms);
        EXPECT_EQ(names().size(), 3u) << "read before the changes settled";
        runFor(100ms);
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(listed("Newest"), newest); // the other rows keep their records, and their cards
        EXPECT_EQ(listed("Oldest"), oldest);
        EXPECT_EQ(rows.size(), 1u) << ::testing::PrintToString(rows);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "reset"), 0);
        EXPECT_TRUE(model.storageIssues().isEmpty());
        model.workspaces()->disconnect();
        this->model.reset();
    }
}

// A workspace's file made a link to a file kept in another folder (a synced folder, a person's own
// copy): a change of that file there, written in place or replaced, changes no entry of the
// workspaces folder, yet shows on its card, as the folder it lies in is watched too. Once no file
// links there, that folder is no longer watched.
TEST_F(LibraryWatchTest, AFileLinkedFromAnotherFolderIsFollowedThere)
{
    // A folder of its own, and the data folder, which is watched already for the workspaces
    // folder coming and going.
    for (const char* there : { "synced", "" }) {
        SCOPED_TRACE(there);
        std::filesystem::remove_all(folder());
        Workspace work(Uuid::random(), "Work", "star", "teal", {});
        store().save(work);
        const auto elsewhere = *there ? data / there : data.path();
        std::filesystem::create_directories(elsewhere);
        const auto target = elsewhere / "work.json";
        std::filesystem::rename(store().url(work.id()), target);
        std::filesystem::create_symlink(target, store().url(work.id()));
        startModel();
        ASSERT_EQ(names(), std::vector<std::string> { "Work" });
        const auto watched = std::filesystem::weakly_canonical(elsewhere);
        EXPECT_TRUE(system.folders.watches(watched));

        const auto changedThere = [&](const char* name, bool replaced) {
            Workspace edited = work;
            edited.name = name;
            const auto written = replaced ? elsewhere / ".work.json.part" : target;
            std::ofstream(written, std::ios::binary | std::ios::trunc) << Store::encode(edited);
            if (replaced)
                std::filesystem::rename(written, target);
            EXPECT_TRUE(system.folders.change(watched));
            runFor(350ms);
        };
        changedThere("Work edited there", false);
        EXPECT_EQ(names(), std::vector<std::string> { "Work edited there" });
        changedThere("Work synced there", true);
        EXPECT_EQ(names(), std::vector<std::string> { "Work synced there" });

        std::filesystem::remove(store().url(work.id()));
        std::filesystem::remove(target);
        ASSERT_TRUE(changed());
        runFor(350ms);
        EXPECT_TRUE(names().empty());
        EXPECT_EQ(system.folders.watches(watched), watched == dataFolder());
        model.reset();
    }
}

// A workspace's file a link to a link kept in another folder, which points on to the file (a
// person's dotfiles linked into a synced folder): pointed at another file there, that link changes
// no entry of the workspaces folder nor of the file's folder, yet the card shows the file it
// points to now, as the folder of each link along the way is watched too.
TEST_F(LibraryWatchTest, ALinkAlongAChainOfLinksPointedElsewhereShowsOnTheCard)
{
    Workspace work(Uuid::random(), "Work", "star", "teal", {});
    const auto links = data / "links";
    const auto files = data / "files";
    std::filesystem::create_directories(links);
    std::filesystem::create_directories(files);
    std::filesystem::create_directories(folder());
    std::ofstream(files / "work.json", std::ios::binary) << Store::encode(work);
    Workspace other = work;
    other.name = "Work, another version";
    std::ofstream(files / "other.json", std::ios::binary) << Store::encode(other);
    std::filesystem::create_symlink(files / "work.json", links / "work.json");
    std::filesystem::create_symlink(std::filesystem::path("../links/work.json"), store().url(work.id()));
    startModel();
    ASSERT_EQ(names(), std::vector<std::string> { "Work" });
    EXPECT_TRUE(system.folders.watches(std::filesystem::weakly_canonical(files)));

    const auto link = links / "work.json";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(std::filesystem::path("../files/other.json"), link);
    EXPECT_TRUE(system.folders.change(std::filesystem::weakly_canonical(links)));
    runFor(350ms);
    EXPECT_EQ(names(), std::vector<std::string> { "Work, another version" });
}

// A workspace's file with a second name in another folder (a hard link a person made): a change
// written in place under that name changes the file, yet no entry of a folder the library can
// know to watch. While such a file is listed, the folder is read every 10 s, so its card follows.
TEST_F(LibraryWatchTest, AFileWithASecondNameElsewhereIsReadAgainFromTimeToTime)
{
    Workspace work(Uuid::random(), "Work", "star", "teal", {});
    store().save(work);
    const auto elsewhere = data / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_hard_link(store().url(work.id()), elsewhere / "work.json");
    startModel();
    ASSERT_EQ(names(), std::vector<std::string> { "Work" });

    Workspace edited = work;
    edited.name = "Work edited under its other name";
    std::ofstream(elsewhere / "work.json", std::ios::binary | std::ios::trunc) << Store::encode(edited);
    runFor(11s);
    EXPECT_EQ(names(), std::vector<std::string> { "Work edited under its other name" });
}

// A workspace's file a link to a file whose folder goes for a while (a synced folder taken away):
// the card goes with it, and comes back with it, as the nearest folder above where the link points
// is watched meanwhile.
TEST_F(LibraryWatchTest, AFileLinkedIntoAFolderThatGoesComesBackWithIt)
{
    Workspace work(Uuid::random(), "Work", "star", "teal", {});
    store().save(work);
    const auto above = data / "synced";
    const auto there = above / "deep";
    std::filesystem::create_directories(there);
    std::filesystem::rename(store().url(work.id()), there / "work.json");
    std::filesystem::create_symlink(there / "work.json", store().url(work.id()));
    startModel();
    ASSERT_EQ(names(), std::vector<std::string> { "Work" });

    std::filesystem::rename(there, above / "deep.away");
    EXPECT_TRUE(system.folders.change(there));
    runFor(350ms);
    EXPECT_TRUE(names().empty());

    std::filesystem::rename(above / "deep.away", there);
    EXPECT_TRUE(system.folders.change(above));
    runFor(350ms);
    EXPECT_EQ(names(), std::vector<std::string> { "Work" });
    EXPECT_TRUE(system.folders.watches(there));
}

// A workspace's file opened in Emacs and changed there: the editor puts its lock beside the file,
// ".#" and the file's name, a link to no file. It is no workspace file: the library lists the
// workspace as before and tells of no file it could not read, while the file is edited and once
// the edit is saved.
TEST_F(LibraryWatchTest, AnEditorsLockBesideAFileIsNoWorkspaceFile)
{
    const Workspace work = saveWorkspace("Work");
    startModel();
    const auto file = store().url(work.id());
    const auto lock = folder() / (".#" + file.filename().string());
    std::filesystem::create_symlink("person@computer.4242:1734400000", lock);
    ASSERT_TRUE(changed());
    runFor(350ms);
    EXPECT_EQ(names(), std::vector<std::string> { "Work" });
    EXPECT_TRUE(model->storageIssues().isEmpty()) << model->storageIssues().join('\n').toStdString();

    Workspace edited = work;
    edited.name = "Work edited";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << Store::encode(edited);
    std::filesystem::remove(lock);
    ASSERT_TRUE(changed());
    runFor(350ms);
    EXPECT_EQ(names(), std::vector<std::string> { "Work edited" });
    EXPECT_TRUE(model->storageIssues().isEmpty()) << model->storageIssues().join('\n').toStdString();
}

// A sync tool writing a hundred files, one every 10 ms: one read of the folder once they have
// settled. Changes that never stop are read every two seconds all the same.
TEST_F(LibraryWatchTest, ABurstOfChangesIsReadOnceItSettles)
{
    startModel();
    std::vector<MonotonicTime> inserted;
    QObject::connect(
        model->workspaces(), &QAbstractItemModel::rowsInserted, [&] { inserted.push_back(clock.monotonicNow()); });
    QObject::connect(
        model->workspaces(), &QAbstractItemModel::modelReset, [&] { inserted.push_back(clock.monotonicNow()); });
    for (int i = 0; i < 100; ++i) {
        saveWorkspace("Synced " + std::to_string(i));
        if (i == 0)
            system.folders.change(dataFolder()); // the folder itself was made
        changed();
        runFor(10ms);
    }
    runFor(1s);
    EXPECT_EQ(model->workspaces()->count(), 100);
    ASSERT_FALSE(inserted.empty());
    EXPECT_EQ(inserted.front(), inserted.back()) << "the list changed at more than one moment";

    inserted.clear();
    const auto start = clock.monotonicNow();
    for (int i = 0; i < 50; ++i) {
        saveWorkspace("Endless " + std::to_string(i));
        changed();
        runFor(100ms);
    }
    ASSERT_FALSE(inserted.empty());
    EXPECT_LE(inserted.front() - start, 2100ms);
    runFor(1s);
    EXPECT_EQ(model->workspaces()->count(), 150);
}

// The session history's folder is followed beside the workspaces: a burst of changes in it
// (another program, a sync tool) lists the sessions again once it settles, the folder removed
// empties the list, and the workspaces' rows are left alone.
TEST_F(LibraryWatchTest, TheSessionHistoryIsFollowedBesideTheWorkspaces)
{
    saveWorkspace("Work");
    startModel();
    const auto sessions = dataFolder() / "sessions";
    recordRows();
    std::vector<MonotonicTime> listed;
    QObject::connect(
        model->sessions(), &QAbstractItemModel::modelReset, [&] { listed.push_back(clock.monotonicNow()); });
    WorkspaceSnapshot session;
    ASSERT_TRUE(history().save(session));
    ASSERT_TRUE(system.folders.change(dataFolder())); // the folder was made
    runFor(1s);
    EXPECT_EQ(model->sessions()->count(), 1);

    listed.clear();
    for (int i = 0; i < 5; ++i) {
        session.applications.push_back(ApplicationSnapshot("b" + std::to_string(i), "A", std::nullopt, {}, {}));
        ASSERT_TRUE(history().save(session));
        ASSERT_TRUE(system.folders.change(sessions));
        runFor(10ms);
    }
    runFor(1s);
    EXPECT_EQ(listed.size(), 1u);
    EXPECT_EQ(model->sessions()->count(), 1 + static_cast<int>(SessionHistory::keptArchives));

    std::filesystem::remove_all(sessions);
    ASSERT_TRUE(system.folders.change(sessions));
    ASSERT_TRUE(system.folders.change(dataFolder()));
    runFor(1s);
    EXPECT_EQ(model->sessions()->count(), 0);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(model->workspaces()->count(), 1);
}

// Until the workspaces folder exists its parent is watched; the folder appearing, going and
// coming back is followed.
// The workspaces folder a link to a folder elsewhere (a synced folder), which goes and comes back
// behind the program's back: the library empties while it is gone, and lists what it holds once it
// is back, though the link itself never changed (the folder above where it points is watched
// meanwhile).
TEST_F(LibraryWatchTest, AWorkspacesFolderLinkedElsewhereIsFollowedAsItsFolderComesAndGoes)
{
    const auto elsewhere = data / "synced";
    const auto target = elsewhere / "Kavelo";
    std::filesystem::create_directories(target);
    std::filesystem::create_symlink(target, folder());
    saveWorkspace("Synced");
    startModel();
    ASSERT_EQ(names(), std::vector<std::string> { "Synced" });

    std::filesystem::rename(target, elsewhere / "Kavelo.old");
    ASSERT_TRUE(changed());
    runFor(1s);
    EXPECT_TRUE(names().empty());

    std::filesystem::rename(elsewhere / "Kavelo.old", target);
    EXPECT_TRUE(system.folders.change(elsewhere));
    runFor(1s);
    EXPECT_EQ(names(), std::vector<std::string> { "Synced" });
    EXPECT_TRUE(system.folders.watches(model->workspaceFolder()));
}

// The folder a linked workspaces folder points to, moved away and back, or removed and made again
// at once (which gives it its inode again on many file systems): the system ends its watch, and
// nothing in the data folder tells of it, so it is watched again as it is told of, and its later
// changes show.
TEST_F(LibraryWatchTest, AFolderALinkPointsToMadeAgainAtOnceIsWatchedAgain)
{
    const auto target = data / "synced" / "Kavelo";
    std::filesystem::create_directories(target);
    std::filesystem::create_symlink(target, folder());
    saveWorkspace("Synced");
    startModel();
    ASSERT_EQ(names(), std::vector<std::string> { "Synced" });

    std::filesystem::rename(target, data / "synced" / "Kavelo.moving");
    std::filesystem::rename(data / "synced" / "Kavelo.moving", target);
    ASSERT_TRUE(system.folders.end(model->workspaceFolder()));
    runFor(1s);
    EXPECT_TRUE(system.folders.watches(model->workspaceFolder()));
    saveWorkspace("Added later");
    EXPECT_TRUE(changed());
    runFor(1s);
    EXPECT_EQ(names(), (std::vector<std::string> { "Added later", "Synced" }));
}

TEST_F(LibraryWatchTest, TheFolderIsFollowedAsItComesAndGoes)
{
    startModel();
    EXPECT_EQ(system.folders.watched(), std::vector<std::filesystem::path> { dataFolder() });
    EXPECT_FALSE(changed());

    saveWorkspace("Made elsewhere");
    ASSERT_TRUE(system.folders.change(dataFolder()));
    EXPECT_TRUE(system.folders.watches(model->workspaceFolder()));
    runFor(1s);
    EXPECT_EQ(names(), std::vector<std::string> { "Made elsewhere" });

    std::filesystem::remove_all(folder());
    changed();
    system.folders.change(dataFolder());
    runFor(1s);
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(system.folders.watched(), std::vector<std::filesystem::path> { dataFolder() });

    saveWorkspace("Back again");
    system.folders.change(dataFolder());
    runFor(1s);
    EXPECT_EQ(names(), std::vector<std::string> { "Back again" });
    EXPECT_TRUE(system.folders.watches(model->workspaceFolder()));

    // Anything else in the data folder is no reason to read the library.
    std::filesystem::create_directories(data / "sessions");
    std::filesystem::remove(store().url(listed("Back again").get().id())); // not told
    system.folders.change(dataFolder());
    runFor(1s);
    EXPECT_EQ(names(), std::vector<std::string> { "Back again" });
    // The folder made again at once: followed anew.
    std::filesystem::remove_all(folder());
    saveWorkspace("Made anew");
    changed();
    system.folders.change(dataFolder());
    runFor(1s);
    EXPECT_EQ(names(), std::vector<std::string> { "Made anew" });
    EXPECT_TRUE(system.folders.watches(model->workspaceFolder()));

    // A folder made by the program's own save is watched from then on.
    std::filesystem::remove_all(folder());
    changed();
    runFor(1s);
    EXPECT_TRUE(names().empty());
    EXPECT_FALSE(system.folders.watches(model->workspaceFolder()));
    TemporaryFolder outside;
    const auto file = outside.path() / "Source.json";
    std::ofstream(file, std::ios::binary) << Store::encode(Workspace(Uuid::random(), "Source", "star", "teal", {}));
    hooks.openAnswers.push_back(file);
    model->importWorkspace();
    finishWrites();
    EXPECT_TRUE(system.folders.watches(model->workspaceFolder()));
}

// The data folder removed whole (the workspaces folder with it), then made again by another
// program (a sync tool, a backup put back): the folder above it is watched meanwhile, so what comes
// back is listed, whether the workspaces folder comes with the data folder or after it.
TEST_F(LibraryWatchTest, TheDataFolderMadeAgainByAnotherProgramIsFollowed)
{
    saveWorkspace("Work");
    startModel();
    const auto above = dataFolder().parent_path();
    EXPECT_FALSE(system.folders.watches(above));

    std::filesystem::remove_all(dataFolder());
    changed();
    system.folders.change(dataFolder());
    runFor(1s);
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(system.folders.watches(above));

    saveWorkspace("Synced back"); // the data folder and the workspaces folder, at once
    ASSERT_TRUE(system.folders.change(above));
    runFor(1s);
    EXPECT_EQ(names(), std::vector<std::string> { "Synced back" });
    EXPECT_TRUE(system.folders.watches(model->workspaceFolder()));
    EXPECT_FALSE(system.folders.watches(above));

    std::filesystem::remove_all(dataFolder());
    changed();
    system.folders.change(dataFolder());
    runFor(1s);
    std::filesystem::create_directories(dataFolder()); // the data folder first
    ASSERT_TRUE(system.folders.change(above));
    runFor(1s);
    EXPECT_TRUE(names().empty());
    EXPECT_TRUE(system.folders.watches(dataFolder()));
    saveWorkspace("Later"); // then the workspaces folder
    ASSERT_TRUE(system.folders.change(dataFolder()));
    runFor(1s);
    EXPECT_EQ(names(), std::vector<std::string> { "Later" });
    EXPECT_TRUE(model->storageIssues().isEmpty());
}

// The program's own writes reach the watcher too: the read they cause changes no row.
TEST_F(LibraryWatchTest, TheProgramsOwnChangesChangeNoRowWhenReadBack)
{
    saveWorkspace("Work");
    saveWorkspace("Play");
    auto& model = startModel();
    model.rename(listed("Work"), "Job");
    model.duplicate(listed("Play"));
    model.setCleanSlate(listed("Play"), "quit");
    finishWrites();
    const auto before = model.workspaces()->items();
    recordRows();
    changed();
    runFor(1s);
    EXPECT_EQ(model.workspaces()->items(), before);
    EXPECT_TRUE(rows.empty()) << ::testing::PrintToString(rows);
}

// Another program's edit of what a card does not show (a window's title, a tab's address) changes
// the workspace's row all the same: what reads the whole record by the row (the detail sheet, a
// restore, an export, a duplicate) reads the file anew, whether the row came from the folder or
// from the program's own write of the workspace just before.
TEST_F(LibraryWatchTest, AnEditOfWhatTheCardDoesNotShowReachesWhatReadsTheWholeWorkspace)
{
    for (const bool ownWriteFirst : { false, true }) {
        SCOPED_TRACE(ownWriteFirst ? "after the program's own rename" : "as listed from the folder");
        std::filesystem::remove_all(folder());
        saveWorkspace("Other");
        const Workspace work = saveWorkspace("Work", richSnapshot());
        auto& model = startModel();
        if (ownWriteFirst) {
            model.rename(listed("Work"), "Job");
            finishWrites();
            // The program's own write read back.
            changed();
            runFor(1s);
        }
        const std::string name = ownWriteFirst ? "Job" : "Work";
        ASSERT_EQ(model.wholeWorkspace(listed(name)).get().snapshot.applications[0].windows[0].title, "Notes");
        const auto before = listed(name);
        const auto other = listed("Other");
        rows.clear();
        recordRows();

        Workspace edited = store().load(work.id());
        edited.snapshot.applications[0].windows[0].title = "Notes, edited elsewhere";
        edited.snapshot.applications[0].windows[0].tabs->at(1).documentURL = url("file:///Users/p/c.txt");
        std::ofstream(store().url(work.id()), std::ios::binary | std::ios::trunc) << Store::encode(edited);
        // Before the folder is read again too: the file counts, not the record last saved here.
        EXPECT_EQ(model.wholeWorkspace(listed(name)).get().snapshot.applications[0].windows[0].title,
            "Notes, edited elsewhere");
        ASSERT_TRUE(changed());
        runFor(350ms);

        EXPECT_NE(listed(name), before) << "the row still stands for the bytes read before";
        EXPECT_EQ(listed("Other"), other);
        ASSERT_EQ(rows.size(), 1u) << ::testing::PrintToString(rows);
        EXPECT_EQ(rows[0].rfind("change ", 0), 0u) << rows[0];
        const auto read = model.wholeWorkspace(listed(name));
        ASSERT_TRUE(read.valid());
        const auto& window = read.get().snapshot.applications[0].windows[0];
        EXPECT_EQ(window.title, "Notes, edited elsewhere");
        EXPECT_EQ(window.tabs->at(1).documentURL, url("file:///Users/p/c.txt"));
        model.workspaces()->disconnect();
        this->model.reset();
    }
}
