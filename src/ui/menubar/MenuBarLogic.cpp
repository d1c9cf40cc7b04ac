#include "ui/menubar/MenuBarRules.h"

#include <algorithm>

namespace kavelo::ui {

QString MenuBarRules::savedCount(int workspaces)
{
    return QStringLiteral("%1 saved").arg(workspaces);
}

double MenuBarRules::shelfHeight(int workspaces)
{
    return std::min(std::max(workspaces, 0) * 50.0 + 12.0, 312.0);
}

bool MenuBarRules::restoreEnabled(bool canRestore, bool granted)
{
    return canRestore && granted;
}

QString MenuBarRules::updateRow(bool hasReadyVersion, bool hasAvailableVersion)
{
    if (hasReadyVersion)
        return QStringLiteral("ready");
    if (hasAvailableVersion)
        return QStringLiteral("available");
    return {};
}

} // namespace kavelo::ui
