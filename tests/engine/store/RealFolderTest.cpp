// The store over the computer's own file system, with entries under workspace names that are not
// workspace files: a pipe, a link to an endless device, a folder, an outsized file, a name that is
// not UTF-8. Each must be reported and left alone, promptly and without running out of memory.
#include "engine/store/WorkspaceStore.h"

#include "engine/store/Store.h"
#include "support/SteeredFileSystem.h"
#include "support/StoreSamples.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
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

// A backup stands for its file only where no file is there: beside its file, the file's version
// is listed; with nothing there, the backup's, and the file is written again from it; a link under
// the file's name is followed, to a file (its version) or to nothing (the backup's, the link left
// as it is), however the folder's listing tells the entry's kind.
TEST_F(RealFolderTest, ABackupStandsForItsFileOnlyWhereNoFileIsThere)
{
    const std::string fileVersion = Store::encode(workspace("The file", "2025-03-04T09:00:00Z", workspaceID));
    const std::string backupVersion = Store::encode(workspace("The backup", "2025-03-04T08:00:00Z", workspaceID));
    struct Case {
        const char* what;
        std::function<void()> put; // what is under the file's name
        const char* listed;
        const char* issue; // the message, if any
        std::filesystem::file_type after; // under the file's name after the scan
    };
    const Case cases[] = {
        { "the file", [&] { write(primaryName, fileVersion); }, "The file", nullptr,
            std::filesystem::file_type::regular },
        { "nothing", [] {}, "The backup", "Recovered The backup from its previous valid backup.",
            std::filesystem::file_type::regular },
        { "a link to a file",
            [&] {
                write("elsewhere", fileVersion);
                std::filesystem::create_symlink("elsewhere", folder / primaryName);
            },
            "The file", nullptr, std::filesystem::file_type::symlink },
        { "a link to nothing", [&] { std::filesystem::create_symlink("nowhere", folder / primaryName); }, "The backup",
            "Read The backup from its previous valid backup, but could not repair its file.",
            std::filesystem::file_type::symlink },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        c.put();
        write(backupName, backupVersion);

        const WorkspaceScanResult result = makeStore().scan();
        ASSERT_EQ(result.workspaces.size(), 1u);
        EXPECT_EQ(result.workspaces[0].name, c.listed);
        std::vector<WorkspaceLoadIssue> issues;
        if (c.issue)
            issues.push_back({ Kind::recoveredBackup, primaryName, c.issue });
        EXPECT_EQ(result.issues, issues);
        EXPECT_EQ(typeOf(primaryName), c.after);
        EXPECT_EQ(read(backupName), backupVersion);
    }
}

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
        // Said as what it is: no workspace file, its backup not even read.
        const std::string why
            = type == std::filesystem::file_type::fifo ? "it is not a regular file." : "Is a directory";
        EXPECT_EQ(result.issues,
            (std::vector<WorkspaceLoadIssue> {
                { Kind::unreadable, primaryName, "Could not read \u201C" + primaryName + "\u201D: " + why } }));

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
        (std::vector<WorkspaceLoadIssue> { { Kind::unreadable, "bad\uFFFD\uFFFDname.json",
                                               "Could not read bad\uFFFD\uFFFDname.json or its backup. The workspace "
                                               "file is not valid: it is not JSON "
                                               "(expected a key at byte 1)." },
            { Kind::unreadable, "big.json", "Could not read \u201Cbig.json\u201D: the file is larger than 64 MB." },
            { Kind::unreadable, "zero.json", "Could not read \u201Czero.json\u201D: it is not a regular file." } }));

    // The link is still there, and reading through it fails at once with a clear text.
    EXPECT_EQ(typeOf("zero.json"), std::filesystem::file_type::symlink);
    EXPECT_EQ(errorOf([&] { (void)FileSystem::real().readAll(folder / "zero.json"); }).description(),
        "Could not read \u201Czero.json\u201D: it is not a regular file.");
    // A file system error names the file with replacement characters too.
    EXPECT_EQ(errorOf([&] { (void)FileSystem::real().readAll(folder / "gone\xC3.json"); }).description(),
        "Could not read \u201Cgone\uFFFD.json\u201D: No such file or directory");
}

// A save over a file that holds no workspace (and has not changed for a while) keeps the good
// backup, on the real disk too, and the bytes it replaced beside the file.
TEST_F(RealFolderTest, ASaveNeverGivesUpAGoodBackupForBytesThatDoNotDecode)
{
    write(primaryName, "{ damaged");
    write(backupName, goodBackup);
    SteeredFileSystem later;
    later.later = FileIdentity::settleTime;
    const WorkspaceStore workspaces(folder, later);
    workspaces.save(workspace("Renamed", "2025-03-05T08:00:00Z"));
    EXPECT_EQ(read(primaryName), Store::encode(workspace("Renamed", "2025-03-05T08:00:00Z")));
    EXPECT_EQ(read(backupName), goodBackup);
    EXPECT_EQ(read(primaryName + ".damaged"), "{ damaged");
    EXPECT_EQ(workspaces.scan().issues, std::vector<WorkspaceLoadIssue> {});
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

    // A file that has not changed for a while is taken as it was (seen two seconds from now).
    SteeredFileSystem later;
    later.later = std::chrono::seconds(2);
    const WorkspaceStore laterStore(folder, later);
    const WorkspaceLibraryScan third = laterStore.scan(second.files.get());
    EXPECT_EQ(third.filesRead, 1u); // it was recent then
    EXPECT_EQ(laterStore.scan(third.files.get()).filesRead, 0u);
}

// An outside edit that keeps the file, its size and its modification time (a tool that puts the
// old time back) still changes the file's change time, which nothing sets back: the rescan sees it.
TEST_F(RealFolderTest, AnEditThatPutsTheOldTimeBackIsSeen)
{
    write(primaryName, Store::encode(workspace("Alpha", "2025-03-04T08:15:30Z")));
    struct stat before;
    ASSERT_EQ(::stat((folder / primaryName).c_str(), &before), 0);
    // Seen later, so that no file counts as changed just now and read again for that alone.
    SteeredFileSystem later;
    later.later = std::chrono::seconds(10);
    const WorkspaceStore store(folder, later);
    const WorkspaceLibraryScan first = store.scan(nullptr);
    ASSERT_EQ(first.workspaces.size(), 1u);
    EXPECT_EQ(store.scan(first.files.get()).filesRead, 0u);

    write(primaryName, Store::encode(workspace("Alphb", "2025-03-04T08:15:30Z"))); // in place, same size
    const timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ(::utimensat(AT_FDCWD, (folder / primaryName).c_str(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(::stat((folder / primaryName).c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    const WorkspaceLibraryScan second = store.scan(first.files.get());
    EXPECT_EQ(second.filesRead, 1u);
    ASSERT_EQ(second.workspaces.size(), 1u);
    EXPECT_EQ(second.workspaces[0]->name, "Alphb");
}

// A file whose modification time was set ahead of the clock (by hand, a copy from a computer whose
// clock runs ahead, an archive) is no file being written until then: its change time, which only
// the system sets, says when it last changed. Damaged, it settles as any other: the scan puts its
// backup back and keeps its bytes beside it, and a save writes over it.
TEST_F(RealFolderTest, AFileDatedAheadOfTheClockSettlesByItsChangeTime)
{
    const auto dateAhead = [this](const std::string& name) {
        struct timespec now;
        ::clock_gettime(CLOCK_REALTIME, &now);
        const timespec times[2] = { now, { now.tv_sec + 24 * 3600, now.tv_nsec } };
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder / name).c_str(), times, 0), 0);
    };
    SteeredFileSystem later;
    later.later = std::chrono::seconds(10);
    const WorkspaceStore store(folder, later);

    write(primaryName, "{ damaged");
    write(backupName, goodBackup);
    dateAhead(primaryName);
    const WorkspaceLibraryScan scanned = store.scan(nullptr);
    EXPECT_FALSE(scanned.settling);
    ASSERT_EQ(scanned.workspaces.size(), 1u);
    EXPECT_EQ(scanned.workspaces[0]->name, "Writing");
    EXPECT_EQ(read(primaryName), goodBackup);
    EXPECT_EQ(read(primaryName + ".damaged"), "{ damaged");

    std::filesystem::remove(folder / (primaryName + ".damaged"));
    write(primaryName, "{ damaged again");
    dateAhead(primaryName);
    store.save(workspace("Renamed", "2025-03-05T08:00:00Z"));
    EXPECT_EQ(read(primaryName), Store::encode(workspace("Renamed", "2025-03-05T08:00:00Z")));
    EXPECT_EQ(read(primaryName + ".damaged"), "{ damaged again");
}

// Another program rewrites a workspace file in place (truncate, write half, pause, write the rest)
// while scans run: a scan in the pause leaves the half-written file and the older backup alone,
// and lists the version the scan before read; the scan after the write lists the new version. A file left half-written
// repairs from its backup only once it has stayed so for a few seconds, and its bytes are kept beside it.
TEST_F(RealFolderTest, AFileRewrittenInPlaceIsNeverReplacedByItsOlderBackup)
{
    const std::string older = Store::encode(workspace("Older", "2025-03-04T08:00:00Z"));
    const std::string newer = Store::encode(workspace("Newer", "2025-03-04T09:00:00Z"));
    write(primaryName, older);
    write(backupName, older);
    const WorkspaceStore store = makeStore();
    const WorkspaceLibraryScan first = store.scan(nullptr);
    ASSERT_EQ(first.workspaces.size(), 1u);

    {
        std::ofstream out(folder / primaryName, std::ios::binary | std::ios::trunc);
        out << newer.substr(0, newer.size() / 2) << std::flush;
        const WorkspaceLibraryScan during = store.scan(first.files.get());
        ASSERT_EQ(during.workspaces.size(), 1u);
        EXPECT_EQ(during.workspaces[0], first.workspaces[0]);
        EXPECT_TRUE(during.settling);
        ASSERT_EQ(during.issues.size(), 1u);
        EXPECT_EQ(during.issues[0].message,
            "Could not read " + primaryName
                + " while another program changes it; Older is shown as it was until the file settles and is read "
                  "again.");
        EXPECT_EQ(read(primaryName), newer.substr(0, newer.size() / 2));
        out << newer.substr(newer.size() / 2);
    }
    const WorkspaceLibraryScan after = store.scan(first.files.get());
    ASSERT_EQ(after.workspaces.size(), 1u);
    EXPECT_EQ(after.workspaces[0]->name, "Newer");
    EXPECT_TRUE(after.issues.empty());
    EXPECT_EQ(read(primaryName), newer);
    EXPECT_EQ(read(backupName), older);

    // Left half-written: a few seconds later, the backup is put back and the half kept.
    write(primaryName, newer.substr(0, newer.size() / 2));
    SteeredFileSystem later;
    later.later = FileIdentity::settleTime;
    const WorkspaceScanResult settled = WorkspaceStore(folder, later).scan();
    ASSERT_EQ(settled.workspaces.size(), 1u);
    EXPECT_EQ(settled.workspaces[0].name, "Older");
    EXPECT_EQ(read(primaryName), older);
    EXPECT_EQ(read(primaryName + ".damaged"), newer.substr(0, newer.size() / 2));
}

namespace {

// Another program rewriting a workspace file in place through one descriptor: the file cut to
// nothing, then written in pieces.
class InPlaceWriter {
public:
    explicit InPlaceWriter(const std::filesystem::path& file)
        : m_fd(::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
    }
    ~InPlaceWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    InPlaceWriter(const InPlaceWriter&) = delete;
    InPlaceWriter& operator=(const InPlaceWriter&) = delete;

    void write(std::string_view bytes) { EXPECT_EQ(::write(m_fd, bytes.data(), bytes.size()), std::ssize(bytes)); }

private:
    int m_fd;
};

} // namespace

// Another program rewrites the file in place and pauses longer than the settling time: the scan
// repairs the file from its backup, and keeps the very file the program writes as
// "<name>.damaged", so that what it writes after the pause is there, whole, and the issue says
// where. On a file system without second names for a file, a copy is kept and the issue says
// that the rest of the program's write is not in it.
TEST_F(RealFolderTest, AWriterPausedPastTheSettlingTimeFinishesItsVersionInTheKeptFile)
{
    const std::string older = Store::encode(workspace("Older", "2025-03-04T08:00:00Z"));
    const std::string newer = Store::encode(workspace("Newer", "2025-03-04T09:00:00Z"));
    const std::string half = newer.substr(0, newer.size() / 2);
    for (const bool links : { true, false }) {
        SCOPED_TRACE(links ? "a file system with hard links" : "one without");
        std::filesystem::remove(folder / (primaryName + ".damaged"));
        write(primaryName, older);
        write(backupName, older);
        SteeredFileSystem later; // the pause: the scan sees the file as it will be after it
        later.later = FileIdentity::settleTime + std::chrono::seconds(1);
        later.linkError = links ? 0 : EPERM;
        const WorkspaceStore store(folder, later);
        {
            InPlaceWriter writer(folder / primaryName);
            writer.write(half);
            const WorkspaceScanResult repaired = store.scan();
            ASSERT_EQ(repaired.workspaces.size(), 1u);
            EXPECT_EQ(repaired.workspaces[0].name, "Older");
            const std::string kept = primaryName + ".damaged";
            EXPECT_EQ(repaired.issues,
                (std::vector<WorkspaceLoadIssue> { { Kind::recoveredBackup, primaryName,
                    "Recovered Older from its previous valid backup. "
                        + (links ? "The damaged file was kept as " + kept
                                    + "; a program that was still writing it finishes its version there."
                                 : "A copy of the damaged file was kept as " + kept
                                    + "; this file system cannot keep the file itself, so what a program still "
                                      "writing it adds is not in it.") } }));
            EXPECT_EQ(read(primaryName), older);
            writer.write(newer.substr(half.size()));
        }
        EXPECT_EQ(read(primaryName + ".damaged"), links ? newer : half);
        EXPECT_EQ(read(primaryName), older);
        EXPECT_EQ(read(backupName), older);
    }
}

// A save while another program writes the file in place: bytes that do not decode in a file that
// changed within the settling time are that program's write in progress, so the save refuses and
// changes nothing; the program's version, once finished, is the file's. The same bytes left as
// they are past the settling time are damage: the save keeps them beside the file.
TEST_F(RealFolderTest, ASaveDuringAnotherProgramsWriteRefusesAndChangesNothing)
{
    const std::string older = Store::encode(workspace("Older", "2025-03-04T08:00:00Z"));
    const std::string outside = Store::encode(workspace("Outside", "2025-03-04T09:00:00Z"));
    const std::string half = outside.substr(0, outside.size() / 2);
    write(primaryName, older);
    write(backupName, older);
    const WorkspaceStore store = makeStore();
    {
        InPlaceWriter writer(folder / primaryName);
        writer.write(half);
        const Error error = errorOf([&] { store.save(workspace("Work", "2025-03-04T10:00:00Z")); });
        EXPECT_EQ(error.description(), "Could not save \u201CWork\u201D: another program is writing its file.");
        EXPECT_EQ(read(primaryName), half);
        EXPECT_EQ(read(backupName), older);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
        writer.write(outside.substr(half.size()));
    }
    EXPECT_EQ(read(primaryName), outside);
    EXPECT_EQ(read(backupName), older);

    // Left half-written, and looked at once it has settled: the save goes ahead.
    write(primaryName, half);
    SteeredFileSystem later;
    later.later = FileIdentity::settleTime;
    WorkspaceStore(folder, later).save(workspace("Work", "2025-03-04T10:00:00Z"));
    EXPECT_EQ(read(primaryName), Store::encode(workspace("Work", "2025-03-04T10:00:00Z")));
    EXPECT_EQ(read(backupName), older);
    EXPECT_EQ(read(primaryName + ".damaged"), half);
}

// A newer file that cannot be read beside an older backup (the user may not read it, the disk
// fails, a link loops) is reported with the system's reason and left as it is, however long it
// has not changed; a save over it fails and writes nothing.
TEST_F(RealFolderTest, AFileThatCannotBeReadIsLeftAsItIs)
{
    const std::string older = Store::encode(workspace("Older", "2025-03-04T08:00:00Z"));
    const std::string newer = Store::encode(workspace("Newer", "2025-03-04T09:00:00Z"));
    struct Case {
        int error; // injected; 0: a link to itself
        const char* reason;
    };
    for (const Case c : { Case { EACCES, "Permission denied" }, Case { EIO, "Input/output error" },
             Case { 0, "Too many levels of symbolic links" } }) {
        SCOPED_TRACE(c.reason);
        std::filesystem::remove(folder / primaryName);
        SteeredFileSystem later;
        later.later = std::chrono::minutes(10);
        if (c.error != 0) {
            write(primaryName, newer);
            later.readErrors[primaryName] = c.error;
        } else {
            std::filesystem::create_symlink(primaryName, folder / primaryName);
        }
        write(backupName, older);
        const WorkspaceStore store(folder, later);

        const WorkspaceScanResult result = store.scan();
        EXPECT_TRUE(result.workspaces.empty());
        EXPECT_EQ(result.issues,
            (std::vector<WorkspaceLoadIssue> { { Kind::unreadable, primaryName,
                "Could not read \u201C" + primaryName + "\u201D: " + c.reason + ". The file was left as it is." } }));
        EXPECT_THROW(store.save(workspace("Saved", "2025-03-04T10:00:00Z")), Error);
        EXPECT_EQ(typeOf(primaryName),
            c.error != 0 ? std::filesystem::file_type::regular : std::filesystem::file_type::symlink);
        if (c.error != 0) {
            EXPECT_EQ(read(primaryName), newer);
        }
        EXPECT_EQ(read(backupName), older);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
    }
}

// A save racing another program that puts its version of the file in place just after the save
// copied the file to the backup: the other program's version stays in the file, the backup holds
// the version the save copied, and the save fails saying so.
TEST_F(RealFolderTest, ASaveRacingAnOutsideReplaceKeepsTheOutsideVersion)
{
    SteeredFileSystem steered;
    const WorkspaceStore store(folder, steered);
    store.save(workspace("First", "2025-03-04T08:00:00Z"));
    const std::string outside = Store::encode(workspace("Outside", "2025-03-04T09:30:00Z"));
    steered.beforeNextReplace = [&](const std::filesystem::path& target) {
        EXPECT_EQ(target.filename(), backupName);
        write(".outside", outside);
        std::filesystem::rename(folder / ".outside", folder / primaryName);
    };
    const Error error = errorOf([&] { store.save(workspace("Second", "2025-03-04T10:00:00Z")); });
    EXPECT_EQ(error.description(),
        "Could not save \u201CSecond\u201D: another program changed its file during the save, and that version was "
        "kept.");
    EXPECT_EQ(read(primaryName), outside);
    EXPECT_EQ(read(backupName), Store::encode(workspace("First", "2025-03-04T08:00:00Z")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

// A large folder is read and decoded on a few threads: the scan gives what a scan on one thread
// gives (the same workspaces in the same order, the same issues in the same order, the same
// repairs and moves on disk) over damaged files with backups, lone backups, legacy names,
// duplicates, files written by a newer build and files that cannot be read; and the next scan,
// given this one's readings, reads again exactly what a scan on one thread reads again. The
// several threads' scan keeps another form of each workspace than the whole record (the list's
// way): it lists that form, and what it writes (repairs, moves) is byte for byte what the scan of
// whole records writes.
TEST_F(RealFolderTest, AScanOnSeveralThreadsGivesWhatAScanOnOneGives)
{
    const auto fill = [](const std::filesystem::path& into, SteeredFileSystem& files) {
        std::filesystem::create_directories(into);
        const auto put = [&](const std::string& name, const std::string& bytes) {
            std::ofstream(into / name, std::ios::binary) << bytes;
        };
        for (int i = 0; i < 150; ++i) {
            char text[40];
            std::snprintf(text, sizeof text, "5B0C2E7A-8D1F-4C3B-9A6E-%012d", i);
            const Uuid id = uuid(text);
            const std::string own = id.toLowerString() + ".json";
            const Workspace made = workspace("Workspace " + std::to_string(i), "2025-03-04T08:00:00Z", id);
            Workspace later = made;
            later.updatedAt = at("2025-03-04T09:00:00Z");
            later.name += " (later)";
            switch (i % 10) {
            case 1: // damaged, with a good backup: repaired
                put(own, "{ damaged");
                put(own + ".bak", Store::encode(made));
                break;
            case 2: // a lone backup
                put(own + ".bak", Store::encode(made));
                break;
            case 3: // a legacy name: moved to its own name
                put("legacy-" + std::to_string(i) + ".json", Store::encode(made));
                break;
            case 4: // a duplicate under another name, updated later
                put(own, Store::encode(made));
                put("copy-" + std::to_string(i) + ".json", Store::encode(later));
                break;
            case 5: { // written by a newer build
                Workspace future = made;
                future.schemaVersion = 3;
                put(own, Store::encode(future));
                break;
            }
            case 6: // cannot be read
                put(own, Store::encode(made));
                files.readErrors[own] = EACCES;
                break;
            case 7: // damaged, no backup
                put(own, "[1, 2");
                break;
            default:
                put(own, Store::encode(made));
            }
        }
    };
    const auto namesIn = [](const std::filesystem::path& of) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(of))
            names.insert(entry.path().filename().string());
        return names;
    };
    const auto listed = [](const WorkspaceLibraryScan& scan) {
        std::vector<std::pair<Uuid, std::string>> workspaces;
        for (const auto& record : scan.workspaces)
            workspaces.emplace_back(record->id(), record->name);
        return workspaces;
    };

    SteeredFileSystem oneThread;
    SteeredFileSystem severalThreads;
    severalThreads.concurrent = true;
    for (SteeredFileSystem* files : { &oneThread, &severalThreads })
        files->later = FileIdentity::settleTime;
    fill(folder / "one", oneThread);
    fill(folder / "several", severalThreads);
    const WorkspaceStore serial(folder / "one", oneThread);
    const WorkspaceStore parallel(folder / "several", severalThreads);

    // Only what the scan's rules read: identifier, name and dates.
    const WorkspaceStore::Keep keep = [](Workspace&& whole) {
        auto kept = std::make_shared<Workspace>(whole.id(), whole.name, whole.icon, whole.color, WorkspaceSnapshot());
        kept->createdAt = whole.createdAt;
        kept->updatedAt = whole.updatedAt;
        return std::shared_ptr<const Workspace>(std::move(kept));
    };
    const auto inKeptForm = [](const WorkspaceLibraryScan& scan) {
        return std::all_of(scan.workspaces.begin(), scan.workspaces.end(),
            [](const auto& record) { return record->snapshot.applications.empty(); });
    };

    const WorkspaceLibraryScan expected = serial.scan(nullptr);
    const WorkspaceLibraryScan scanned = parallel.scan(nullptr, keep);
    EXPECT_TRUE(inKeptForm(scanned));
    EXPECT_EQ(expected.workspaces.size(), 150u - 15u - 15u - 15u);
    EXPECT_EQ(listed(scanned), listed(expected));
    EXPECT_EQ(scanned.issues, expected.issues);
    EXPECT_EQ(scanned.filesRead, expected.filesRead);
    EXPECT_EQ(scanned.settling, expected.settling);
    EXPECT_EQ(namesIn(folder / "several"), namesIn(folder / "one"));
    EXPECT_TRUE(namesIn(folder / "several").contains("5b0c2e7a-8d1f-4c3b-9a6e-000000000001.json.damaged"));
    for (const auto& name : namesIn(folder / "one"))
        EXPECT_EQ(read("several/" + name), read("one/" + name)) << name;

    const WorkspaceLibraryScan expectedAgain = serial.scan(expected.files.get());
    const WorkspaceLibraryScan scannedAgain = parallel.scan(scanned.files.get(), keep);
    EXPECT_TRUE(inKeptForm(scannedAgain));
    EXPECT_EQ(listed(scannedAgain), listed(expectedAgain));
    EXPECT_EQ(scannedAgain.issues, expectedAgain.issues);
    EXPECT_EQ(scannedAgain.filesRead, expectedAgain.filesRead);
    EXPECT_LT(scannedAgain.filesRead, 150u);
}

// A deletion in a large folder looks through its files on several threads, with or without the
// last scan's readings, and finds every copy of the workspace however its identifier is spelt
// (in any case, or with an escape), also one written or put in another file after the scan; a
// file that only mentions the identifier, and every other workspace, stays. With the readings,
// only the files that may hold a copy now are read.
TEST_F(RealFolderTest, ADeletionInALargeFolderFindsEveryCopyOnSeveralThreads)
{
    const std::string upper = "C0FFEE00-1234-4ABC-8DEF-0123456789AB";
    const Uuid id = uuid(upper.c_str());
    const auto spelt = [&](const std::string& name, const std::string& spelling) {
        std::string bytes = Store::encode(workspace(name, "2025-03-04T07:00:00Z", id));
        bytes.replace(bytes.find(upper), upper.size(), spelling);
        return bytes;
    };
    for (const bool withReadings : { false, true }) {
        SCOPED_TRACE(withReadings ? "with the last scan's readings" : "without readings");
        const std::filesystem::path into = folder / (withReadings ? "with" : "without");
        std::filesystem::create_directories(into);
        const auto put = [&](const std::string& name, const std::string& bytes) {
            std::ofstream(into / name, std::ios::binary) << bytes;
        };
        std::set<std::string> others;
        for (int i = 0; i < 120; ++i) {
            char text[40];
            std::snprintf(text, sizeof text, "5B0C2E7A-8D1F-4C3B-9A6E-%012d", i);
            const Uuid other = uuid(text);
            put(other.toLowerString() + ".json",
                Store::encode(workspace("Workspace " + std::to_string(i), "2025-03-04T08:00:00Z", other)));
            others.insert(other.toLowerString() + ".json");
        }
        put(id.toLowerString() + ".json", Store::encode(workspace("Own", "2025-03-04T08:00:00Z", id)));
        put("copy-upper.json", spelt("Upper", upper));
        put("copy-mixed.json", spelt("Mixed", "c0FfEe00-1234-4aBc-8dEf-0123456789aB"));
        put("copy-escaped.json", spelt("Escaped", "\\u0043" + upper.substr(1)));
        const Uuid mentioning = uuid("C0FFEE00-1234-4ABC-8DEF-0123456789AC");
        put(mentioning.toLowerString() + ".json",
            Store::encode(workspace("Mentions " + upper, "2025-03-04T08:00:00Z", mentioning)));
        others.insert(mentioning.toLowerString() + ".json");

        SteeredFileSystem files;
        files.concurrent = true;
        files.later = FileIdentity::settleTime;
        const WorkspaceStore store(into, files);
        std::shared_ptr<WorkspaceScanFiles> readings;
        if (withReadings) {
            readings = store.scan(nullptr).files;
            // After the scan: a copy under a new name, and another workspace's file made a copy.
            put("late.json", spelt("Late", upper));
            put("5b0c2e7a-8d1f-4c3b-9a6e-000000000007.json", spelt("Rewritten", upper));
            others.erase("5b0c2e7a-8d1f-4c3b-9a6e-000000000007.json");
        }
        files.reads = 0;
        store.deleteWorkspace(id, readings.get());
        const int reads = files.reads.load();

        std::set<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(into))
            left.insert(entry.path().filename().string());
        EXPECT_EQ(left, others);
        const WorkspaceScanResult after = store.scan();
        EXPECT_EQ(after.workspaces.size(), others.size());
        EXPECT_TRUE(std::none_of(after.workspaces.begin(), after.workspaces.end(),
            [&](const Workspace& workspace) { return workspace.id() == id; }));
        if (withReadings)
            EXPECT_LT(reads, 30) << "the files unchanged since the scan, without a copy, are not read";
        else
            EXPECT_GT(reads, 120);
    }
}

// Several workspaces deleted at once: the folder is listed and each file read once for all of
// them, on several threads, and each goes as its own deletion takes it: its own file with its
// backup, a copy under another name in any spelling of its identifier, and nothing else (another
// workspace, a file that only mentions the identifier, a lone backup). A workspace no file holds
// is said to be gone; another program's write between the read and the removal is kept and said,
// and the others go all the same.
TEST_F(RealFolderTest, SeveralDeletionsReadTheFolderOnceAndKeepEachDeletionsRules)
{
    const auto id = [](int i) {
        char text[40];
        std::snprintf(text, sizeof text, "5B0C2E7A-8D1F-4C3B-9A6E-%012d", i);
        return uuid(text);
    };
    const auto put = [&](const std::string& name, const std::string& bytes) { write(name, bytes); };
    const auto fileOf = [](const Uuid& of) { return of.toLowerString() + ".json"; };
    std::set<std::string> kept;
    for (int i = 0; i < 120; ++i) {
        put(fileOf(id(i)), Store::encode(workspace("Workspace " + std::to_string(i), "2025-03-04T08:00:00Z", id(i))));
        if (i >= 4 && i < 100)
            kept.insert(fileOf(id(i)));
    }
    // 0: with its backup. 1: with a copy under another name, its identifier in capitals. 2: its
    // file rewritten by another program after the read. 3: a lone backup, no file. 4: not asked
    // for, with a file that mentions 0's identifier.
    write(fileOf(id(0)) + ".bak", *read(fileOf(id(0))));
    std::string copy = Store::encode(workspace("Copy", "2025-03-04T07:00:00Z", id(1)));
    const std::string upper = id(1).toString();
    copy.replace(copy.find(upper), upper.size(), id(1).toLowerString());
    put("copy.json", copy);
    std::filesystem::rename(folder / fileOf(id(3)), folder / (fileOf(id(3)) + ".bak"));
    kept.insert(fileOf(id(3)) + ".bak");
    const Uuid mentioning = uuid("C0FFEE00-1234-4ABC-8DEF-0123456789AC");
    put(fileOf(mentioning),
        Store::encode(workspace("Mentions " + id(0).toString(), "2025-03-04T08:00:00Z", mentioning)));
    kept.insert(fileOf(mentioning));
    const std::string theirs = Store::encode(workspace("Theirs", "2025-03-04T09:00:00Z", id(2)));
    kept.insert(fileOf(id(2)));

    SteeredFileSystem files;
    files.concurrent = true;
    files.later = FileIdentity::settleTime;
    files.afterReads(fileOf(id(2)), 1, [&] { std::ofstream(folder / fileOf(id(2)), std::ios::binary) << theirs; });
    const WorkspaceStore store(folder, files);
    // With 100 to 119, which go as they are.
    std::vector<Uuid> asked { id(0), id(1), id(2), id(3), id(0) };
    for (int i = 100; i < 120; ++i)
        asked.push_back(id(i));
    std::vector<std::pair<Uuid, std::string>> failures;
    store.deleteWorkspaces(
        asked, [&](const Uuid& of, const std::exception& failure) { failures.emplace_back(of, failure.what()); });

    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(read(fileOf(id(2))), theirs);
    // 2 kept; 3, and 0 named again, gone.
    const std::string gone = Error::fileNoSuchFile().what();
    std::sort(failures.begin(), failures.end(),
        [](const auto& a, const auto& b) { return a.first.toLowerString() < b.first.toLowerString(); });
    const std::vector<std::pair<Uuid, std::string>> expected { { id(0), gone },
        { id(2),
            "Could not delete \u201CWorkspace 2\u201D: another program changed its file meanwhile, and its version was "
            "kept." },
        { id(3), gone } };
    EXPECT_EQ(failures, expected);
    // Every file once, once more for the workspace with a copy under another name (its own
    // deletion finds the copy) and for the one another program rewrote (whose deletion looks
    // again), and the file and backup each removal looks at: a deletion for each of the 25
    // workspaces would read the folder's 121 files 25 times.
    EXPECT_LE(files.reads.load(), 3 * 121 + 3 * 25 + 10);
}
