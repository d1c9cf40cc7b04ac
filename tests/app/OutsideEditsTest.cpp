// Another program (a sync tool, an editor, another copy of the program) writes a workspace's file
// while one of the person's operations has read it and not yet saved: the operation saves only over
// the version it read. It reads the file again and makes its change there, so both changes stay; a
// file removed meanwhile is gone for the operation too; a file that changes every time it is read
// fails the operation with the other program's version in place.
#include "engine/store/Store.h"
#include "support/AppScene.h"
#include "support/SteeredFileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {

class OutsideEditsTest : public AppTest {
public:
    OutsideEditsTest()
    {
        fileSystem = &steered;
        runningApplication("com.example.editor", "Editor");
    }

    // One operation of the person's on the workspace "Work": `arm` is called right before the read
    // the operation edits (after any read that comes before it), then the operation runs to its end.
    struct Operation {
        const char* what;
        std::function<void(OutsideEditsTest&, const std::function<void()>& arm)> act;
        // Whether the operation's own change is in `stored`.
        std::function<bool(const Workspace& stored)> applied;
        // The toast when the file keeps changing ("" none).
        const char* failure;
        // The toast when the file was removed meanwhile.
        const char* gone;
    };

    static std::vector<Operation> operations()
    {
        return {
            { "rename",
                [](OutsideEditsTest& t, const std::function<void()>& arm) {
                    arm();
                    t.model->rename(t.listed("Work"), "Renamed");
                    t.finishWrites();
                },
                [](const Workspace& stored) { return stored.name == "Renamed"; },
                "Couldn't rename Work: Could not save \u201CRenamed\u201D: another program keeps changing its file, "
                "and its version was kept.",
                "Couldn't rename Work: it was removed from the workspaces folder" },
            { "clean-slate choice",
                [](OutsideEditsTest& t, const std::function<void()>& arm) {
                    arm();
                    t.model->setCleanSlate(t.listed("Work"), "quit");
                    t.finishWrites();
                },
                [](const Workspace& stored) { return stored.cleanSlate == CleanSlateMode::quit; },
                "Couldn't save restore preference", "Couldn't save restore preference" },
            { "restore's time",
                [](OutsideEditsTest& t, const std::function<void()>& arm) {
                    t.model->restore(t.listed("Work"));
                    ASSERT_TRUE(t.model->restoreRun());
                    arm(); // the restore's own read of the record is done
                    t.runUntilReported(*t.model->restoreRun());
                    t.finishWrites();
                },
                [](const Workspace& stored) { return stored.lastRestoredAt.has_value(); },
                "Restored, but couldn't update last-used time", "" },
            { "capture's update",
                [](OutsideEditsTest& t, const std::function<void()>& arm) {
                    t.model->beginCapture(t.listed("Work"));
                    t.runFor(1s);
                    ASSERT_TRUE(t.model->draft());
                    arm();
                    t.model->commit(t.model->draft());
                    t.finishWrites();
                },
                [](const Workspace& stored) { return stored.snapshot.applications.size() == 1; },
                "Couldn't save: Could not save \u201CWork\u201D: another program keeps changing its file, and its "
                "version was kept.",
                // A new workspace under the name of the one removed, which no file holds any more
                // though its row is still listed.
                "Saved Work" },
        };
    }

    // The stored workspace with the icon another program gave it.
    void giveIcon(const Workspace& original, const std::string& icon)
    {
        const auto file = store().url(original.id());
        Workspace edited = Store::decode(FileSystem::real().readAll(file));
        edited.icon = icon;
        FileSystem::real().writeAtomically(file, Store::encode(edited));
    }

    SteeredFileSystem steered;
};

} // namespace

// The other program changes the icon once, right after the operation read the file: its icon stays
// and the operation's change is made on top of it.
TEST_F(OutsideEditsTest, AChangeBetweenTheReadAndTheSaveStaysAndTheOperationIsMadeOnTop)
{
    for (const auto& operation : operations()) {
        SCOPED_TRACE(operation.what);
        std::filesystem::remove_all(data / "workspaces");
        const Workspace original = saveWorkspace("Work");
        startModel();
        const std::string file = store().url(original.id()).filename().string();
        operation.act(*this, [&] { steered.afterReads(file, 1, [&] { giveIcon(original, "bolt"); }); });

        EXPECT_FALSE(model->toast().startsWith("Couldn't")) << model->toast().toStdString();
        const Workspace stored = store().load(original.id());
        EXPECT_EQ(stored.icon, "bolt");
        EXPECT_TRUE(operation.applied(stored));
        ASSERT_EQ(model->workspaces()->count(), 1);
        EXPECT_EQ(model->workspaces()->at(0).get().icon, "bolt");
        model.reset();
    }
}

// The other program removes the workspace (its file and backup) right after the operation read it:
// the operation says it is gone and brings no file back. An update of a capture becomes a new
// workspace, as it does for a workspace deleted before it was saved.
TEST_F(OutsideEditsTest, AFileRemovedBetweenTheReadAndTheSaveStaysRemoved)
{
    for (const auto& operation : operations()) {
        SCOPED_TRACE(operation.what);
        std::filesystem::remove_all(data / "workspaces");
        const Workspace original = saveWorkspace("Work");
        store().save(original); // a backup too
        startModel();
        const auto file = store().url(original.id());
        operation.act(*this, [&] {
            steered.afterReads(file.filename().string(), 1, [&] {
                std::filesystem::remove(store().backupURL(original.id()));
                std::filesystem::remove(file);
            });
        });

        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_FALSE(std::filesystem::exists(store().backupURL(original.id())));
        EXPECT_EQ(model->toast().toStdString(), operation.gone);
        const auto left = store().scan().workspaces;
        if (operation.what == std::string("capture's update")) {
            ASSERT_EQ(left.size(), 1u);
            EXPECT_NE(left[0].id(), original.id());
            EXPECT_EQ(left[0].name, "Work");
            EXPECT_TRUE(operation.applied(left[0]));
        } else {
            EXPECT_TRUE(left.empty());
        }
        model.reset();
    }
}

// The other program changes the file every time anything reads it: the operation tries a few times,
// then fails saying so, and the other program's last version is the file, whole.
TEST_F(OutsideEditsTest, AFileThatKeepsChangingFailsTheOperationAndKeepsTheOtherVersion)
{
    for (const auto& operation : operations()) {
        SCOPED_TRACE(operation.what);
        std::filesystem::remove_all(data / "workspaces");
        const Workspace original = saveWorkspace("Work");
        startModel();
        const std::string file = store().url(original.id()).filename().string();
        std::atomic<int> writes = 0;
        operation.act(*this,
            [&] { steered.afterReads(file, -1, [&] { giveIcon(original, "bolt " + std::to_string(++writes)); }); });
        steered.afterReads(file, 0, {});

        EXPECT_EQ(model->toast().toStdString(), operation.failure);
        const Workspace stored = store().load(original.id());
        EXPECT_EQ(stored.icon, "bolt " + std::to_string(writes));
        EXPECT_FALSE(operation.applied(stored));
        model.reset();
    }
}
