// "Delete Everything" on real files, on the write queue's side: what goes, what is left and what
// the person is told.
#include "app/library/LibraryWipe.h"
#include "support/FakeFileSystem.h"
#include "support/SteeredFileSystem.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

using namespace kavelo;
using namespace kavelo::app;
using namespace kavelo::testing;

namespace {

std::vector<std::string> entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Every entry of the workspaces folder goes (workspaces, backups, other files, a folder, a link
// without what it points to), then the folder. What cannot be removed stays, with the folder, and
// each failure is said; nothing outside the folder is touched.
TEST(LibraryWipeTest, EverythingInTheFolderGoesButWhatCannotWhichIsSaid)
{
    TemporaryFolder data;
    TemporaryFolder person;
    SteeredFileSystem files;
    const WorkspaceStore store(data.path() / "workspaces", files);
    std::vector<Uuid> ids;
    for (const char* name : { "Work", "Play", "Read" }) {
        const Workspace workspace(Uuid::random(), name, "star", "teal", {});
        store.save(workspace);
        ids.push_back(workspace.id());
    }
    std::filesystem::copy_file(store.url(ids[0]), store.backupURL(ids[0]));
    std::ofstream(store.directory() / "notes.txt") << "notes";
    std::filesystem::create_directory(store.directory() / "folder");
    std::ofstream(store.directory() / "folder" / "inside") << "inside";
    std::ofstream(person.path() / "precious.txt") << "mine";
    std::filesystem::create_symlink(person.path(), store.directory() / "linked");

    const std::string play = store.url(ids[1]).filename().string();
    const std::string read = store.url(ids[2]).filename().string();
    files.removeErrors = { { play, EPERM }, { read, EIO } };
    auto outcome = LibraryWipe::run(store, data.path(), ids);
    ASSERT_EQ(outcome.left.size(), 2u);
    std::sort(outcome.left.begin(), outcome.left.end());
    std::vector<std::string> stuck { play, read };
    std::sort(stuck.begin(), stuck.end());
    for (std::size_t i = 0; i < stuck.size(); ++i)
        EXPECT_EQ(outcome.left[i].rfind("Could not remove \u201C" + stuck[i] + "\u201D: ", 0), 0u) << outcome.left[i];
    EXPECT_EQ(entries(store.directory()), stuck);
    EXPECT_TRUE(std::filesystem::exists(person.path() / "precious.txt"));
    const QString toast = LibraryWipe::toast(outcome);
    EXPECT_TRUE(toast.startsWith("Couldn't delete all workspace data: Could not remove \u201C")) << toast.toStdString();
    EXPECT_TRUE(toast.endsWith(" (and 1 more item)")) << toast.toStdString();

    files.removeErrors.clear();
    outcome = LibraryWipe::run(store, data.path(), ids);
    EXPECT_TRUE(outcome.left.empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(store.directory())));
    EXPECT_EQ(LibraryWipe::toast(outcome), "Deleted all workspace data");
    EXPECT_EQ(entries(person.path()), std::vector<std::string> { "precious.txt" });
    EXPECT_EQ(entries(data.path()), std::vector<std::string> {});

    // Nothing there any more is no failure either.
    EXPECT_TRUE(LibraryWipe::run(store, data.path(), ids).left.empty());
}

// The folder is looked at and removed through the store's file system, like its entries: an
// entry that cannot go keeps the folder, and the folder goes once it is empty.
TEST(LibraryWipeTest, TheFolderIsReachedThroughTheStoresFileSystem)
{
    const std::filesystem::path data = "/data";
    FakeFileSystem files;
    const WorkspaceStore store(data / "workspaces", files);
    const Workspace work(Uuid::random(), "Work", "star", "teal", {});
    store.save(work);
    files.put(store.directory() / "notes.txt", "notes");
    files.failWhen(
        FakeFileSystem::Op::removeRecursively, [](const std::string& name) { return name == "notes.txt"; }, EPERM, 1);

    const auto stuck = LibraryWipe::run(store, data, { work.id() });
    ASSERT_EQ(stuck.left.size(), 1u);
    EXPECT_EQ(files.fileNames(store.directory()), std::vector<std::string> { "notes.txt" });
    EXPECT_TRUE(files.hasDirectory(store.directory()));

    EXPECT_TRUE(LibraryWipe::run(store, data, { work.id() }).left.empty());
    EXPECT_FALSE(files.hasDirectory(store.directory()));
    EXPECT_TRUE(files.hasDirectory(data));
}

// The toast names the first failure and counts the others.
TEST(LibraryWipeTest, TheToastSaysTheFirstFailureAndHowManyMore)
{
    EXPECT_EQ(LibraryWipe::toast({ { "Could not remove \u201Ca\u201D: Permission denied" } }),
        "Couldn't delete all workspace data: Could not remove \u201Ca\u201D: Permission denied");
    EXPECT_EQ(LibraryWipe::toast({ { "first", "second", "third" } }),
        "Couldn't delete all workspace data: first (and 2 more items)");
}

// A link at the workspaces folder's place: every workspace asked for goes from the folder it
// points to, with its backup and a copy under another name, then the link itself; another
// workspace, another file and a lone backup there stay. What cannot be removed is said, and the
// link stays until it has gone.
TEST(LibraryWipeTest, ALinkAtTheFoldersPlaceLosesTheWorkspacesInItsFolderAndNothingElse)
{
    TemporaryFolder data;
    TemporaryFolder person;
    SteeredFileSystem files;
    const std::filesystem::path target = person.path() / "synced";
    std::filesystem::create_directory(target);
    std::filesystem::create_symlink(target, data.path() / "workspaces");
    const WorkspaceStore store(data.path() / "workspaces", files);
    std::vector<Uuid> ids;
    for (const char* name : { "Work", "Play", "Read" }) {
        const Workspace workspace(Uuid::random(), name, "star", "teal", {});
        store.save(workspace);
        ids.push_back(workspace.id());
    }
    std::filesystem::copy_file(store.url(ids[0]), store.backupURL(ids[0]));
    std::filesystem::copy_file(store.url(ids[1]), target / "play-copy.json");
    const Workspace other(Uuid::random(), "Theirs", "star", "teal", {});
    store.save(other);
    std::ofstream(target / "notes.txt") << "notes";
    const Uuid lone = Uuid::random();
    std::filesystem::copy_file(store.url(other.id()), target / (lone.toLowerString() + ".json.bak"));
    const std::vector<std::string> kept = [&] {
        std::vector<std::string> names { store.url(other.id()).filename().string(), "notes.txt",
            lone.toLowerString() + ".json.bak" };
        std::sort(names.begin(), names.end());
        return names;
    }();

    const std::string read = store.url(ids[2]).filename().string();
    files.removeErrors = { { read, EIO } };
    ids.push_back(lone);
    auto outcome = LibraryWipe::run(store, data.path(), ids);
    ASSERT_EQ(outcome.left.size(), 1u);
    EXPECT_EQ(outcome.left[0].rfind("Could not remove \u201C" + read + "\u201D: ", 0), 0u) << outcome.left[0];
    std::vector<std::string> stuck = kept;
    stuck.push_back(read);
    std::sort(stuck.begin(), stuck.end());
    EXPECT_EQ(entries(target), stuck);
    EXPECT_TRUE(std::filesystem::is_symlink(data.path() / "workspaces")) << "what is left stays reachable";

    files.removeErrors.clear();
    outcome = LibraryWipe::run(store, data.path(), ids);
    EXPECT_TRUE(outcome.left.empty()) << outcome.left.front();
    EXPECT_EQ(entries(target), kept);
    EXPECT_EQ(entries(data.path()), std::vector<std::string> {});
    EXPECT_EQ(LibraryWipe::toast(outcome), "Deleted all workspace data");
}

// The program's own folder is known as its own however the data folder is spelt: with a separator
// at its end, everything in it goes and so does the folder.
TEST(LibraryWipeTest, TheOwnFolderIsKnownWithASeparatorAtTheDataFoldersEnd)
{
    TemporaryFolder data;
    const std::filesystem::path spelt = data.path() / "";
    const WorkspaceStore store(spelt / "workspaces");
    const Workspace work(Uuid::random(), "Work", "star", "teal", {});
    store.save(work);
    std::ofstream(store.directory() / "notes.txt") << "notes";

    EXPECT_TRUE(LibraryWipe::run(store, spelt, { work.id() }).left.empty());
    EXPECT_EQ(entries(data.path()), std::vector<std::string> {});
}
