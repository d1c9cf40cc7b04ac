#pragma once

#include "platform/system/FolderWatcher.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace kavelo::sim {

// Folder changes told by the test. Like the real watcher, it leaves out the folders that do not
// exist on disk when they are given, and tells only of changes in the folders it watches.
class SimFolderWatcher final : public platform::FolderWatcher {
public:
    void setHandler(std::function<void(const std::filesystem::path&)> handler) override
    {
        m_handler = std::move(handler);
    }
    bool watch(std::vector<std::filesystem::path> folders) override;
    // While refusing, watch() watches nothing and answers false for any folder that exists, as
    // the real watcher does when the system has no watch left to give.
    void setRefusing(bool refusing) { m_refusing = refusing; }

    // Tells the handler that `folder` changed, as the system would after a change there; false
    // (and nothing told) when the folder is not watched.
    bool change(const std::filesystem::path& folder);
    // Tells the handler that the watched `folder` was removed or renamed away, and ends its watch
    // as the system does: a folder at that path again (made anew, or the same one moved back) is
    // watched only once watch() is called again. False (and nothing told) when it is not watched.
    bool end(const std::filesystem::path& folder);

    const std::vector<std::filesystem::path>& watched() const { return m_watched; }
    bool watches(const std::filesystem::path& folder) const;
    // How often watch() was called.
    std::size_t watchCalls() const { return m_watchCalls; }

private:
    std::function<void(const std::filesystem::path&)> m_handler;
    std::vector<std::filesystem::path> m_watched;
    std::size_t m_watchCalls = 0;
    bool m_refusing = false;
};

} // namespace kavelo::sim
