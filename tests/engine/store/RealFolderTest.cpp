// The store over the computer's own file system, with entries under workspace names that are not
// workspace files: a pipe, a link to an endless device, a folder, an outsized file, a name that is
// not UTF-8. Each must be reported and left alone, promptly and without running out of memory.
#include "engine/store/WorkspaceStore.h"

#include "engine/store/Store.h"
#include "support/StoreSamples.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace kavelo;
using namespace kavelo::testing;
using Kind = WorkspaceLoadIssue::Kind;

namespace {

const Uuid workspaceID = uuid("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90");
const std::string primaryName = "5b0c2e7a-8d1f-4c3b-9a6e-2f4d8b1c7e90.json";
const std::string backupName = primaryName + ".bak";

// A fresh folder under the system's temporary folder, removed with everything in it afterwards.
class RealFolderTest : public ::testing::Test {
protected:
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::optional<std::string> read(const std::string& name) const
    {
        std::ifstream in(folder / name, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    std::filesystem::file_type typeOf(const std::string& name) const
    {
        return std::filesystem::symlink_status(folder / name).type();
    }

    WorkspaceStore makeStore() const { return WorkspaceStore(folder); }

    TemporaryFolder temporary;
    std::filesystem::path folder = temporary.path();
};

const std::string goodBackup = Store::encode(workspace("Writing", "2025-03-04T08:15:30Z"));

} // namespace

// A pipe or a folder under the workspace's own name, with a good backup: every operation answers
// at once, the scan reports it unreadable, and neither it nor the backup is touched, replaced or
// removed, by a scan, a save, an update or a deletion.
TEST_F(RealFolderTest, APipeOrAFolderUnderAWorkspaceNameIsUnreadableAndLeftAlone)
{
    for (const auto type : { std::filesystem::file_type::fifo, std::filesystem::file_type::directory }) {
        SCOPED_TRACE(type == std::filesystem::file_type::fifo ? "pipe" : "folder");
        std::filesystem::remove_all(folder / primaryName);
        if (type == std::filesystem::file_type::fifo)
            ASSERT_EQ(::mkfifo((folder / primaryName).c_str(), 0600), 0);
        else
            std::filesystem::create_directory(folder / primaryName);
        write(backupName, goodBackup);
        const WorkspaceStore workspaces = makeStore();

        const WorkspaceScanResult result = workspaces.scan();
        EXPECT_TRUE(result.workspaces.empty());
        EXPECT_EQ(result.issues,
            (std::vector<WorkspaceLoadIssue> {
                { Kind::unreadable, primaryName, "Could not read " + primaryName + " or its backup." } }));

        EXPECT_TRUE(FileSystem::isNotAFile(errorOf([&] { (void)workspaces.load(workspaceID); })));
        EXPECT_FALSE(workspaces.updateLastRestored(workspaceID, at("2025-03-05T07:58:03Z")));
        EXPECT_TRUE(
            FileSystem::isNotAFile(errorOf([&] { workspaces.save(workspace("New", "2025-03-05T08:00:00Z")); })));
        EXPECT_TRUE(FileSystem::isNotAFile(errorOf([&] { workspaces.deleteWorkspace(workspaceID); })));

        EXPECT_EQ(typeOf(primaryName), type);
        EXPECT_EQ(read(backupName), goodBackup);
        // Nothing else was left behind: no temporary file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
    }
}

// On the real disk: a scan removes a save's temporary file once it is old, keeps a new one, and
// never touches a pipe or a link under such a name.
TEST_F(RealFolderTest, AScanRemovesOldTemporaryFilesOnly)
{
    const std::string suffix = ".0D6A4F38-3B1E-4C2A-9E5D-7F8A1B2C3D4E.tmp";
    const auto makeOld = [&](const std::string& name) {
        const timespec times[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
    };
    write(".old.json" + suffix, "left behind");
    makeOld(".old.json" + suffix);
    write(".new.json" + suffix, "being written");
    ASSERT_EQ(::mkfifo((folder / (".pipe.json" + suffix)).c_str(), 0600), 0);
    makeOld(".pipe.json" + suffix);
    write("target", "kept");
    makeOld("target");
    std::filesystem::create_symlink(folder / "target", folder / (".link.json" + suffix));
    makeOld(".link.json" + suffix);

    EXPECT_TRUE(makeStore().scan().workspaces.empty());
    EXPECT_FALSE(read(".old.json" + suffix));
    EXPECT_EQ(read(".new.json" + suffix), "being written");
    EXPECT_EQ(typeOf(".pipe.json" + suffix), std::filesystem::file_type::fifo);
    EXPECT_EQ(typeOf(".link.json" + suffix), std::filesystem::file_type::symlink);
    EXPECT_EQ(read("target"), "kept");
}

// A link to an endless device, a file above the size limit and a file whose name is not UTF-8:
// each is one unreadable entry with a clear text, and the scan goes on with the rest.
TEST_F(RealFolderTest, EndlessAndOutsizedFilesAreUnreadableEntries)
{
    std::filesystem::create_symlink("/dev/zero", folder / "zero.json");
    {
        const int fd = ::open((folder / "big.json").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(FileSystem::maxFileSize + 1)), 0); // sparse
        ::close(fd);
    }
    write("bad\xFF\xFEname.json", "{");
    write(primaryName, goodBackup);
    const WorkspaceStore workspaces = makeStore();

    const WorkspaceScanResult result = workspaces.scan();
    ASSERT_EQ(result.workspaces.size(), 1u);
    EXPECT_EQ(result.workspaces[0].name, "Writing");
    EXPECT_EQ(result.issues,
        (std::vector<WorkspaceLoadIssue> {
            { Kind::unreadable, "bad\uFFFD\uFFFDname.json", "Could not read bad\uFFFD\uFFFDname.json or its backup." },
            { Kind::unreadable, "big.json", "Could not read \u201Cbig.json\u201D: the file is larger than 64 MB." },
            { Kind::unreadable, "zero.json", "Could not read zero.json or its backup." } }));

    // The link is still there, and reading through it fails at once with a clear text.
    EXPECT_EQ(typeOf("zero.json"), std::filesystem::file_type::symlink);
    EXPECT_EQ(errorOf([&] { (void)FileSystem::real().readAll(folder / "zero.json"); }).description(),
        "Could not read \u201Czero.json\u201D: it is not a regular file.");
    // A file system error names the file with replacement characters too.
    EXPECT_EQ(errorOf([&] { (void)FileSystem::real().readAll(folder / "gone\xC3.json"); }).description(),
        "Could not read \u201Cgone\uFFFD.json\u201D: No such file or directory");
}

// A save over a file that holds no workspace keeps the good backup, on the real disk too.
TEST_F(RealFolderTest, ASaveNeverGivesUpAGoodBackupForBytesThatDoNotDecode)
{
    write(primaryName, "{ damaged");
    write(backupName, goodBackup);
    const WorkspaceStore workspaces = makeStore();
    workspaces.save(workspace("Renamed", "2025-03-05T08:00:00Z"));
    EXPECT_EQ(read(primaryName), Store::encode(workspace("Renamed", "2025-03-05T08:00:00Z")));
    EXPECT_EQ(read(backupName), goodBackup);
}

// A file written again in place with the same size right after a scan read it may keep its
// modification time (the file system's clock ticks in steps): a file changed within the last
// second is never taken from the previous scan, so the change is seen.
TEST_F(RealFolderTest, AFileChangedJustNowIsReadAgainWhateverItsTime)
{
    write(primaryName, Store::encode(workspace("Alpha", "2025-03-04T08:15:30Z")));
    const WorkspaceStore store(folder);
    const WorkspaceLibraryScan first = store.scan(nullptr);
    ASSERT_EQ(first.workspaces.size(), 1u);
    write(primaryName, Store::encode(workspace("Alphb", "2025-03-04T08:15:30Z")));
    const WorkspaceLibraryScan second = store.scan(first.files.get());
    ASSERT_EQ(second.workspaces.size(), 1u);
    EXPECT_EQ(second.workspaces[0]->name, "Alphb");
    EXPECT_EQ(second.filesRead, 1u);

    // A file that has not changed for a while is taken as it was.
    const auto settled = std::filesystem::last_write_time(folder / primaryName) - std::chrono::seconds(10);
    std::filesystem::last_write_time(folder / primaryName, settled);
    const WorkspaceLibraryScan third = store.scan(second.files.get());
    EXPECT_EQ(third.filesRead, 1u); // its time changed
    EXPECT_EQ(store.scan(third.files.get()).filesRead, 0u);
}
