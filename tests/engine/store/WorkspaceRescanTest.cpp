// A scan given what the previous scan of the folder read: only the files that changed are read
// again, and every rule of the scan still holds.
#include "engine/store/WorkspaceStore.h"

#include "engine/store/Store.h"
#include "support/FakeFileSystem.h"
#include "support/StoreSamples.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kavelo;
using namespace kavelo::testing;
using Op = FakeFileSystem::Op;
using Kind = WorkspaceLoadIssue::Kind;

namespace {

const std::filesystem::path folder = "/home/demo/.local/share/Kavelo/workspaces";
const Uuid alphaID = uuid("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90");
const Uuid betaID = uuid("0E1D2C3B-4A59-4867-8765-43210FEDCBA9");
const Uuid gammaID = uuid("9F8E7D6C-5B4A-4392-8170-6F5E4D3C2B1A");

std::string fileName(const Uuid& id)
{
    return id.toLowerString() + ".json";
}

class WorkspaceRescanTest : public ::testing::Test {
protected:
    FakeFileSystem fs;
    WorkspaceStore store { folder, fs };

    std::filesystem::path path(const Uuid& id) const { return folder / fileName(id); }
    void plant(const Workspace& workspace) { fs.put(path(workspace.id()), Store::encode(workspace)); }

    static std::vector<std::string> names(const WorkspaceLibraryScan& scan)
    {
        std::vector<std::string> out;
        for (const auto& workspace : scan.workspaces)
            out.push_back(workspace->name);
        return out;
    }
    // The record the scan lists for `id` (none when it lists none).
    static std::shared_ptr<const Workspace> recordOf(const WorkspaceLibraryScan& scan, const Uuid& id)
    {
        for (const auto& workspace : scan.workspaces) {
            if (workspace->id() == id)
                return workspace;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(WorkspaceRescanTest, OnlyTheFilesThatChangedAreReadAgain)
{
    plant(workspace("Alpha", "2025-03-04T08:00:00Z", alphaID));
    plant(workspace("Beta", "2025-03-04T09:00:00Z", betaID));
    plant(workspace("Gamma", "2025-03-04T10:00:00Z", gammaID));

    const WorkspaceLibraryScan first = store.scan(nullptr);
    EXPECT_EQ(names(first), (std::vector<std::string> { "Gamma", "Beta", "Alpha" }));
    EXPECT_EQ(first.filesRead, 3u);
    EXPECT_EQ(fs.totalReads(), 3);
    // The same as the plain scan.
    EXPECT_EQ(store.scan().workspaces.size(), 3u);
    const int readsBefore = fs.totalReads();

    // Nothing changed: nothing is read, and the records are the previous scan's own.
    const WorkspaceLibraryScan same = store.scan(first.files.get());
    EXPECT_EQ(same.filesRead, 0u);
    EXPECT_EQ(fs.totalReads(), readsBefore);
    EXPECT_EQ(names(same), names(first));
    EXPECT_EQ(recordOf(same, alphaID), recordOf(first, alphaID));

    // One saved again (by another program), one removed, one added.
    const int alphaReads = fs.reads(path(alphaID));
    const int betaReads = fs.reads(path(betaID));
    store.save(workspace("Beta renamed", "2025-03-04T11:00:00Z", betaID));
    fs.remove(path(gammaID));
    const Uuid deltaID = uuid("11111111-2222-4333-8444-555555555555");
    plant(workspace("Delta", "2025-03-04T07:00:00Z", deltaID));
    const WorkspaceLibraryScan changed = store.scan(same.files.get());
    EXPECT_EQ(names(changed), (std::vector<std::string> { "Beta renamed", "Alpha", "Delta" }));
    EXPECT_EQ(changed.filesRead, 2u);
    EXPECT_EQ(fs.reads(path(alphaID)), alphaReads);
    EXPECT_EQ(fs.reads(path(betaID)), betaReads + 1 + 1); // the save's own look, then the scan's
    EXPECT_EQ(fs.reads(path(deltaID)), 1);
    EXPECT_EQ(recordOf(changed, alphaID), recordOf(first, alphaID));
    EXPECT_FALSE(changed.files->files.contains(fileName(gammaID)));
}

// A file is read again when anything of its identity differs: a file put in its place (another
// inode) with the same size and time, the same file with another time, or with another size, or
// with all of these as they were but its change time (a tool that puts the old time back).
TEST_F(WorkspaceRescanTest, AFileWhoseIdentityDiffersInAnyWayIsReadAgain)
{
    struct Case {
        const char* change;
        const char* name; // "Alphb" has Alpha's size
        bool newInode;
        bool newTime;
        bool readAgain;
    };
    const std::vector<Case> cases {
        { "another inode, same size and time", "Alphb", true, false, true },
        { "same inode, another time", "Alphb", false, true, true },
        { "same inode and time, another size", "Alpha longer", false, false, true },
        { "same inode, time and size: the change time differs", "Alphb", false, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        disk.put(path(alphaID), Store::encode(workspace("Alpha", "2025-03-04T08:00:00Z", alphaID)));
        const WorkspaceLibraryScan first = workspaces.scan(nullptr);
        const FileIdentity before = *disk.identify(path(alphaID));

        disk.put(path(alphaID), Store::encode(workspace(c.name, "2025-03-04T08:00:00Z", alphaID)));
        disk.setIdentity(path(alphaID), c.newInode ? before.inode + 100 : before.inode,
            c.newTime ? before.modifiedNs + 1 : before.modifiedNs);
        const WorkspaceLibraryScan second = workspaces.scan(first.files.get());
        ASSERT_EQ(second.workspaces.size(), 1u);
        EXPECT_EQ(second.filesRead, c.readAgain ? 1u : 0u);
        EXPECT_EQ(second.workspaces[0]->name, c.readAgain ? c.name : "Alpha");
    }
}

// A damaged file read from its backup: the repair is tried on every scan until it holds, the
// file is read again once repaired, and a backup that changes meanwhile is read again too.
TEST_F(WorkspaceRescanTest, RepairsFromBackupStillHappen)
{
    const std::string primary = fileName(alphaID);
    fs.put(path(alphaID), "{ damaged");
    fs.setAge(path(alphaID), std::chrono::minutes(1));
    fs.put(folder / (primary + ".bak"), Store::encode(workspace("Alpha", "2025-03-04T08:00:00Z", alphaID)));
    fs.failWhenNameEndsWith(Op::writeAtomically, ".next", EACCES); // the repair's content

    const WorkspaceLibraryScan first = store.scan(nullptr);
    ASSERT_EQ(names(first), std::vector<std::string> { "Alpha" });
    EXPECT_EQ(first.issues,
        (std::vector<WorkspaceLoadIssue> { { Kind::recoveredBackup, primary,
            "Read Alpha from its previous valid backup, but could not repair its file." } }));

    // The backup changed while the file stays damaged: read again.
    fs.put(folder / (primary + ".bak"), Store::encode(workspace("Alpha before", "2025-03-04T07:00:00Z", alphaID)));
    const WorkspaceLibraryScan second = store.scan(first.files.get());
    EXPECT_EQ(second.filesRead, 1u);
    EXPECT_EQ(names(second), std::vector<std::string> { "Alpha before" });

    // Nothing changed, but the repair can be made now: it is, with no file read for the list; the
    // repair alone reads the file and its backup again, under the write lock, just before it writes.
    fs.clearFailures();
    const int reads = fs.totalReads();
    const WorkspaceLibraryScan third = store.scan(second.files.get());
    EXPECT_EQ(third.filesRead, 0u);
    EXPECT_EQ(fs.totalReads(), reads + 2);
    EXPECT_EQ(third.issues,
        (std::vector<WorkspaceLoadIssue> { { Kind::recoveredBackup, primary,
            "Recovered Alpha before from its previous valid backup. The damaged file was kept as " + primary
                + ".damaged; a program that was still writing it finishes its version there." } }));
    EXPECT_EQ(Store::decode(*fs.contents(path(alphaID))).name, "Alpha before");

    // The repaired file is another file now: read once, and no more issues.
    const WorkspaceLibraryScan fourth = store.scan(third.files.get());
    EXPECT_EQ(fourth.filesRead, 1u);
    EXPECT_TRUE(fourth.issues.empty());
    EXPECT_EQ(store.scan(fourth.files.get()).filesRead, 0u);
}

// Issues of files not read again are reported again, and which of two copies counts is settled
// again whenever one of them changes.
TEST_F(WorkspaceRescanTest, IssuesAndTheChoiceBetweenCopiesStay)
{
    fs.put(folder / "broken.json", "{ broken");
    plant(workspace("Alpha", "2025-03-04T08:00:00Z", alphaID));
    // A copy under another name, older: not moved (the identifier's name is taken), not listed.
    fs.put(folder / "copy.json", Store::encode(workspace("Alpha copy", "2025-03-04T07:00:00Z", alphaID)));

    const WorkspaceLibraryScan first = store.scan(nullptr);
    EXPECT_EQ(names(first), std::vector<std::string> { "Alpha" });
    ASSERT_EQ(first.issues.size(), 2u);

    const WorkspaceLibraryScan same = store.scan(first.files.get());
    EXPECT_EQ(same.filesRead, 0u);
    EXPECT_EQ(same.issues, first.issues);

    fs.put(folder / "copy.json", Store::encode(workspace("Alpha copy", "2025-03-04T09:00:00Z", alphaID)));
    const WorkspaceLibraryScan newer = store.scan(same.files.get());
    EXPECT_EQ(newer.filesRead, 1u);
    EXPECT_EQ(names(newer), std::vector<std::string> { "Alpha copy" });
    EXPECT_EQ(newer.issues, first.issues);
}

// A deletion given the last scan's readings reads only the files that may hold the workspace now:
// the identifier's own file, each file that held a copy then, and each file new or changed since
// in any way. Every copy goes, whatever the readings say of its name, and every other file stays.
TEST_F(WorkspaceRescanTest, ADeletionGivenTheLastReadingsReadsOnlyWhatMayHoldACopyNow)
{
    const Uuid deltaID = uuid("3C4D5E6F-7A8B-4C9D-8E0F-1A2B3C4D5E6F");
    const std::string copyName = "copy.json";
    struct Case {
        const char* change; // after the scan, before the deletion
        std::function<void(FakeFileSystem&)> make;
        std::vector<std::string> left; // the files after the deletion, sorted
    };
    const std::vector<Case> cases {
        { "nothing", [](FakeFileSystem&) {}, { fileName(betaID), fileName(gammaID) } },
        { "a copy written under a new name",
            [&](FakeFileSystem& disk) {
                disk.put(folder / "late.json", Store::encode(workspace("Alpha late", "2025-03-04T06:00:00Z", alphaID)));
            },
            { fileName(betaID), fileName(gammaID) } },
        { "another workspace's file rewritten with a copy, its inode, time and size kept",
            [&](FakeFileSystem& disk) {
                // "Gamma" at Gamma's time: as many bytes as Gamma's own file.
                const FileIdentity before = *disk.identify(path(gammaID));
                disk.put(path(gammaID), Store::encode(workspace("Gamma", "2025-03-04T10:00:00Z", alphaID)));
                disk.setIdentity(path(gammaID), before.inode, before.modifiedNs);
            },
            { fileName(betaID) } },
        { "the copy read then holds another workspace now",
            [&](FakeFileSystem& disk) {
                disk.put(folder / copyName, Store::encode(workspace("Delta", "2025-03-04T06:00:00Z", deltaID)));
            },
            { fileName(betaID), fileName(gammaID), copyName } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        FakeFileSystem disk;
        const WorkspaceStore workspaces(folder, disk);
        disk.put(path(alphaID), Store::encode(workspace("Alpha", "2025-03-04T08:00:00Z", alphaID)));
        disk.put(folder / copyName, Store::encode(workspace("Alpha copy", "2025-03-04T07:00:00Z", alphaID)));
        disk.put(path(betaID), Store::encode(workspace("Beta", "2025-03-04T09:00:00Z", betaID)));
        disk.put(path(gammaID), Store::encode(workspace("Gamma", "2025-03-04T10:00:00Z", gammaID)));
        const WorkspaceLibraryScan scanned = workspaces.scan(nullptr);
        ASSERT_EQ(names(scanned), (std::vector<std::string> { "Gamma", "Beta", "Alpha" }));
        c.make(disk);
        const int betaReads = disk.reads(path(betaID));
        const int gammaReads = disk.reads(path(gammaID));
        const int copyReads = disk.reads(folder / copyName);

        workspaces.deleteWorkspace(alphaID, scanned.files.get());
        EXPECT_EQ(disk.fileNames(folder), c.left);
        EXPECT_EQ(disk.reads(path(betaID)), betaReads) << "unchanged, without the workspace: not read";
        EXPECT_GT(disk.reads(folder / copyName), copyReads) << "held the workspace: read";
        if (c.left.size() == 1)
            EXPECT_GT(disk.reads(path(gammaID)), gammaReads) << "changed: read";
        else
            EXPECT_EQ(disk.reads(path(gammaID)), gammaReads);
        EXPECT_EQ(names(workspaces.scan(nullptr)).size(), c.left.size());
    }
}
