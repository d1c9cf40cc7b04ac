/*
 * Answers file-system questions for the simulation in three layers. Items in m_items, keyed by
 * their normalized absolute path, come first. Any path at or under an installed application's
 * bundle counts as a 0755 folder. Everything else goes to this computer's file system through
 * localFileManager, or through std::filesystem in isFolder. addFile and addFolder fill the map,
 * and every lookup normalizes the same way, so "/a/./b/" and "/a/b" find the same item.
 */
#include "platform/sim/SimFileManager.h"

#include "platform/sim/SimLaunchServices.h"

#include <filesystem>
#include <stdexcept>

namespace kavelo::sim {

namespace {

// The path without "." and ".." steps and without a final "/" (the root stays "/").
std::string normal(std::string_view path)
{
    // For example, "/a/b/../c/" becomes "/a/c/" and then "/a/c" after the loop; "/" keeps its
    // single slash.
    std::string text = std::filesystem::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

SimFileManager::SimFileManager(SimLaunchServices& launchServices)
    : m_launchServices(launchServices)
{
}

const platform::FileAttributes* SimFileManager::simulated(std::string_view path) const
{
    // Relative paths are never simulated, so they fall through to the other layers.
    if (path.empty() || path.front() != '/')
        return nullptr;
    const auto it = m_items.find(normal(path));
    return it == m_items.end() ? nullptr : &it->second;
}

void SimFileManager::addFile(std::string_view path, std::uint32_t posixPermissions)
{
    // The root is refused because no file can stand at "/".
    if (path.empty() || path.front() != '/' || normal(path) == "/")
        throw std::invalid_argument("a simulated file needs an absolute path");
    const std::string file = normal(path);
    // The parent folders are made first, and the file then replaces any folder entry at the same
    // path. The mask keeps only the permission bits, so 0100644 is stored as 0644.
    addFolder(std::filesystem::path(file).parent_path().string());
    m_items[file] = platform::FileAttributes { platform::FileType::Regular, posixPermissions & 07777 };
}

void SimFileManager::addFolder(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        throw std::invalid_argument("a simulated folder needs an absolute path");
    // Walks from the path up to the root, marking each level as a 0755 folder and replacing any
    // file there. The root itself is never stored, and for "/" the loop does not run.
    for (std::filesystem::path folder = normal(path); folder != folder.root_path(); folder = folder.parent_path())
        m_items[folder.string()] = platform::FileAttributes { platform::FileType::Directory, 0755 };
}

bool SimFileManager::isFolder(std::string_view path)
{
    if (const auto* item = simulated(path))
        return item->type == platform::FileType::Directory;
    // Any path inside a bundle counts as a folder, even one naming a file within it.
    if (m_launchServices.isInsideInstalledBundle(path))
        return true;
    std::error_code error;
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    return std::filesystem::is_directory(std::string(path), error);
}

bool SimFileManager::fileExistsAtPath(std::string_view path)
{
    return simulated(path) || m_launchServices.isInsideInstalledBundle(path)
        || platform::localFileManager().fileExistsAtPath(path);
}

std::optional<platform::FileAttributes> SimFileManager::attributesOfItemAtPath(std::string_view path)
{
    if (const auto* item = simulated(path))
        return *item;
    if (m_launchServices.isInsideInstalledBundle(path))
        return platform::FileAttributes { platform::FileType::Directory, 0755 };
    return platform::localFileManager().attributesOfItemAtPath(path);
}

std::string SimFileManager::resolvingSymlinksInPath(std::string_view path)
{
    // Simulated items have no links, so the normalized path is the answer.
    if (simulated(path))
        return normal(path);
    if (m_launchServices.isInsideInstalledBundle(path))
        return std::string(path);
    return platform::localFileManager().resolvingSymlinksInPath(path);
}

} // namespace kavelo::sim
