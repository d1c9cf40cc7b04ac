#pragma once

#include "platform/FileManager.h"

#include <optional>
#include <string>
#include <string_view>

namespace kavelo::sim {

class SimLaunchServices;

// The file system of the simulated computer: the bundles of the installed applications exist (as
// folders), everything else is this computer's own file system, so that the documents and folders
// of a test are real files in a temporary folder.
class SimFileManager final : public platform::FileManager {
public:
    explicit SimFileManager(SimLaunchServices& launchServices);

    bool fileExistsAtPath(std::string_view path) override;
    std::optional<platform::FileAttributes> attributesOfItemAtPath(std::string_view path) override;
    std::string resolvingSymlinksInPath(std::string_view path) override;

private:
    SimLaunchServices& m_launchServices;
};

} // namespace kavelo::sim
