#include "engine/store/Store.h"
#include "engine/store/WorkspaceStore.h"
#include "support/SteeredFileSystem.h"
#include "support/StoreSamples.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace kavelo;
using namespace kavelo::testing;

// A scan on one thread (repairing damaged files from their backups as it goes: it sees the folder
// as it will be once the damage has settled) while another thread saves the same workspaces (seeing
// it so too), on a real folder: the stores share the folder's write lock, and every workspace ends
// as its last save left it.
TEST(StoreThreadsTest, AScanOnOneThreadAndSavesOnAnotherLoseNoSave)
{
    TemporaryFolder data;
    const WorkspaceStore store(data / "workspaces");
    std::vector<Workspace> workspaces;
    for (int i = 0; i < 4; ++i) {
        Workspace made = workspace("Before " + std::to_string(i), "2025-03-04T08:00:00Z", Uuid::random());
        store.save(made);
        store.save(made); // the backup
        std::ofstream(store.url(made.id()), std::ios::trunc) << "{ damaged";
        workspaces.push_back(made);
    }

    std::atomic<bool> saving = true;
    SteeredFileSystem later;
    later.later = FileIdentity::settleTime;
    std::thread scanning([scanner = WorkspaceStore(data / "workspaces", later), &saving] {
        do
            (void)scanner.scan();
        while (saving);
    });
    // The saves see the damage as settled too: a save refuses bytes that do not decode in a file
    // changed just now (another program's write in progress).
    const WorkspaceStore saver(data / "workspaces", later);
    for (int round = 0; round < 10; ++round) {
        for (auto& w : workspaces) {
            w.name = "Round " + std::to_string(round);
            saver.save(w);
        }
    }
    saving = false;
    scanning.join();

    for (const auto& w : workspaces)
        EXPECT_EQ(store.load(w.id()).name, "Round 9");
}
