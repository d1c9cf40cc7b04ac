#pragma once

#include "base/Uuid.h"
#include "engine/store/WorkspaceStore.h"

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace kavelo::app {

// "Delete Everything" on the disk: every workspace, then the workspaces folder. Runs on the write
// queue's thread, behind the writes asked for before it, and carries on past what it cannot
// delete.
class LibraryWipe {
public:
    struct Outcome {
        // What could not be deleted: each failure's description, in the order met.
        std::vector<std::string> left;
    };

    // Holds the store's write lock throughout, so that no repair of a background scan comes
    // between (nor brings a file back after). When the folder is this program's own (`dataFolder`
    // / "workspaces", a folder and no link), every entry in it goes (one listing; a link is
    // removed itself, never followed), then the folder. Otherwise each of `ids` is deleted through
    // the store, the folder read once for all (a workspace already gone is no failure; other files
    // stay), and then, once every one has gone, a link standing at the program's own folder's
    // place is removed itself: the workspaces in the folder it points to go, and nothing else there.
    static Outcome run(
        const WorkspaceStore& store, const std::filesystem::path& dataFolder, const std::vector<Uuid>& ids);

    // What the person is told at the end: "Deleted all workspace data", or "Couldn't delete all
    // workspace data: " and the first failure (with how many more there were).
    static QString toast(const Outcome& outcome);
};

} // namespace kavelo::app
