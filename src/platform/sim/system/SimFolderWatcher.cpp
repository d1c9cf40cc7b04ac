/*
 * Keeps the watched folder list and hands test-fired change and end notices for listed folders to
 * one handler; each watch() replaces the whole list.
 */
#include "platform/sim/system/SimFolderWatcher.h"

#include <algorithm>
#include <system_error>

namespace kavelo::sim {

// Missing folders, or ones whose check errors, are skipped without affecting the result: {a
// existing, b missing} watches a and gives true; while refusing, it watches none and gives false.
bool SimFolderWatcher::watch(std::vector<std::filesystem::path> folders)
{
    ++m_watchCalls;
    m_watched.clear();
    bool watchedAll = true;
    for (auto& folder : folders) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            continue;
        if (m_refusing)
            watchedAll = false;
        else
            m_watched.push_back(std::move(folder));
    }
    return watchedAll;
}

bool SimFolderWatcher::watches(const std::filesystem::path& folder) const
{
    return std::find(m_watched.begin(), m_watched.end(), folder) != m_watched.end();
}

bool SimFolderWatcher::change(const std::filesystem::path& folder)
{
    if (!watches(folder))
        return false;
    if (m_handler) {
        auto handler = m_handler; // the handler may replace itself
        handler(folder);
    }
    return true;
}

bool SimFolderWatcher::end(const std::filesystem::path& folder)
{
    if (!watches(folder))
        return false;
    // Removed first, so the handler already sees watches(folder) as false.
    std::erase(m_watched, folder);
    if (m_handler) {
        auto handler = m_handler;
        handler(folder);
    }
    return true;
}

} // namespace kavelo::sim
