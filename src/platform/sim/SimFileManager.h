#pragma once

#include "platform/FileManager.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo::sim {

class SimLaunchServices;

// The file system of the simulated computer: the bundles of the installed applications exist (as
// folders), so do the files and folders a scene adds, and everything else is this computer's own
// file system, so that the documents and folders of a test can be real files in a temporary folder.
class SimFileManager final : public platform::FileManager {
public:
    explicit SimFileManager(SimLaunchServices& launchServices);

    bool fileExistsAtPath(std::string_view path) override;
    std::optional<platform::FileAttributes> attributesOfItemAtPath(std::string_view path) override;
    std::string resolvingSymlinksInPath(std::string_view path) override;

    // Adds a simulated item at an absolute path; the folders above it exist too. A folder added
    // where a file is, or a file where a folder is, replaces it.
    void addFile(std::string_view path, std::uint32_t posixPermissions = 0644);
    void addFolder(std::string_view path);
    // Whether a folder is at `path` (following symbolic links on this computer's file system).
    bool isFolder(std::string_view path);

private:
    const platform::FileAttributes* simulated(std::string_view path) const;

    SimLaunchServices& m_launchServices;
    std::map<std::string, platform::FileAttributes, std::less<>> m_items; // by normal path
};

} // namespace kavelo::sim
