/*
 * Counts are derived by walking the applications and their windows on every call, so they always
 * match the current vectors.
 */
#include "engine/model/WorkspaceSnapshot.h"

#include "platform/KnownIdentifiers.h"

namespace kavelo {

std::size_t WorkspaceSnapshot::desktopCount() const
{
    return desktops ? desktops->size() : 0;
}

std::size_t WorkspaceSnapshot::windowCount() const
{
    std::size_t count = 0;
    for (const auto& application : applications)
        count += application.windows.size();
    return count;
}

std::size_t WorkspaceSnapshot::tabCount() const
{
    std::size_t count = 0;
    for (const auto& application : applications) {
        // The two tests are independent: the adapter name decides whether context addresses count
        // as tabs, and the bundle identifier decides whether native tabs count. For example, a
        // non-finder context of 3 addresses plus windows holding 2 tabs and none gives 5.
        if (application.context && application.context->adapter != "finder")
            count += application.context->urlCount();
        if (application.bundleIdentifier != platform::finderBundleIdentifier) {
            for (const auto& window : application.windows)
                count += window.tabs ? window.tabs->size() : 0;
        }
    }
    return count;
}

std::size_t WorkspaceSnapshot::folderCount() const
{
    std::size_t count = 0;
    for (const auto& application : applications) {
        if (application.context && application.context->adapter == "finder")
            count += application.context->urlCount();
    }
    return count;
}

} // namespace kavelo
