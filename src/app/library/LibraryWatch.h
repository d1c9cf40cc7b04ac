#pragma once

#include "engine/store/WorkspaceStore.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace kavelo::async {
class Executor;
}
namespace kavelo::platform {
class FolderWatcher;
}

namespace kavelo::app {

// Follows the workspaces folder for the listing (LibraryListing): watches it when it exists (and
// the session history's folder beside it, for the model's list of sessions), and the data folder
// always (for it coming, going and being made again; while it is missing, the
// nearest folder above it that exists, for it coming back; likewise, while the workspaces folder
// is a link to a folder that is gone, the nearest folder above where it points), and asks for a reading once
// a burst of changes has been quiet for 300 ms (at most 2 s after the first change). When the
// system refuses to watch, `following` turns false and a reading is asked for every 10 s, with a
// new try to watch each time, until a watch is had again; likewise while a workspace file has a
// second name (readFromTimeToTime). Main thread only.
class LibraryWatch {
public:
    struct Hooks {
        std::function<void()> read; // the folder changed: read it
        std::function<void()> followingChanged;
        // The session history's folder (in the data folder), followed beside the workspaces:
        // `sessionsChanged` once its changes have been quiet as long, and when the folder comes,
        // goes or is made again; every 10 s while the system refuses to watch. None: not followed.
        std::filesystem::path sessions {};
        std::function<void()> sessionsChanged {};
    };

    LibraryWatch(async::Executor& executor, platform::FolderWatcher& folders, std::filesystem::path dataFolder,
        WorkspaceStore store, Hooks hooks);
    // Stops following the folder.
    ~LibraryWatch();
    LibraryWatch(const LibraryWatch&) = delete;
    LibraryWatch& operator=(const LibraryWatch&) = delete;

    // Starts following the folder.
    void start();
    // Watches the workspaces folder when it is not watched yet (a save of the program's own may
    // have made it), and then asks for a reading of it.
    void folderMayHaveCome();
    // False while the system refuses to watch the folder.
    bool following() const;
    // Watches `folders` too, those that the workspace files made links to files elsewhere point
    // into (linkedFolders): a change of such a file there changes no entry of the workspaces
    // folder, so its watch would not tell of it. A change in one asks for a reading.
    void followLinksInto(std::vector<std::filesystem::path> folders);
    // While `due`, the folder is read every 10 s as well: a workspace file has a second name (a
    // hard link), maybe in a folder nothing names, where a change written in place under it
    // changes no entry of a watched folder.
    void readFromTimeToTime(bool due);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// The folders that the workspace files ("*.json") of `folder` which are symbolic links point
// into, resolved, each once, other than `folder` itself (for a link to nothing now, the nearest
// folder above where it points that exists), and the folder of each link along the way when such
// a link points to another link. Reads the folder's entries (their kinds
// as listed, so only the links are looked at further); none when it cannot be read.
std::vector<std::filesystem::path> linkedFolders(const std::filesystem::path& folder);

} // namespace kavelo::app
