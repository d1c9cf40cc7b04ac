#include "platform/sim/SimFileManager.h"

#include "platform/sim/SimLaunchServices.h"

namespace kavelo::sim {

SimFileManager::SimFileManager(SimLaunchServices& launchServices)
    : m_launchServices(launchServices)
{
}

bool SimFileManager::fileExistsAtPath(std::string_view path)
{
    return m_launchServices.isInsideInstalledBundle(path) || platform::localFileManager().fileExistsAtPath(path);
}

std::optional<platform::FileAttributes> SimFileManager::attributesOfItemAtPath(std::string_view path)
{
    if (m_launchServices.isInsideInstalledBundle(path))
        return platform::FileAttributes { platform::FileType::Directory, 0755 };
    return platform::localFileManager().attributesOfItemAtPath(path);
}

std::string SimFileManager::resolvingSymlinksInPath(std::string_view path)
{
    if (m_launchServices.isInsideInstalledBundle(path))
        return std::string(path);
    return platform::localFileManager().resolvingSymlinksInPath(path);
}

} // namespace kavelo::sim
