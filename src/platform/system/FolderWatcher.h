#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace kavelo::platform {

// Notices of changes to folders on disk, whoever makes them (this program, another copy of it, a
// sync tool, a person): a file added, written, removed or renamed in a watched folder, and the
// folder itself removed or renamed. The handler is called on the main thread, shortly after the
// change, with the watched folder it happened in. Changes made together may come as one call,
// and a call does not promise that anything differs.
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;

    // Replaces any earlier handler; an empty function removes it.
    virtual void setHandler(std::function<void(const std::filesystem::path& folder)> handler) = 0;
    // Watches exactly `folders` from now on, in place of those watched before. A folder that does
    // not exist or cannot be watched is left out: watch the folder above it to learn when it
    // appears, then call again. A folder given again is looked up anew, so one removed and made
    // again since is followed. False when the system refused to watch a folder that exists (no
    // watcher to be had, the user's watches used up, the folder not readable): its changes are
    // then not told, and a caller that must follow them reads the folder from time to time.
    virtual bool watch(std::vector<std::filesystem::path> folders) = 0;
};

} // namespace kavelo::platform
