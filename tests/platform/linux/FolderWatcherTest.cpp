// The folder watcher on the kernel's inotify, over a real temporary folder: each kind of change
// is told, waited for through the event loop.
#include "platform/linux/InotifyFolderWatcher.h"

#include "support/QtWait.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

using kavelo::platform::linuxos::InotifyFolderWatcher;
using kavelo::test::waitUntil;
using kavelo::testing::TemporaryFolder;

namespace {

class FolderWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        watcher.setHandler([this](const std::filesystem::path& folder) { told.push_back(folder); });
    }

    // Makes the change, then waits until the watcher tells of `folder`.
    bool tellsOf(const std::filesystem::path& folder, const std::function<void()>& change)
    {
        told.clear();
        change();
        return waitUntil([&] { return std::find(told.begin(), told.end(), folder) != told.end(); });
    }

    static void write(const std::filesystem::path& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    TemporaryFolder data;
    std::filesystem::path folder = data / "workspaces";
    InotifyFolderWatcher watcher;
    std::vector<std::filesystem::path> told;
};

} // namespace

TEST_F(FolderWatcherTest, EveryKindOfChangeInAWatchedFolderIsTold)
{
    std::filesystem::create_directory(folder);
    write(folder / "a.json", "a");
    watcher.watch({ folder });

    const auto file = folder / "b.json";
    struct Case {
        const char* change;
        std::function<void()> act;
    };
    const std::vector<Case> cases {
        { "added", [&] { write(file, "one"); } },
        { "written again in place", [&] { write(file, "two"); } },
        { "replaced by a rename",
            [&] {
                write(folder / ".part", "three");
                std::filesystem::rename(folder / ".part", file);
            } },
        { "renamed", [&] { std::filesystem::rename(file, folder / "c.json"); } },
        { "removed", [&] { std::filesystem::remove(folder / "c.json"); } },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(tellsOf(folder, c.act)) << c.change;
}

// A folder that does not exist is left out; its parent tells when it appears, and once watched
// again it is followed, removed and made anew.
TEST_F(FolderWatcherTest, AFolderIsFollowedThroughItsParentAsItComesAndGoes)
{
    watcher.watch({ data.path(), folder });
    EXPECT_TRUE(tellsOf(data.path(), [&] { std::filesystem::create_directory(folder); }));
    watcher.watch({ data.path(), folder });
    EXPECT_TRUE(tellsOf(folder, [&] { write(folder / "a.json", "a"); }));

    EXPECT_TRUE(tellsOf(folder, [&] { std::filesystem::remove_all(folder); }));
    EXPECT_TRUE(tellsOf(data.path(), [&] { std::filesystem::create_directory(folder); }));
    watcher.watch({ data.path(), folder });
    EXPECT_TRUE(tellsOf(folder, [&] { write(folder / "b.json", "b"); }));

    // No longer watched: nothing is told.
    watcher.watch({});
    told.clear();
    write(folder / "c.json", "c");
    std::filesystem::create_directory(data / "other");
    kavelo::test::runEventLoopFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(told.empty());
}
