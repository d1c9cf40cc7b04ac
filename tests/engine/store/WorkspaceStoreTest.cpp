#include "engine/store/WorkspaceStore.h"

#include "engine/store/Store.h"
#include "engine/store/Temporaries.h"
#include "support/FakeFileSystem.h"
#include "support/StoreSamples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

using namespace kavelo;
using namespace kavelo::testing;
using Op = FakeFileSystem::Op;
using Kind = WorkspaceLoadIssue::Kind;

namespace {

const std::filesystem::path folder = "/home/demo/.local/share/Kavelo/workspaces";
const Uuid workspaceID = uuid("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90");
const std::string primaryName = "5b0c2e7a-8d1f-4c3b-9a6e-2f4d8b1c7e90.json";
const std::string backupName = primaryName + ".bak";

class WorkspaceStoreTest : public ::testing::Test {
protected:
    FakeFileSystem fs;
    WorkspaceStore store { folder, fs };

    void plant(const std::string& name, const std::string& bytes) { fs.put(folder / name, bytes); }
    void plant(const std::string& name, const Workspace& workspace) { plant(name, Store::encode(workspace)); }

    std::optional<std::string> file(const std::string& name) const { return fs.contents(folder / name); }
    // The name of the workspace a file holds, or "" when it holds none.
    std::string nameIn(const std::string& name) const
    {
        const auto bytes = file(name);
        if (!bytes)
            return "";
        try {
            return Store::decode(*bytes).name;
        } catch (const Error&) {
            return "";
        }
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& workspace : store.scan().workspaces)
            result.push_back(workspace.name);
        return result;
    }
    bool hasTemporaryFiles() const
    {
        for (const auto& name : fs.fileNames(folder)) {
            if (name.ends_with(".next") || name.ends_with(".tmp"))
                return true;
        }
        return false;
    }
};

// Workspace files written by a newer build: schema 3, and one whose records this build cannot
// even decode.
std::string newerSchemaFile(bool decodable)
{
    Workspace future = workspace("From the future", "2025-06-01T10:00:00Z");
    future.schemaVersion = 3;
    std::string bytes = Store::encode(future);
    if (!decodable)
        bytes.replace(bytes.find("\"name\" : \"From the future\""), 26, "\"name\" : { \"text\" : \"x\" }");
    return bytes;
}

} // namespace

TEST_F(WorkspaceStoreTest, NamesFilesAfterTheLowerCaseIdentifier)
{
    EXPECT_EQ(store.url(workspaceID), folder / primaryName);
    EXPECT_EQ(store.backupURL(workspaceID), folder / backupName);
}

TEST_F(WorkspaceStoreTest, ScanOfAMissingOrUnlistableFolderIsEmptyAndCreatesNothing)
{
    const WorkspaceScanResult result = store.scan();
    EXPECT_TRUE(result.workspaces.empty());
    EXPECT_TRUE(result.issues.empty());
    EXPECT_FALSE(fs.hasDirectory(folder));

    plant(primaryName, workspace("Writing", "2025-03-04T08:15:30Z"));
    fs.failWhen(
        Op::list, [](const std::string&) { return true; }, EACCES);
    EXPECT_TRUE(store.scan().workspaces.empty());
    EXPECT_TRUE(store.scan().issues.empty());
}

TEST_F(WorkspaceStoreTest, EachSaveKeepsThePreviousVersionAsTheOneBackup)
{
    store.save(workspace("First", "2025-03-04T08:00:00Z"));
    EXPECT_EQ(fs.fileNames(folder), std::vector<std::string> { primaryName });
    EXPECT_EQ(nameIn(primaryName), "First");

    store.save(workspace("Second", "2025-03-04T09:00:00Z"));
    EXPECT_EQ(fs.fileNames(folder), (std::vector<std::string> { primaryName, backupName }));
    EXPECT_EQ(nameIn(primaryName), "Second");
    EXPECT_EQ(nameIn(backupName), "First");

    store.save(workspace("Third", "2025-03-04T10:00:00Z"));
    EXPECT_EQ(fs.fileNames(folder), (std::vector<std::string> { primaryName, backupName }));
    EXPECT_EQ(nameIn(primaryName), "Third");
    EXPECT_EQ(nameIn(backupName), "Second");

    // The file holds the encoder's bytes, and reads back as saved.
    EXPECT_EQ(file(primaryName), Store::encode(workspace("Third", "2025-03-04T10:00:00Z")));
    const WorkspaceScanResult result = store.scan();
    ASSERT_EQ(result.workspaces.size(), 1u);
    EXPECT_EQ(result.workspaces[0].name, "Third");
    EXPECT_TRUE(result.issues.empty());
}

TEST_F(WorkspaceStoreTest, AFailedSaveStepLeavesTheFileAndAGoodBackup)
{
    struct Case {
        const char* step;
        Op op;
        std::string nameSuffix;
        const char* backupAfter; // the backup's workspace once the save has failed
    };
    const std::vector<Case> cases {
        { "temporary write", Op::writeAtomically, ".next", "First" },
        { "backup copy", Op::copy, ".next", "First" },
        { "backup replace", Op::replace, ".json.bak", "First" },
        { "file replace", Op::replace, primaryName, "Second" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        workspaces.save(workspace("First", "2025-03-04T08:00:00Z"));
        workspaces.save(workspace("Second", "2025-03-04T09:00:00Z"));
        disk.failWhenNameEndsWith(c.op, c.nameSuffix, ENOSPC);

        const Error error = errorOf([&] { workspaces.save(workspace("Third", "2025-03-04T10:00:00Z")); });
        EXPECT_EQ(error.domain(), Error::Domain::Posix);
        EXPECT_EQ(error.code(), ENOSPC);
        // In the workspace's name, never a file's the person never saw (a temporary's, the
        // identifier's).
        EXPECT_EQ(error.description(), "Could not save \u201CThird\u201D: No space left on device");
        EXPECT_EQ(Store::decode(*disk.contents(folder / primaryName)).name, "Second");
        EXPECT_EQ(Store::decode(*disk.contents(folder / backupName)).name, c.backupAfter);
        EXPECT_EQ(disk.fileNames(folder), (std::vector<std::string> { primaryName, backupName }));
    }

    // The first save: the move to the file's name fails; nothing is left.
    fs.failWhenNameEndsWith(Op::move, primaryName);
    EXPECT_THROW(store.save(workspace("First", "2025-03-04T08:00:00Z")), Error);
    EXPECT_TRUE(fs.fileNames(folder).empty());

    // The folder cannot be created.
    FakeFileSystem readOnly;
    readOnly.failWhen(
        Op::createDirectories, [](const std::string&) { return true; }, EROFS);
    EXPECT_EQ(
        errorOf([&] { WorkspaceStore(folder, readOnly).save(workspace("A", "2025-03-04T08:00:00Z")); }).code(), EROFS);
    EXPECT_TRUE(readOnly.log().empty());
}

TEST_F(WorkspaceStoreTest, ASaveStoppedAtAnyStepNeverLosesTheLastGoodVersions)
{
    bool completed = false;
    for (int step = 0; !completed && step < 20; ++step) {
        SCOPED_TRACE("crash after " + std::to_string(step) + " changes");
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        workspaces.save(workspace("First", "2025-03-04T08:00:00Z"));
        workspaces.save(workspace("Second", "2025-03-04T09:00:00Z"));

        disk.crashAfter(step);
        try {
            workspaces.save(workspace("Third", "2025-03-04T10:00:00Z"));
            completed = true;
        } catch (const SimulatedCrash&) {
        }
        disk.restart();

        // The file holds the old or the new version; the backup a complete older one.
        const std::string file = Store::decode(*disk.contents(folder / primaryName)).name;
        const std::string backup = Store::decode(*disk.contents(folder / backupName)).name;
        EXPECT_TRUE(file == "Second" || file == "Third") << file;
        EXPECT_TRUE(backup == "First" || backup == "Second") << backup;
        if (completed) {
            EXPECT_EQ(file, "Third");
            EXPECT_EQ(backup, "Second");
        }
        // Leftover temporary files are ignored by the scan.
        const WorkspaceScanResult result = workspaces.scan();
        ASSERT_EQ(result.workspaces.size(), 1u);
        EXPECT_EQ(result.workspaces[0].name, file);
        EXPECT_TRUE(result.issues.empty());
    }
    EXPECT_TRUE(completed);
}

// Stopped saves leave hidden temporary files; a scan removes those that are old enough and that
// no save of this process is writing, and nothing else.
TEST_F(WorkspaceStoreTest, AScanRemovesTheTemporaryFilesOfStoppedSaves)
{
    using std::chrono::minutes;
    const std::string uuidText = "0D6A4F38-3B1E-4C2A-9E5D-7F8A1B2C3D4E";
    const std::string stale = "." + primaryName.substr(0, 36) + "." + uuidText + ".next";
    const struct {
        std::string name;
        minutes age;
        bool removed;
    } cases[] {
        { stale, minutes(10), true }, // the store's own temporary
        { "." + stale + "." + uuidText + ".tmp", minutes(10), true }, // the file system's, beside it
        { ".notes.json." + uuidText + ".tmp", minutes(6), true },
        { "." + primaryName.substr(0, 36) + ".1D6A4F38-3B1E-4C2A-9E5D-7F8A1B2C3D4E.next", minutes(4), false }, // young
        { ".notes." + uuidText + ".txt", minutes(60), false }, // another suffix
        { "notes." + uuidText + ".tmp", minutes(60), false }, // not hidden
        { ".notes.not-a-uuid.tmp", minutes(60), false },
        { "." + uuidText + ".tmp", minutes(60), false }, // no name before the identifier
        { ".DS_Store", minutes(60), false },
        { backupName, minutes(60), false },
    };
    plant(primaryName, workspace("Writing", "2025-03-04T08:00:00Z"));
    fs.setAge(folder / primaryName, minutes(60));
    for (const auto& c : cases) {
        plant(c.name, "left behind");
        fs.setAge(folder / c.name, c.age);
    }
    // A folder under a temporary's name is no file of a save.
    const std::string folderName = ".x." + uuidText + ".next";
    fs.createDirectories(folder / folderName);
    // A save of this process still uses this one, however old it looks.
    const std::string inUse = ".inuse." + uuidText + ".next";
    plant(inUse, "being written");
    fs.setAge(folder / inUse, minutes(60));
    const Temporaries::InUse marked(folder / inUse);

    EXPECT_EQ(names(), std::vector<std::string> { "Writing" });
    for (const auto& c : cases)
        EXPECT_EQ(file(c.name).has_value(), !c.removed) << c.name;
    EXPECT_TRUE(fs.hasDirectory(folder / folderName));
    EXPECT_TRUE(file(inUse));
    EXPECT_EQ(nameIn(primaryName), "Writing");

    // Reads by identifier change nothing on disk.
    plant(stale, "left behind");
    fs.setAge(folder / stale, minutes(10));
    (void)store.load(workspaceID);
    EXPECT_TRUE(file(stale));
}

// Every save stopped half-way leaves only temporaries that the first scan after they are old
// enough clears: nothing of a save accumulates.
TEST_F(WorkspaceStoreTest, NoTemporaryFileOutlivesAScanOnceOld)
{
    for (int step = 0; step < 12; ++step) {
        SCOPED_TRACE("crash after " + std::to_string(step) + " changes");
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        workspaces.save(workspace("First", "2025-03-04T08:00:00Z"));
        disk.crashAfter(step);
        try {
            workspaces.save(workspace("Second", "2025-03-04T09:00:00Z"));
        } catch (const SimulatedCrash&) {
        }
        disk.restart();
        for (const auto& name : disk.fileNames(folder))
            disk.setAge(folder / name, Temporaries::staleAfter);
        (void)workspaces.scan();
        for (const auto& name : disk.fileNames(folder))
            EXPECT_FALSE(Temporaries::isTemporaryName(name)) << name;
    }
}

TEST_F(WorkspaceStoreTest, AValueThatCannotBeWrittenFailsWithNothingTouched)
{
    Workspace broken = workspace("Broken", "2025-03-04T09:00:00Z");
    broken.snapshot.applications[0].windows[0].frame.size.width = std::numeric_limits<double>::quiet_NaN();

    // Into a missing folder: not even the folder is made.
    EXPECT_EQ(errorOf([&] { store.save(broken); }).domain(), Error::Domain::Encoding);
    EXPECT_TRUE(fs.log().empty());
    EXPECT_FALSE(fs.hasDirectory(folder));

    // Over a saved workspace: the file and the backup stay as they were.
    store.save(workspace("First", "2025-03-04T08:00:00Z"));
    store.save(workspace("Second", "2025-03-04T08:30:00Z"));
    const auto before = fs.contents(folder / primaryName);
    const auto backupBefore = fs.contents(folder / backupName);
    fs.clearLog();
    EXPECT_THROW(store.save(broken), Error);
    EXPECT_TRUE(fs.log().empty());
    EXPECT_EQ(fs.contents(folder / primaryName), before);
    EXPECT_EQ(fs.contents(folder / backupName), backupBefore);
}

// What the store writes it reads back: a workspace whose file would be larger than a read takes
// is refused, in its own name, before anything is written.
TEST_F(WorkspaceStoreTest, AWorkspaceTooLargeToReadBackIsRefusedWithNothingTouched)
{
    EXPECT_EQ(FileSystem::real().largestFile(), FileSystem::maxFileSize);
    fs.setLargestFile(std::uint64_t { 2 } << 20);
    store.save(workspace("Huge", "2025-03-04T08:00:00Z"));
    const auto before = fs.contents(folder / primaryName);
    Workspace huge = workspace("Huge", "2025-03-04T09:00:00Z");
    huge.snapshot.notes = std::vector<std::string> { std::string(fs.largestFile(), 'n') };
    fs.clearLog();
    const Error error = errorOf([&] { store.save(huge); });
    EXPECT_TRUE(error.is(Error::Domain::Encoding, Error::encodingTooLargeCode));
    EXPECT_EQ(error.description(), "Could not save \u201CHuge\u201D: its file would be larger than 2 MB.");
    EXPECT_TRUE(fs.log().empty());
    EXPECT_EQ(fs.contents(folder / primaryName), before);
    EXPECT_EQ(names(), std::vector<std::string> { "Huge" });
}

TEST_F(WorkspaceStoreTest, ALoneBackupIsListedAndItsFileWrittenFromIt)
{
    plant(backupName, workspace("Writing", "2025-03-04T08:15:30Z"));
    const WorkspaceScanResult result = store.scan();
    ASSERT_EQ(result.workspaces.size(), 1u);
    EXPECT_EQ(result.workspaces[0].name, "Writing");
    EXPECT_EQ(result.issues,
        (std::vector<WorkspaceLoadIssue> {
            { Kind::recoveredBackup, primaryName, "Recovered Writing from its previous valid backup." } }));
    EXPECT_EQ(nameIn(primaryName), "Writing");
    EXPECT_EQ(nameIn(backupName), "Writing");
    EXPECT_TRUE(store.scan().issues.empty());
}

TEST_F(WorkspaceStoreTest, ADamagedFileIsRecoveredFromItsBackup)
{
    Workspace zero = workspace("Zero", "2025-03-04T08:00:00Z");
    zero.schemaVersion = 0; // refused, but not written by a newer build
    for (const std::string& damaged : { std::string("{ not json"), std::string(), Store::encode(zero) }) {
        SCOPED_TRACE(damaged);
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        disk.put(folder / primaryName, damaged);
        disk.setAge(folder / primaryName, std::chrono::minutes(1));
        const std::string backupBytes = Store::encode(workspace("Writing", "2025-03-04T08:15:30Z"));
        disk.put(folder / backupName, backupBytes);

        const WorkspaceScanResult result = workspaces.scan();
        ASSERT_EQ(result.workspaces.size(), 1u);
        EXPECT_EQ(result.workspaces[0].name, "Writing");
        EXPECT_EQ(result.issues,
            (std::vector<WorkspaceLoadIssue> { { Kind::recoveredBackup, primaryName,
                "Recovered Writing from its previous valid backup. The damaged file was kept as " + primaryName
                    + ".damaged; a program that was still writing it finishes its version there." } }));
        EXPECT_EQ(disk.contents(folder / primaryName), backupBytes);
        EXPECT_EQ(disk.contents(folder / backupName), backupBytes);
        // The damaged bytes are kept beside it, where no scan reads or removes them.
        EXPECT_EQ(disk.contents(folder / (primaryName + ".damaged")), damaged);
        EXPECT_EQ(workspaces.scan().issues, std::vector<WorkspaceLoadIssue> {});
        EXPECT_EQ(disk.contents(folder / (primaryName + ".damaged")), damaged);
    }
}

// Reads by identifier never fall back to the backup: the damaged file fails them, nothing is
// written, and the good backup is never overwritten with the damaged bytes.
TEST_F(WorkspaceStoreTest, ARepairThatFailsIsReportedAndReadsByIdentifierFail)
{
    plant(primaryName, "{ damaged");
    fs.setAge(folder / primaryName, std::chrono::minutes(1));
    const std::string backupBytes = Store::encode(workspace("Writing", "2025-03-04T08:15:30Z"));
    plant(backupName, backupBytes);
    fs.failWhenNameEndsWith(Op::replace, primaryName, EACCES);

    const WorkspaceScanResult result = store.scan();
    ASSERT_EQ(result.workspaces.size(), 1u);
    EXPECT_EQ(result.issues,
        (std::vector<WorkspaceLoadIssue> { { Kind::recoveredBackup, primaryName,
            "Read Writing from its previous valid backup, but could not repair its file." } }));
    EXPECT_EQ(file(primaryName), "{ damaged");

    fs.clearFailures();
    fs.clearLog();
    EXPECT_TRUE(errorOf([&] { (void)store.load(workspaceID); }).is(Error::Domain::Decoding, Error::dataCorrupted));
    EXPECT_FALSE(store.updateLastRestored(workspaceID, at("2025-03-05T07:58:03Z")));
    EXPECT_TRUE(fs.log().empty());
    EXPECT_EQ(file(primaryName), "{ damaged");
    EXPECT_EQ(file(backupName), backupBytes);

    // A save over the damaged file keeps the good backup rather than the damaged bytes.
    store.save(workspace("Renamed", "2025-03-04T09:00:00Z"));
    EXPECT_EQ(nameIn(primaryName), "Renamed");
    EXPECT_EQ(file(backupName), backupBytes);
    // Once the file is good again, saves keep their previous version as usual.
    store.save(workspace("Again", "2025-03-04T10:00:00Z"));
    EXPECT_EQ(nameIn(backupName), "Renamed");
}

TEST_F(WorkspaceStoreTest, AFileFromANewerBuildIsReportedAndNeverReplacedFromItsBackup)
{
    for (const bool decodable : { true, false }) {
        SCOPED_TRACE(decodable ? "decodable" : "not decodable");
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        const std::string newer = newerSchemaFile(decodable);
        const std::string older = Store::encode(workspace("Writing", "2025-03-04T08:15:30Z"));
        disk.put(folder / primaryName, newer);
        disk.put(folder / backupName, older);

        const WorkspaceScanResult result = workspaces.scan();
        EXPECT_TRUE(result.workspaces.empty());
        EXPECT_EQ(result.issues,
            (std::vector<WorkspaceLoadIssue> { { Kind::unreadable, primaryName,
                "Could not read " + primaryName
                    + " or its backup. Unsupported workspace schema v3; this build supports v2." } }));
        EXPECT_TRUE(disk.log().empty());
        EXPECT_EQ(disk.contents(folder / primaryName), newer);
        EXPECT_EQ(disk.contents(folder / backupName), older);

        // Reads by identifier refuse it the same way, and an update writes nothing.
        const Error error = errorOf([&] { (void)workspaces.load(workspaceID); });
        EXPECT_EQ(error.description(), "Unsupported workspace schema v3; this build supports v2.");
        EXPECT_TRUE(error.is(Error::Domain::File, Error::fileReadCorruptFileCode));
        EXPECT_FALSE(workspaces.updateLastRestored(workspaceID, at("2025-03-05T07:58:03Z")));
        EXPECT_TRUE(disk.log().empty());
    }

    // A file listed before that a newer build has written since: the issue says which workspace went.
    {
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        disk.put(folder / primaryName, Store::encode(workspace("Known", "2025-03-04T08:15:30Z")));
        const WorkspaceLibraryScan first = workspaces.scan(nullptr);
        ASSERT_EQ(first.workspaces.size(), 1u);
        disk.put(folder / primaryName, newerSchemaFile(true));
        const WorkspaceLibraryScan later = workspaces.scan(first.files.get());
        EXPECT_TRUE(later.workspaces.empty());
        EXPECT_EQ(later.issues,
            (std::vector<WorkspaceLoadIssue> { { Kind::unreadable, primaryName,
                "Could not read " + primaryName
                    + " or its backup. Unsupported workspace schema v3; this build supports v2. It held Known, which "
                      "is left out until the file can be read." } }));
    }

    // Under a legacy name it is not moved either, and both copies from a newer build give one issue.
    plant("Future.json", newerSchemaFile(true));
    plant("Future.json.bak", newerSchemaFile(true));
    const WorkspaceScanResult result = store.scan();
    EXPECT_EQ(result.issues,
        (std::vector<WorkspaceLoadIssue> { { Kind::unreadable, "Future.json",
            "Could not read Future.json or its backup. Unsupported workspace schema v3; this build supports "
            "v2." } }));
    EXPECT_TRUE(fs.log().empty());
}

// A version that is no whole number of this build's range is unsupported, as a newer build's
// would be: never taken for damage, so the file is not replaced from its backup.
TEST_F(WorkspaceStoreTest, AVersionThatIsNoWholeNumberIsUnsupportedAndLeftAlone)
{
    struct Case {
        const char* version;
        const char* shown;
    };
    const Case cases[] = {
        { "3.5", "3.5" },
        { "1.5", "1.5" },
        { "1180591620717411303424", "1.1805916207174113e+21" }, // 2^70
        { "1e999", "\u221E" },
        { "-1e999", "-\u221E" },
        { "2e-1", "0.2" },
    };
    const std::string older = Store::encode(workspace("Writing", "2025-03-04T08:15:30Z"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        std::string odd = older;
        odd.replace(odd.find("\"schemaVersion\" : 2"), 19, std::string("\"schemaVersion\" : ") + c.version);
        disk.put(folder / primaryName, odd);
        disk.put(folder / backupName, older);

        const std::string message
            = std::string("Unsupported workspace schema v") + c.shown + "; this build supports v2.";
        const WorkspaceScanResult result = workspaces.scan();
        EXPECT_TRUE(result.workspaces.empty());
        EXPECT_EQ(result.issues,
            (std::vector<WorkspaceLoadIssue> {
                { Kind::unreadable, primaryName, "Could not read " + primaryName + " or its backup. " + message } }));
        EXPECT_EQ(errorOf([&] { (void)workspaces.load(workspaceID); }).description(), message);
        EXPECT_FALSE(workspaces.updateLastRestored(workspaceID, at("2025-03-05T07:58:03Z")));
        EXPECT_TRUE(disk.log().empty());
        EXPECT_EQ(disk.contents(folder / primaryName), odd);
        EXPECT_EQ(disk.contents(folder / backupName), older);
    }
}

TEST_F(WorkspaceStoreTest, AFileAndBackupThatBothFailAreReportedAndLeftAlone)
{
    plant(primaryName, "[]");
    plant(backupName, "{");
    const WorkspaceScanResult result = store.scan();
    EXPECT_TRUE(result.workspaces.empty());
    EXPECT_EQ(result.issues,
        (std::vector<WorkspaceLoadIssue> { { Kind::unreadable, primaryName,
            "Could not read " + primaryName
                + " or its backup. The workspace file is not valid: the top level must be an object." } }));
    EXPECT_TRUE(fs.log().empty());
    EXPECT_EQ(file(primaryName), "[]");
    EXPECT_EQ(file(backupName), "{");
}

TEST_F(WorkspaceStoreTest, OnlyJsonFilesAndLoneBackupsAreRead)
{
    const Workspace other = workspace("Other", "2025-03-04T08:00:00Z", uuid("11111111-2222-4333-8444-555555555555"));
    for (const char* ignored : { "Work.JSON", "notes.txt", "x.bak", ".json.bak",
             ".5b0c2e7a-8d1f-4c3b-9a6e-2f4d8b1c7e90.0D5B4C1E-3A3B-4F59-8C7A-1B2C3D4E5F60.next" })
        plant(ignored, other);
    fs.put(folder / "folder.json" / "inside.json", Store::encode(other));
    plant(primaryName, workspace("Writing", "2025-03-04T08:15:30Z"));
    plant(".hidden.json", workspace("Hidden", "2025-03-04T08:00:00Z", uuid("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE")));

    const WorkspaceScanResult result = store.scan();
    ASSERT_EQ(result.workspaces.size(), 2u);
    EXPECT_EQ(result.workspaces[0].name, "Writing");
    EXPECT_EQ(result.workspaces[1].name, "Hidden");
    // A folder named like a workspace file cannot be read.
    EXPECT_EQ(result.issues,
        (std::vector<WorkspaceLoadIssue> {
            { Kind::unreadable, "folder.json", "Could not access \u201Cfolder.json\u201D: Is a directory" } }));
    // The hidden file was moved to its identifier's name; the ignored entries stay.
    EXPECT_TRUE(file("aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee.json"));
    EXPECT_FALSE(file(".hidden.json"));
    for (const char* ignored : { "Work.JSON", "notes.txt", "x.bak", ".json.bak" })
        EXPECT_TRUE(file(ignored)) << ignored;
}

TEST_F(WorkspaceStoreTest, ListsTheMostRecentlyUpdatedFirst)
{
    store.save(workspace("Nine", "2025-03-04T09:00:00Z", uuid("00000000-0000-4000-8000-000000000009")));
    store.save(workspace("Eleven", "2025-03-04T11:00:00Z", uuid("00000000-0000-4000-8000-000000000011")));
    store.save(workspace("Ten", "2025-03-04T10:00:00Z", uuid("00000000-0000-4000-8000-000000000010")));
    EXPECT_EQ(names(), (std::vector<std::string> { "Eleven", "Ten", "Nine" }));
}

TEST_F(WorkspaceStoreTest, ALegacyFileMovesToItsIdentifierName)
{
    plant("Writing.json", workspace("Writing", "2025-03-04T08:15:30Z"));
    plant("Writing.json.bak", workspace("Writing before", "2025-03-04T08:00:00Z"));
    const WorkspaceScanResult result = store.scan();
    ASSERT_EQ(result.workspaces.size(), 1u);
    EXPECT_TRUE(result.issues.empty());
    EXPECT_EQ(fs.fileNames(folder), std::vector<std::string> { primaryName });
    EXPECT_EQ(nameIn(primaryName), "Writing");

    // A failed move leaves it listed from the legacy file, with an issue.
    FakeFileSystem disk;
    disk.put(folder / "Writing.json", Store::encode(workspace("Writing", "2025-03-04T08:15:30Z")));
    disk.failWhenNameEndsWith(Op::remove, "Writing.json", EACCES);
    const WorkspaceScanResult failed = WorkspaceStore(folder, disk).scan();
    ASSERT_EQ(failed.workspaces.size(), 1u);
    EXPECT_EQ(failed.issues,
        (std::vector<WorkspaceLoadIssue> {
            { Kind::migrationFailed, "Writing.json", "Could not migrate Writing to collision-safe storage." } }));
}

// A lone backup that holds a workspace stands for its identifier's file, so a legacy copy of the
// same workspace is not moved onto that name: whichever of the two a scan reads first, both
// copies are kept and compared, the later one is listed, and nothing is reported that is not
// there. A lone backup that cannot be read at all does not hold the name.
TEST_F(WorkspaceStoreTest, ALegacyCopyIsNotMovedOverALoneBackup)
{
    struct Case {
        const char* backup;
        std::string backupBytes;
        const char* listed;
        std::vector<Kind> issues;
        bool legacyStays;
    };
    const std::vector<Case> cases {
        { "a newer version", Store::encode(workspace("Backup", "2025-03-04T09:00:00Z")), "Backup",
            { Kind::recoveredBackup, Kind::duplicateIdentity }, true },
        { "one from a newer build", newerSchemaFile(true), "Legacy", { Kind::unreadable }, true },
        { "damaged bytes", "{", "Legacy", {}, false },
    };
    for (const auto& c : cases) {
        for (const char* legacy : { ".early.json", "zz-late.json" }) {
            SCOPED_TRACE(std::string(c.backup) + ", " + legacy);
            FakeFileSystem disk;
            WorkspaceStore workspaces(folder, disk);
            const std::string legacyBytes = Store::encode(workspace("Legacy", "2025-03-04T08:00:00Z"));
            disk.put(folder / legacy, legacyBytes);
            disk.put(folder / backupName, c.backupBytes);

            const WorkspaceScanResult result = workspaces.scan();
            ASSERT_EQ(result.workspaces.size(), 1u);
            EXPECT_EQ(result.workspaces[0].name, c.listed);
            std::vector<Kind> kinds;
            for (const auto& issue : result.issues)
                kinds.push_back(issue.kind);
            std::sort(kinds.begin(), kinds.end());
            // The lone backup's location is read after every file, so a damaged backup whose
            // location the legacy copy has taken meanwhile is never read.
            EXPECT_EQ(kinds, c.issues);
            EXPECT_EQ(disk.contents(folder / legacy).has_value(), c.legacyStays);
            if (c.legacyStays) {
                EXPECT_EQ(disk.contents(folder / legacy), legacyBytes);
                EXPECT_EQ(disk.contents(folder / backupName), c.backupBytes);
            }
            EXPECT_EQ(workspaces.load(workspaceID).name, c.listed);
        }
    }
}

// A person renames or moves a workspace's file by hand (edited, or as saved): the file lists as it
// is, wherever its name sorts, and the backup its old name left (the version before the last save,
// never newer) brings nothing back: no file is written in its place and nothing is reported.
TEST_F(WorkspaceStoreTest, AFileRenamedByHandListsAsItIsAndItsLeftBackupBringsNothingBack)
{
    for (const char* backupTime : { "2025-03-04T08:00:00Z", "2025-03-04T09:00:00Z" }) {
        for (const char* renamed : { ".early.json", "zz-late.json" }) {
            SCOPED_TRACE(std::string(renamed) + ", the backup updated " + backupTime);
            FakeFileSystem disk;
            WorkspaceStore workspaces(folder, disk);
            workspaces.save(workspace("Before", backupTime));
            workspaces.save(workspace("Saved", "2025-03-04T09:00:00Z"));
            const std::string backupBytes = *disk.contents(folder / backupName);
            // Edited by hand (its time untouched) and given another name.
            std::string edited = *disk.contents(folder / primaryName);
            const std::string savedName = "\"name\" : \"Saved\"";
            edited.replace(edited.find(savedName), savedName.size(), "\"name\" : \"Edited\"");
            disk.put(folder / renamed, edited);
            disk.remove(folder / primaryName);

            const WorkspaceScanResult result = workspaces.scan();
            ASSERT_EQ(result.workspaces.size(), 1u);
            EXPECT_EQ(result.workspaces[0].name, "Edited");
            EXPECT_TRUE(result.issues.empty()) << result.issues.front().message;
            EXPECT_FALSE(disk.contents(folder / primaryName).has_value());
            EXPECT_EQ(disk.contents(folder / renamed), edited);
            EXPECT_EQ(disk.contents(folder / backupName), backupBytes);
            EXPECT_EQ(workspaces.load(workspaceID).name, "Edited");
        }
    }
}

TEST_F(WorkspaceStoreTest, FileNamesComeOnlyFromTheParsedIdentifier)
{
    std::string hostile = Store::encode(workspace("Escape", "2025-03-04T08:15:30Z"));
    hostile.replace(hostile.find("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90"), 36, "..\\/..\\/..\\/etc\\/passwd");
    plant("escape.json", hostile);
    const WorkspaceScanResult result = store.scan();
    EXPECT_TRUE(result.workspaces.empty());
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0].kind, Kind::unreadable);
    EXPECT_TRUE(fs.log().empty());

    // An identifier in upper case or mixed case still names the lower-case file.
    std::string mixed = Store::encode(workspace("Mixed", "2025-03-04T08:15:30Z"));
    mixed.replace(mixed.find("5B0C2E7A"), 8, "5b0C2e7A");
    plant("mixed.json", mixed);
    EXPECT_EQ(names(), std::vector<std::string> { "Mixed" });
    EXPECT_EQ(nameIn(primaryName), "Mixed");
}

// Two copies of one identifier: the scan lists the later one; every read by identifier acts on
// that same copy, wherever it lives; nothing the user saved is overwritten.
TEST_F(WorkspaceStoreTest, ReadsByIdentifierActOnTheCopyTheScanLists)
{
    plant(primaryName, workspace("Older", "2025-03-04T08:00:00Z"));
    plant("Copy.json", workspace("Newer", "2025-03-04T09:00:00Z"));
    const std::string newerBytes = *file("Copy.json");

    const WorkspaceScanResult result = store.scan();
    ASSERT_EQ(result.workspaces.size(), 1u);
    EXPECT_EQ(result.workspaces[0].name, "Newer");
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0].kind, Kind::duplicateIdentity);
    EXPECT_EQ(store.load(workspaceID).name, "Newer");

    // Restoring records the time on the listed copy (its update time unchanged).
    EXPECT_TRUE(store.updateLastRestored(workspaceID, at("2025-03-05T07:58:03Z")));
    Workspace shown = store.scan().workspaces.at(0);
    EXPECT_EQ(shown.name, "Newer");
    EXPECT_EQ(shown.lastRestoredAt, at("2025-03-05T07:58:03Z"));
    EXPECT_EQ(store.load(workspaceID).lastRestoredAt, at("2025-03-05T07:58:03Z"));

    // A rename reads the listed copy fresh and saves it.
    Workspace renamed = store.load(workspaceID);
    renamed.name = "Renamed";
    renamed.updatedAt = at("2025-03-05T10:00:00Z");
    store.save(renamed);
    EXPECT_EQ(names(), std::vector<std::string> { "Renamed" });
    EXPECT_EQ(store.load(workspaceID).lastRestoredAt, at("2025-03-05T07:58:03Z"));
    EXPECT_EQ(file("Copy.json"), newerBytes);
    EXPECT_EQ(nameIn(backupName), "Newer");

    // Deleting removes every copy, and nothing comes back.
    store.deleteWorkspace(workspaceID);
    EXPECT_TRUE(fs.fileNames(folder).empty());
    EXPECT_TRUE(store.scan().workspaces.empty());
    EXPECT_TRUE(store.scan().issues.empty());
}

TEST_F(WorkspaceStoreTest, TwoLegacyCopiesInEitherOrderListAndLoadTheNewer)
{
    for (const bool newerFirst : { true, false }) {
        SCOPED_TRACE(newerFirst ? "newer read first" : "older read first");
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        disk.put(
            folder / (newerFirst ? "a.json" : "b.json"), Store::encode(workspace("Newer", "2025-03-04T09:00:00Z")));
        disk.put(
            folder / (newerFirst ? "b.json" : "a.json"), Store::encode(workspace("Older", "2025-03-04T08:00:00Z")));

        const WorkspaceScanResult result = workspaces.scan();
        ASSERT_EQ(result.workspaces.size(), 1u);
        EXPECT_EQ(result.workspaces[0].name, "Newer");
        ASSERT_EQ(result.issues.size(), 1u);
        EXPECT_EQ(result.issues[0].kind, Kind::duplicateIdentity);
        EXPECT_EQ(result.issues[0].fileName, "b.json");
        // The copy read first was moved to the identifier's name; the other stays.
        EXPECT_EQ(Store::decode(*disk.contents(folder / primaryName)).name, newerFirst ? "Newer" : "Older");
        EXPECT_EQ(disk.fileNames(folder).size(), 2u);

        EXPECT_EQ(workspaces.load(workspaceID).name, "Newer");
        EXPECT_EQ(workspaces.scan().workspaces.at(0).name, "Newer");
    }
}

TEST_F(WorkspaceStoreTest, OnEqualTimesTheIdentifierFileWins)
{
    for (const char* legacy : { "0-first.json", "zz-last.json" }) {
        SCOPED_TRACE(legacy);
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        disk.put(folder / primaryName, Store::encode(workspace("Own", "2025-03-04T09:00:00Z")));
        disk.put(folder / legacy, Store::encode(workspace("Stray", "2025-03-04T09:00:00Z")));
        EXPECT_EQ(workspaces.scan().workspaces.at(0).name, "Own");
        EXPECT_EQ(workspaces.load(workspaceID).name, "Own");
    }
}

TEST_F(WorkspaceStoreTest, ReadsByIdentifierNeverGiveAnotherWorkspace)
{
    // A file under one identifier's name holding another identifier.
    const Uuid other = uuid("11111111-2222-4333-8444-555555555555");
    plant(primaryName, workspace("Other", "2025-03-04T09:00:00Z", other));
    EXPECT_TRUE(errorOf([&] { (void)store.load(workspaceID); }).is(Error::Domain::File, Error::fileNoSuchFileCode));
    EXPECT_FALSE(store.updateLastRestored(workspaceID, at("2025-03-05T07:58:03Z")));
    EXPECT_EQ(store.load(other).name, "Other");
    // Nor does a deletion remove it.
    EXPECT_TRUE(
        errorOf([&] { store.deleteWorkspace(workspaceID); }).is(Error::Domain::File, Error::fileNoSuchFileCode));
    EXPECT_EQ(nameIn(primaryName), "Other");
    EXPECT_TRUE(fs.log().empty());
}

TEST_F(WorkspaceStoreTest, DeleteRemovesTheBackupBeforeTheFile)
{
    store.save(workspace("First", "2025-03-04T08:00:00Z"));
    store.save(workspace("Second", "2025-03-04T09:00:00Z"));
    fs.clearLog();
    store.deleteWorkspace(workspaceID);
    EXPECT_EQ(fs.log(), (std::vector<std::string> { "remove " + backupName, "remove " + primaryName }));
    EXPECT_TRUE(fs.fileNames(folder).empty());

    // Stopped after its first step, the workspace is still there as it was: no backup brings an
    // older version back.
    for (int step = 0; step < 2; ++step) {
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        workspaces.save(workspace("First", "2025-03-04T08:00:00Z"));
        workspaces.save(workspace("Second", "2025-03-04T09:00:00Z"));
        disk.crashAfter(step);
        EXPECT_THROW(workspaces.deleteWorkspace(workspaceID), SimulatedCrash);
        disk.restart();
        const WorkspaceScanResult result = workspaces.scan();
        ASSERT_EQ(result.workspaces.size(), 1u);
        EXPECT_EQ(result.workspaces[0].name, "Second");
        EXPECT_TRUE(result.issues.empty());
    }
}

// A deletion reads every file of the folder for copies of the workspace: a copy under another name
// is found however its identifier is written (the bytes are searched blind to case before they are
// decoded), and a file that holds another workspace stays.
TEST_F(WorkspaceStoreTest, DeleteFindsCopiesWhateverTheCaseOfTheirIdentifier)
{
    // An identifier with letters at both ends.
    const std::string upper = "A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5D";
    const Uuid id = uuid(upper.c_str());
    const struct {
        const char* spelling;
        std::string id;
    } cases[] = {
        { "upper case", upper },
        { "lower case", "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d" },
        { "mixed case", "a1B2c3D4-E5f6-4a7B-8C9d-0e1F2A3b4c5D" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelling);
        FakeFileSystem disk;
        WorkspaceStore workspaces(folder, disk);
        workspaces.save(workspace("Own", "2025-03-04T08:00:00Z", id));
        std::string copy = Store::encode(workspace("Copy", "2025-03-04T07:00:00Z", id));
        copy.replace(copy.find(upper), upper.size(), c.id);
        disk.put(folder / "Copy.json", copy);
        disk.put(folder / "Other.json",
            Store::encode(workspace("Other", "2025-03-04T08:00:00Z", uuid("A1B2C3D4-E5F6-4A7B-8C9D-0E1F2A3B4C5E"))));

        workspaces.deleteWorkspace(id);
        EXPECT_EQ(disk.fileNames(folder), std::vector<std::string> { "Other.json" });
        const WorkspaceScanResult result = workspaces.scan();
        ASSERT_EQ(result.workspaces.size(), 1u);
        EXPECT_EQ(result.workspaces[0].name, "Other");
    }
}

TEST_F(WorkspaceStoreTest, DeleteOfWhatIsNotThere)
{
    // No file: the no-such-file error, nothing changed.
    const Error missing = errorOf([&] { store.deleteWorkspace(workspaceID); });
    EXPECT_TRUE(missing.is(Error::Domain::File, Error::fileNoSuchFileCode));
    EXPECT_EQ(missing.description(), "The file doesn\u2019t exist.");

    // A lone backup, readable or not, is no file of the workspace: the no-such-file error, and it
    // stays (a scan brings it back as the file).
    for (const std::string& lone : { std::string("{"), Store::encode(workspace("Lone", "2025-03-04T08:00:00Z")) }) {
        plant(backupName, lone);
        fs.clearLog();
        EXPECT_TRUE(
            errorOf([&] { store.deleteWorkspace(workspaceID); }).is(Error::Domain::File, Error::fileNoSuchFileCode));
        EXPECT_EQ(file(backupName), lone);
        EXPECT_TRUE(fs.log().empty());
    }

    // A file without backup is deleted.
    store.save(workspace("Solo", "2025-03-04T08:00:00Z", uuid("11111111-2222-4333-8444-555555555555")));
    store.deleteWorkspace(uuid("11111111-2222-4333-8444-555555555555"));
    EXPECT_FALSE(file("11111111-2222-4333-8444-555555555555.json"));

    // A failed removal is thrown.
    fs.clearFailures();
    store.save(workspace("Kept", "2025-03-04T08:00:00Z"));
    fs.failWhenNameEndsWith(Op::remove, primaryName, EACCES);
    EXPECT_EQ(errorOf([&] { store.deleteWorkspace(workspaceID); }).code(), EACCES);
}

TEST_F(WorkspaceStoreTest, DeleteReachesAWorkspaceThatStillHasALegacyName)
{
    plant("Writing.json", workspace("Writing", "2025-03-04T08:15:30Z"));
    plant("Writing.json.bak", workspace("Writing before", "2025-03-04T08:00:00Z"));
    fs.failWhenNameEndsWith(Op::move, primaryName);
    const WorkspaceScanResult result = store.scan();
    ASSERT_EQ(result.issues.size(), 1u);
    EXPECT_EQ(result.issues[0].kind, Kind::migrationFailed);

    store.deleteWorkspace(workspaceID);
    EXPECT_TRUE(fs.fileNames(folder).empty());
    EXPECT_TRUE(store.scan().workspaces.empty());
}

TEST_F(WorkspaceStoreTest, LoadsByNameWithoutRegardToCase)
{
    store.save(workspace("Work", "2025-03-04T08:00:00Z", uuid("00000000-0000-4000-8000-000000000001")));
    store.save(workspace("WORK", "2025-03-04T09:00:00Z", uuid("00000000-0000-4000-8000-000000000002")));
    store.save(workspace("\xC3\x89t\xC3\xA9", "2025-03-04T07:00:00Z", uuid("00000000-0000-4000-8000-000000000003")));

    EXPECT_EQ(store.load(std::string_view("work")).id(), uuid("00000000-0000-4000-8000-000000000002"));
    EXPECT_EQ(store.load(std::string_view("\xC3\xA9T\xC3\x89")).name, "\xC3\x89t\xC3\xA9");
    EXPECT_TRUE(errorOf([&] {
        (void)store.load(std::string_view("Works"));
    }).is(Error::Domain::File, Error::fileNoSuchFileCode));
}

TEST_F(WorkspaceStoreTest, UpdatingTheLastRestoredTime)
{
    // Of a removed workspace: no, and no file is made.
    EXPECT_FALSE(store.updateLastRestored(workspaceID, at("2025-03-05T07:58:03Z")));
    EXPECT_TRUE(fs.log().empty());

    store.save(workspace("Writing", "2025-03-04T08:15:30Z"));
    EXPECT_TRUE(store.updateLastRestored(workspaceID, at("2025-03-05T07:58:03Z")));
    Workspace expected = workspace("Writing", "2025-03-04T08:15:30Z");
    expected.lastRestoredAt = at("2025-03-05T07:58:03Z");
    EXPECT_EQ(file(primaryName), Store::encode(expected));

    // A failed save is thrown.
    fs.failWhenNameEndsWith(Op::writeAtomically, ".next");
    EXPECT_THROW((void)store.updateLastRestored(workspaceID, at("2025-03-06T07:00:00Z")), Error);
}

// Another program writes the workspace's file after an update read it: the update saves over the
// version it read only, so it reads the file again and makes its change there. Whichever way the
// workspace was read (its own file alone, the folder's resolution, a copy under another name) and
// whenever the other write lands before the replace, both changes are in the file, and the backup
// holds the other program's version.
TEST_F(WorkspaceStoreTest, AnUpdateSavesOnlyOverTheVersionItRead)
{
    const auto outsideEdit = [](FakeFileSystem& disk, const std::string& name) {
        Workspace edited = Store::decode(*disk.contents(folder / name));
        edited.icon = "bolt";
        disk.put(folder / name, Store::encode(edited));
    };
    struct Case {
        const char* what;
        std::string file; // where the workspace is
        std::optional<Timestamp> listedAt;
        std::function<void(FakeFileSystem&, std::function<void()>)> at;
        const char* backupAfter; // the name in the backup afterwards ("" none)
    };
    const auto afterRead = [](const std::string& name) {
        return [name](FakeFileSystem& disk, std::function<void()> write) { disk.afterNextRead(name, write); };
    };
    const std::vector<Case> cases {
        { "its own file read alone", primaryName, at("2025-03-04T08:00:00Z"), afterRead(primaryName), "Writing" },
        { "the folder's resolution", primaryName, std::nullopt, afterRead(primaryName), "Writing" },
        { "during the save, after the backup's copy", primaryName, std::nullopt,
            [](FakeFileSystem& disk, std::function<void()> write) { disk.beforeNext(Op::replace, backupName, write); },
            "Writing" },
        { "a copy under another name", "Writing.json", std::nullopt, afterRead("Writing.json"), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        disk.put(folder / c.file, Store::encode(workspace("Writing", "2025-03-04T08:00:00Z")));
        c.at(disk, [&] { outsideEdit(disk, c.file); });
        int edits = 0;
        const Workspace saved = workspaces.update(
            workspaceID,
            [&](Workspace& stored) {
                ++edits;
                stored.name = "Renamed";
            },
            c.listedAt);
        EXPECT_EQ(edits, 2);
        EXPECT_EQ(saved.icon, "bolt");
        const Workspace stored = Store::decode(*disk.contents(folder / primaryName));
        EXPECT_EQ(stored.name, "Renamed");
        EXPECT_EQ(stored.icon, "bolt");
        const auto backup = disk.contents(folder / backupName);
        EXPECT_EQ(backup ? Store::decode(*backup).name : "", c.backupAfter);
        if (backup) {
            EXPECT_EQ(Store::decode(*backup).icon, "bolt");
        }
        const std::vector<std::string> files = disk.fileNames(folder);
        EXPECT_EQ(
            std::count_if(files.begin(), files.end(), [](const std::string& name) { return name.ends_with(".next"); }),
            0);
    }
}

// Another program removes the workspace after an update read it: nothing is written (no file
// comes back), and the update fails as a read of a removed workspace does.
TEST_F(WorkspaceStoreTest, AnUpdateOfAWorkspaceRemovedAfterItsReadWritesNothing)
{
    struct Case {
        const char* what;
        std::function<void(const WorkspaceStore&)> update;
    };
    const std::vector<Case> cases {
        { "an update",
            [](const WorkspaceStore& workspaces) {
                const Error error = errorOf(
                    [&] { workspaces.update(workspaceID, [](Workspace& stored) { stored.name = "Renamed"; }); });
                EXPECT_TRUE(error.is(Error::Domain::File, Error::fileNoSuchFileCode)) << error.description();
            } },
        { "the restore's time",
            [](const WorkspaceStore& workspaces) {
                EXPECT_FALSE(
                    workspaces.updateLastRestored(workspaceID, at("2025-03-05T07:58:03Z"), at("2025-03-04T08:00:00Z")));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        workspaces.save(workspace("Writing", "2025-03-04T08:00:00Z"));
        workspaces.save(workspace("Writing", "2025-03-04T08:00:00Z"));
        disk.clearLog();
        disk.afterNextRead(primaryName, [&] {
            disk.remove(folder / backupName);
            disk.remove(folder / primaryName);
        });
        c.update(workspaces);
        EXPECT_EQ(disk.log(), (std::vector<std::string> { "remove " + backupName, "remove " + primaryName }));
        EXPECT_TRUE(disk.fileNames(folder).empty());
    }
}

// A file that another program changes every time it is read: the update reads it a few times, then
// fails saying so, with that program's last version in place and the backup as it was.
TEST_F(WorkspaceStoreTest, AnUpdateOfAFileThatKeepsChangingFailsAndKeepsTheOtherVersion)
{
    FakeFileSystem& disk = fs;
    const WorkspaceStore& workspaces = store;
    workspaces.save(workspace("Writing", "2025-03-04T08:00:00Z"));
    workspaces.save(workspace("Writing", "2025-03-04T08:00:00Z"));
    const auto backup = disk.contents(folder / backupName);
    int writes = 0;
    std::function<void()> change = [&] {
        Workspace edited = Store::decode(*disk.contents(folder / primaryName));
        edited.icon = "bolt " + std::to_string(++writes);
        disk.put(folder / primaryName, Store::encode(edited));
        disk.afterNextRead(primaryName, change);
    };
    disk.afterNextRead(primaryName, change);
    int edits = 0;
    const Error error = errorOf([&] {
        workspaces.update(workspaceID, [&](Workspace& stored) {
            ++edits;
            stored.name = "Renamed";
        });
    });
    disk.afterNextRead(primaryName, [] {});
    EXPECT_EQ(error.description(),
        "Could not save \u201CRenamed\u201D: another program keeps changing its file, and its version was kept.");
    EXPECT_EQ(edits, WorkspaceStore::updateAttempts);
    const Workspace stored = Store::decode(*disk.contents(folder / primaryName));
    EXPECT_EQ(stored.name, "Writing");
    EXPECT_EQ(stored.icon, "bolt " + std::to_string(writes));
    EXPECT_EQ(disk.contents(folder / backupName), backup);
    EXPECT_FALSE(hasTemporaryFiles());
}

// Two workspaces' files swapped by hand (each holds the other's identifier): both are listed, and
// an update of either (a rename) neither replaces the other's file nor leaves it in a backup, where
// no scan lists it. The other workspace goes to its own name, and both are listed afterwards.
TEST_F(WorkspaceStoreTest, AnUpdateOfOneOfTwoSwappedFilesKeepsTheOther)
{
    const Uuid otherID = uuid("00000000-0000-4000-8000-000000000002");
    const std::string otherName = "00000000-0000-4000-8000-000000000002.json";
    for (const bool updateOther : { false, true }) {
        SCOPED_TRACE(updateOther ? "the other updated" : "the first updated");
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        const Workspace first = workspace("Writing", "2025-03-04T08:00:00Z");
        const Workspace second = workspace("Reading", "2025-03-04T09:00:00Z", otherID);
        disk.put(folder / otherName, Store::encode(first));
        disk.put(folder / primaryName, Store::encode(second));
        std::vector<std::string> listed;
        for (const auto& w : workspaces.scan().workspaces)
            listed.push_back(w.name);
        EXPECT_EQ(listed, (std::vector<std::string> { "Reading", "Writing" }));

        (void)workspaces.update(updateOther ? otherID : workspaceID, [](Workspace& stored) { stored.name += "!"; });
        listed.clear();
        for (const auto& w : workspaces.scan().workspaces)
            listed.push_back(w.name);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed,
            (std::vector<std::string> { updateOther ? "Reading!" : "Reading", updateOther ? "Writing" : "Writing!" }));
        EXPECT_EQ(Store::decode(*disk.contents(folder / primaryName)).id(), workspaceID);
        EXPECT_EQ(Store::decode(*disk.contents(folder / otherName)).id(), otherID);
        for (const auto& name : disk.fileNames(folder)) {
            if (name.ends_with(".bak")) {
                EXPECT_EQ(Store::decode(*disk.contents(folder / name)).id().toLowerString() + ".json.bak", name);
            }
        }
    }
}

// Two workspaces' files swapped by hand, their backups left where they were: a deletion of either
// removes its file and its own backup, wherever they are, and leaves the other workspace's file and
// backup. Nothing brings the deleted workspace back, and the other one stays listed.
TEST_F(WorkspaceStoreTest, ADeletionOfOneOfTwoSwappedFilesKeepsTheOthersBackup)
{
    const Uuid otherID = uuid("00000000-0000-4000-8000-000000000002");
    const std::string otherName = "00000000-0000-4000-8000-000000000002.json";
    FakeFileSystem disk;
    const WorkspaceStore workspaces(folder, disk);
    disk.put(folder / otherName, Store::encode(workspace("Writing", "2025-03-04T08:00:00Z")));
    disk.put(folder / (primaryName + ".bak"), Store::encode(workspace("Writing", "2025-03-04T07:00:00Z")));
    disk.put(folder / primaryName, Store::encode(workspace("Reading", "2025-03-04T09:00:00Z", otherID)));
    disk.put(folder / (otherName + ".bak"), Store::encode(workspace("Reading", "2025-03-04T07:00:00Z", otherID)));

    workspaces.deleteWorkspace(workspaceID);
    EXPECT_EQ(disk.fileNames(folder), (std::vector<std::string> { otherName + ".bak", primaryName }));
    for (int scans = 0; scans < 3; ++scans) {
        std::vector<std::string> listed;
        for (const auto& w : workspaces.scan().workspaces)
            listed.push_back(w.name);
        EXPECT_EQ(listed, std::vector<std::string> { "Reading" });
    }
}

// Another program writes a file that a scan's move of a legacy name, or a deletion, has read, before
// that file's removal: the write is never lost. The move leaves the file where it is (and takes
// back the copy it wrote), so the next scan reads and moves what it holds now; the deletion fails
// saying so, with the other program's version in place. A file that holds another workspace now
// stays, and a deletion of the workspace it held ends.
TEST_F(WorkspaceStoreTest, AWriteOfAnotherProgramBeforeARemovalIsNeverLost)
{
    const Workspace edited = workspace("Edited", "2025-03-04T09:00:00Z");
    const Workspace other = workspace("Other", "2025-03-04T09:00:00Z", uuid("00000000-0000-4000-8000-000000000002"));
    struct Case {
        const char* what;
        std::string file; // where the workspace is, and what the other program writes
        Workspace written;
        bool scan; // else a deletion
        std::string error; // the deletion's ("" none)
        std::vector<std::string> listedAfter; // by the scans that follow
    };
    const std::string changed
        = "Could not delete \u201CWriting\u201D: another program changed its file meanwhile, and its version was kept.";
    const std::vector<Case> cases {
        { "a legacy file moved, then edited", "Writing.json", edited, true, "", { "Edited" } },
        { "a legacy file moved, then holding another workspace", "Writing.json", other, true, "", { "Other" } },
        { "a deletion, its file edited", primaryName, edited, false, changed, { "Edited" } },
        { "a deletion, its legacy file edited", "Writing.json", edited, false, changed, { "Edited" } },
        { "a deletion, its file holding another workspace", primaryName, other, false, "", { "Other" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        disk.put(folder / c.file, Store::encode(workspace("Writing", "2025-03-04T08:00:00Z")));
        if (c.file == primaryName)
            disk.put(folder / backupName, Store::encode(workspace("Writing", "2025-03-04T07:00:00Z")));
        const auto write = [&] { disk.put(folder / c.file, Store::encode(c.written)); };
        std::string error;
        try {
            if (c.scan) {
                // Once the move has read the file again and checked it, as its copy takes the name.
                disk.beforeNext(Op::move, primaryName, write);
                (void)workspaces.scan();
            } else {
                disk.afterNextRead(c.file, write);
                workspaces.deleteWorkspace(workspaceID);
            }
        } catch (const Error& failure) {
            error = failure.description();
        }
        EXPECT_EQ(error, c.error);
        std::vector<std::string> listed;
        for (int scans = 0; scans < 2; ++scans) {
            listed.clear();
            for (const auto& w : workspaces.scan().workspaces)
                listed.push_back(w.name);
        }
        EXPECT_EQ(listed, c.listedAfter);
        const std::vector<std::string> files = disk.fileNames(folder);
        EXPECT_FALSE(
            std::any_of(files.begin(), files.end(), [](const std::string& name) { return name.ends_with(".next"); }));
    }
}

// A scan repairs what it read, but a write of this process may land between its read and its
// repair (another store of the folder, as the model's operations use on their own thread): the
// repair then checks its reason again and leaves what that write did. Nothing saved since is
// overwritten, and nothing deleted since comes back.
TEST_F(WorkspaceStoreTest, AScanNeverUndoesAWriteThatLandedAfterItsRead)
{
    const Workspace before = workspace("Before", "2025-03-04T08:00:00Z");
    const Workspace after = workspace("After", "2025-03-04T09:00:00Z");
    struct Case {
        const char* what;
        std::string readFirst; // the file whose read the write follows
        std::function<void(FakeFileSystem&)> plant;
        std::function<void(const WorkspaceStore&)> write;
        std::vector<std::string> files; // the folder afterwards
        std::string inPrimary; // the name the identifier's file holds then ("" none)
        std::vector<std::string> listed; // "-": not checked
    };
    const auto damagedWithBackup = [&](FakeFileSystem& disk) {
        disk.put(folder / primaryName, "{ damaged");
        disk.setAge(folder / primaryName, std::chrono::minutes(1));
        disk.put(folder / backupName, Store::encode(before));
    };
    const auto legacy = [&](FakeFileSystem& disk) { disk.put(folder / "Writing.json", Store::encode(before)); };
    const std::vector<Case> cases {
        { "a save over a damaged file", primaryName, damagedWithBackup,
            [&](const WorkspaceStore& other) { other.save(after); },
            { primaryName, backupName, primaryName + ".damaged" }, "After", { "After" } },
        { "a deletion of a damaged file", primaryName, damagedWithBackup,
            [&](const WorkspaceStore& other) { other.deleteWorkspace(workspaceID); }, {}, "", {} },
        { "a deletion of a legacy file", "Writing.json", legacy,
            [&](const WorkspaceStore& other) { other.deleteWorkspace(workspaceID); }, {}, "", { "-" } },
        { "a save of a legacy file's workspace", "Writing.json", legacy,
            [&](const WorkspaceStore& other) { other.save(after); }, { primaryName, "Writing.json" }, "After",
            { "-" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeFileSystem disk;
        c.plant(disk);
        const WorkspaceStore scanning(folder, disk);
        const WorkspaceStore other(folder, disk);
        disk.afterNextRead(c.readFirst, [&] { c.write(other); });
        const WorkspaceScanResult result = scanning.scan();
        EXPECT_EQ(disk.fileNames(folder), c.files);
        const auto bytes = disk.contents(folder / primaryName);
        EXPECT_EQ(bytes ? Store::decode(*bytes).name : "", c.inPrimary);
        if (c.listed != std::vector<std::string> { "-" }) {
            std::vector<std::string> listed;
            for (const auto& w : result.workspaces)
                listed.push_back(w.name);
            EXPECT_EQ(listed, c.listed);
        }
        for (const auto& issue : result.issues)
            EXPECT_NE(issue.kind, Kind::recoveredBackup) << issue.message;
    }
}

// A file that could not be read may hold a newer version than its backup (the user may not read
// it, the disk failed, a link loops, it went away): the scan reports it, lists nothing for it and
// replaces nothing, a save over it fails rather than lose it, and the next scan reads it again.
TEST_F(WorkspaceStoreTest, AFileThatCouldNotBeReadIsReportedAndNeverReplacedFromItsBackup)
{
    struct Case {
        int error;
        std::string message;
    };
    const std::vector<Case> cases {
        { EACCES, "Could not access \u201C" + primaryName + "\u201D: Permission denied. The file was left as it is." },
        { EIO, "Could not access \u201C" + primaryName + "\u201D: Input/output error. The file was left as it is." },
        { ELOOP,
            "Could not access \u201C" + primaryName
                + "\u201D: Too many levels of symbolic links. The file was left as it is." },
        { ENOENT,
            "Could not access \u201C" + primaryName
                + "\u201D: No such file or directory. The file was left as it is." },
    };
    const std::string newer = Store::encode(workspace("Newer", "2025-03-04T09:00:00Z"));
    const std::string older = Store::encode(workspace("Older", "2025-03-04T08:00:00Z"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        disk.put(folder / primaryName, newer);
        disk.setAge(folder / primaryName, std::chrono::minutes(10));
        disk.put(folder / backupName, older);
        disk.failWhenNameEndsWith(Op::readAll, primaryName, c.error);

        const WorkspaceLibraryScan first = workspaces.scan(nullptr);
        EXPECT_TRUE(first.workspaces.empty());
        EXPECT_EQ(first.issues, (std::vector<WorkspaceLoadIssue> { { Kind::unreadable, primaryName, c.message } }));
        // (A file that went away is no file to keep: a save makes it anew.)
        if (c.error != ENOENT) {
            EXPECT_EQ(errorOf([&] { workspaces.save(workspace("Saved", "2025-03-04T10:00:00Z")); }).code(), c.error);
            EXPECT_TRUE(disk.log().empty());
        }
        EXPECT_EQ(disk.contents(folder / primaryName), newer);
        EXPECT_EQ(disk.contents(folder / backupName), older);

        // Readable again, unchanged: the next scan reads it and lists it.
        disk.clearFailures();
        const WorkspaceLibraryScan second = workspaces.scan(first.files.get());
        EXPECT_EQ(second.filesRead, 1u);
        ASSERT_EQ(second.workspaces.size(), 1u);
        EXPECT_EQ(second.workspaces[0]->name, "Newer");
        EXPECT_TRUE(second.issues.empty());
    }
}

// Bytes that do not decode in a file changed within the last few seconds are most likely a write
// in progress by another program: the file is left alone and listed as an issue, and the scan
// says to look again. Once written whole, the next scan lists it; once it has stayed damaged long
// enough, the next scan (its identity unchanged) repairs it from the backup.
TEST_F(WorkspaceStoreTest, AFileStillBeingWrittenIsLeftAloneUntilItSettles)
{
    const std::string full = Store::encode(workspace("Newer", "2025-03-04T09:00:00Z"));
    const std::string half = full.substr(0, full.size() / 2);
    const std::string older = Store::encode(workspace("Older", "2025-03-04T08:00:00Z"));
    for (const bool finished : { true, false }) {
        SCOPED_TRACE(finished ? "the writer finishes" : "the writer stopped half-way");
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        disk.put(folder / primaryName, half);
        disk.put(folder / backupName, older);

        const WorkspaceLibraryScan first = workspaces.scan(nullptr);
        EXPECT_TRUE(first.workspaces.empty());
        EXPECT_EQ(first.issues,
            (std::vector<WorkspaceLoadIssue> { { Kind::unreadable, primaryName,
                "Could not read " + primaryName
                    + " while another program changes it; it will be read again once it settles." } }));
        EXPECT_TRUE(first.settling);
        EXPECT_TRUE(disk.log().empty());
        EXPECT_EQ(disk.contents(folder / primaryName), half);

        if (finished) {
            disk.put(folder / primaryName, full);
        } else {
            disk.setAge(folder / primaryName, FileIdentity::settleTime - std::chrono::seconds(1));
            EXPECT_TRUE(workspaces.scan(first.files.get()).workspaces.empty());
            EXPECT_TRUE(disk.log().empty());
            disk.setAge(folder / primaryName, FileIdentity::settleTime);
        }
        const WorkspaceLibraryScan second = workspaces.scan(first.files.get());
        EXPECT_FALSE(second.settling);
        ASSERT_EQ(second.workspaces.size(), 1u);
        EXPECT_EQ(second.workspaces[0]->name, finished ? "Newer" : "Older");
        EXPECT_EQ(disk.contents(folder / primaryName), finished ? full : older);
        EXPECT_EQ(disk.contents(folder / backupName), older);
        EXPECT_EQ(disk.contents(folder / (primaryName + ".damaged")),
            finished ? std::nullopt : std::optional<std::string>(half));
    }
}

// A file a scan read, damaged since and changed lately (another program most likely writing it):
// the next scans, given the readings before, list its workspace as it was read (the same record),
// with an issue naming it, for as long as the file settles, and repair nothing from that version.
// Once it has settled, the backup stands for it and its bytes are kept beside it; without a backup
// it is reported, naming the workspace it held, and left as it is. A scan without the readings
// before knows of no version to show.
TEST_F(WorkspaceStoreTest, AFileDamagedWhileItSettlesKeepsTheVersionReadBefore)
{
    const std::string known = Store::encode(workspace("Known", "2025-03-04T09:00:00Z"));
    const std::string older = Store::encode(workspace("Older", "2025-03-04T08:00:00Z"));
    const std::string damaged = known.substr(0, known.size() / 2);
    for (const bool withBackup : { true, false }) {
        SCOPED_TRACE(withBackup ? "with a backup" : "without a backup");
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        disk.put(folder / primaryName, known);
        if (withBackup)
            disk.put(folder / backupName, older);
        const WorkspaceLibraryScan first = workspaces.scan(nullptr);
        ASSERT_EQ(first.workspaces.size(), 1u);

        disk.put(folder / primaryName, damaged); // just written
        const WorkspaceLibraryScan during = workspaces.scan(first.files.get());
        EXPECT_TRUE(during.settling);
        ASSERT_EQ(during.workspaces.size(), 1u);
        EXPECT_EQ(during.workspaces[0], first.workspaces[0]);
        EXPECT_EQ(during.issues,
            (std::vector<WorkspaceLoadIssue> { { Kind::unreadable, primaryName,
                "Could not read " + primaryName
                    + " while another program changes it; Known is shown as it was until the file settles and is "
                      "read again." } }));
        const WorkspaceLibraryScan still = workspaces.scan(during.files.get());
        EXPECT_TRUE(still.settling);
        EXPECT_EQ(still.filesRead, 1u);
        ASSERT_EQ(still.workspaces.size(), 1u);
        EXPECT_EQ(still.workspaces[0], first.workspaces[0]);
        EXPECT_TRUE(workspaces.scan(nullptr).workspaces.empty());
        // Reads by identifier fail meanwhile, saying why.
        const Error writing = errorOf([&] { (void)workspaces.load(workspaceID); });
        EXPECT_EQ(writing.description(), "another program is writing its file");
        EXPECT_TRUE(disk.log().empty());
        EXPECT_EQ(disk.contents(folder / primaryName), damaged);

        disk.setAge(folder / primaryName, FileIdentity::settleTime);
        EXPECT_TRUE(
            errorOf([&] { (void)workspaces.load(workspaceID); }).is(Error::Domain::Decoding, Error::dataCorrupted));
        const WorkspaceLibraryScan settled = workspaces.scan(still.files.get());
        EXPECT_FALSE(settled.settling);
        if (withBackup) {
            ASSERT_EQ(settled.workspaces.size(), 1u);
            EXPECT_EQ(settled.workspaces[0]->name, "Older");
            EXPECT_EQ(disk.contents(folder / primaryName), older);
            EXPECT_EQ(disk.contents(folder / (primaryName + ".damaged")), damaged);
        } else {
            EXPECT_TRUE(settled.workspaces.empty());
            ASSERT_EQ(settled.issues.size(), 1u);
            EXPECT_EQ(settled.issues[0].fileName, primaryName);
            // Why it cannot be read, and which workspace went.
            EXPECT_THAT(settled.issues[0].message,
                ::testing::MatchesRegex("Could not read " + primaryName
                    + " or its backup\\. The workspace file is not valid: it is not JSON \\(.* at byte [0-9]+\\)\\. "
                      "It held Known, which is left out until the file can be read\\."));
            // And so on while the file stays as it is.
            EXPECT_EQ(workspaces.scan(settled.files.get()).issues, settled.issues);
            EXPECT_EQ(disk.contents(folder / primaryName), damaged);
            EXPECT_EQ(disk.contents(folder / (primaryName + ".damaged")), std::nullopt);
        }
    }
}

// Another program writes the file between the scan's read and its repair: its version is never
// replaced, and nothing of it is left beside it (neither a second name nor a copy, where the file
// system keeps no second names).
TEST_F(WorkspaceStoreTest, ARepairReplacesOnlyTheDamagedVersionItRead)
{
    const std::string outside = Store::encode(workspace("Outside", "2025-03-04T09:00:00Z"));
    const std::string older = Store::encode(workspace("Older", "2025-03-04T08:00:00Z"));
    struct Case {
        const char* moment;
        std::function<void(FakeFileSystem&, std::function<void()>)> at;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases {
        { "right after the scan's read",
            [](FakeFileSystem& disk, std::function<void()> write) { disk.afterNextRead(primaryName, write); },
            { "Outside" } },
        { "while the damaged file is kept aside",
            [](FakeFileSystem& disk, std::function<void()> write) {
                disk.beforeNext(Op::link, primaryName + ".damaged", write);
            },
            { "Older" } },
        { "while its damaged bytes are copied aside",
            [](FakeFileSystem& disk, std::function<void()> write) {
                disk.failWhen(
                    Op::link, [](const std::string&) { return true; }, EPERM);
                disk.beforeNext(Op::copy, primaryName + ".damaged", write);
            },
            { "Older" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        disk.put(folder / primaryName, "{ damaged");
        disk.setAge(folder / primaryName, std::chrono::minutes(10));
        disk.put(folder / backupName, older);
        c.at(disk, [&] { disk.put(folder / primaryName, outside); });

        std::vector<std::string> listed;
        for (const auto& w : workspaces.scan().workspaces)
            listed.push_back(w.name);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(disk.contents(folder / primaryName), outside);
        EXPECT_EQ(disk.contents(folder / backupName), older);
        EXPECT_EQ(disk.fileNames(folder), (std::vector<std::string> { primaryName, backupName }));
    }
}

// Another program puts its version of the file in place while a save runs: just before the save
// replaces the file, it finds the file is not the version it copied to the backup, keeps the other
// program's version and fails saying so. No version is lost, and no temporary is left.
TEST_F(WorkspaceStoreTest, ASaveRacingAnOutsideReplaceKeepsTheOutsideVersion)
{
    const std::string outside = Store::encode(workspace("Outside", "2025-03-04T09:30:00Z"));
    struct Case {
        const char* moment;
        std::function<void(FakeFileSystem&, std::function<void()>)> at;
        const char* backupAfter;
    };
    const std::vector<Case> cases {
        { "after the save looked at the file",
            [](FakeFileSystem& disk, std::function<void()> write) { disk.afterNextRead(primaryName, write); },
            "First" },
        { "after the backup's copy was made",
            [](FakeFileSystem& disk, std::function<void()> write) { disk.beforeNext(Op::replace, backupName, write); },
            "Second" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        workspaces.save(workspace("First", "2025-03-04T08:00:00Z"));
        workspaces.save(workspace("Second", "2025-03-04T09:00:00Z"));
        c.at(disk, [&] { disk.put(folder / primaryName, outside); });

        const Error error = errorOf([&] { workspaces.save(workspace("Third", "2025-03-04T10:00:00Z")); });
        EXPECT_EQ(error.description(),
            "Could not save \u201CThird\u201D: another program changed its file during the save, and that version was "
            "kept.");
        EXPECT_EQ(disk.contents(folder / primaryName), outside);
        EXPECT_EQ(Store::decode(*disk.contents(folder / backupName)).name, c.backupAfter);
        EXPECT_EQ(disk.fileNames(folder), (std::vector<std::string> { primaryName, backupName }));
    }
}

// A scan that keeps another form of each workspace than the whole record (the list's, say) lists
// that form, while what it writes is whole: a file rewritten from its backup, a lone backup's file
// and a legacy file moved to its identifier's name hold every window, tab and address as before.
TEST_F(WorkspaceStoreTest, AScanKeepingAnotherFormListsItAndWritesWhole)
{
    Workspace rich = workspace("Rich", "2025-03-04T08:15:30Z");
    rich.snapshot = richSnapshot();
    const std::string richBytes = Store::encode(rich);
    std::size_t keptCount = 0;
    // Only what the scan's rules read: identifier, name and dates.
    const WorkspaceStore::Keep keep = [&](Workspace&& whole) {
        ++keptCount;
        auto kept = std::make_shared<Workspace>(whole.id(), whole.name, whole.icon, whole.color, WorkspaceSnapshot());
        kept->createdAt = whole.createdAt;
        kept->updatedAt = whole.updatedAt;
        return std::shared_ptr<const Workspace>(std::move(kept));
    };
    const std::vector<std::pair<std::string, std::function<void(FakeFileSystem&)>>> folders {
        { "damaged file",
            [&](FakeFileSystem& disk) {
                disk.put(folder / primaryName, "{ not json");
                disk.setAge(folder / primaryName, std::chrono::minutes(1));
                disk.put(folder / backupName, richBytes);
            } },
        { "lone backup", [&](FakeFileSystem& disk) { disk.put(folder / backupName, richBytes); } },
        { "legacy name", [&](FakeFileSystem& disk) { disk.put(folder / "Rich.json", richBytes); } },
        { "own file", [&](FakeFileSystem& disk) { disk.put(folder / primaryName, richBytes); } },
    };
    for (const auto& [what, plantIn] : folders) {
        SCOPED_TRACE(what);
        FakeFileSystem disk;
        plantIn(disk);
        keptCount = 0;
        const WorkspaceLibraryScan result = WorkspaceStore(folder, disk).scan(nullptr, keep);
        ASSERT_EQ(result.workspaces.size(), 1u);
        EXPECT_EQ(result.workspaces[0]->name, "Rich");
        EXPECT_EQ(result.workspaces[0]->snapshot.windowCount(), 0u); // the kept form
        EXPECT_GE(keptCount, 1u);
        for (const auto& issue : result.issues)
            EXPECT_NE(issue.kind, Kind::migrationFailed);
        const auto written = disk.contents(folder / primaryName);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(Store::encode(Store::decode(*written)), Store::encode(Store::decode(richBytes)));
        // The readings the next scan is given hold the kept form too.
        for (const auto& [name, file] : result.files->files) {
            if (file.workspace) {
                EXPECT_EQ(file.workspace->snapshot.windowCount(), 0u) << name;
            }
        }
    }
}

// A damaged file under a legacy name whose repair failed stays where it is, with its backup: it is
// not moved to its identifier's name at the cost of its bytes.
TEST_F(WorkspaceStoreTest, ADamagedLegacyFileThatCouldNotBeRepairedStays)
{
    plant("Writing.json", "{ damaged");
    fs.setAge(folder / "Writing.json", std::chrono::minutes(10));
    plant("Writing.json.bak", workspace("Writing", "2025-03-04T08:15:30Z"));
    fs.failWhenNameEndsWith(Op::replace, "Writing.json", EACCES);

    const WorkspaceScanResult result = store.scan();
    EXPECT_EQ(names(), std::vector<std::string> { "Writing" });
    EXPECT_EQ(result.issues,
        (std::vector<WorkspaceLoadIssue> { { Kind::recoveredBackup, "Writing.json",
            "Read Writing from its previous valid backup, but could not repair its file." } }));
    EXPECT_EQ(fs.fileNames(folder), (std::vector<std::string> { "Writing.json", "Writing.json.bak" }));
    EXPECT_EQ(file("Writing.json"), "{ damaged");
}
