// The library on its own: the store, the list, the write queue and the folder watcher, on virtual
// time (its writes and scans run on threads of their own).
#include "app/library/WorkspaceLibrary.h"
#include "async/VirtualExecutor.h"
#include "engine/store/FileSystem.h"
#include "platform/sim/system/SimFolderWatcher.h"
#include "support/TemporaryFolder.h"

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
        library = std::make_unique<WorkspaceLibrary>(executor, folders, data.path(), list,
            WorkspaceLibrary::Hooks {
                .toast = [this](const QString& text) { toasts.push_back(text.toStdString()); },
                .issuesChanged = {},
                .readyChanged = {},
                .writesChanged = {},
            });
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
    sim::SimFolderWatcher folders;
    WorkspaceListModel list;
    std::vector<std::string> toasts;
    std::unique_ptr<WorkspaceLibrary> library;
};

} // namespace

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

    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole; // the rest, with no word from the watcher
    executor.runFor(FileIdentity::settleTime + 1s);
    EXPECT_TRUE(listed("Work, edited").valid());
    EXPECT_TRUE(library.issues().isEmpty());
}
