/*
 * Stateless helpers that the QML menu bar calls for its texts, its shelf height and which entries
 * it enables.
 */
#include "ui/menubar/MenuBarLogic.h"

#include <algorithm>

namespace kavelo::ui {

QString MenuBarLogic::savedCount(int workspaces)
{
    return QStringLiteral("%1 saved").arg(workspaces);
}

double MenuBarLogic::shelfHeight(int workspaces)
{
    // A negative count is clamped to 0, so an empty shelf is 12. For example, 3 rows give 162, and
    // from 6 rows (6 × 50 + 12 = 312) on the cap applies.
    return std::min(std::max(workspaces, 0) * 50.0 + 12.0, 312.0);
}

bool MenuBarLogic::restoreEnabled(bool canRestore, bool granted)
{
    return canRestore && granted;
}

QString MenuBarLogic::globalKeycap(const QString& label, bool shortcutsEnabled, bool unavailable)
{
    // Both conditions must hold; otherwise the empty string hides the keycap.
    return shortcutsEnabled && !unavailable ? label : QString();
}

QString MenuBarLogic::updateRow(bool hasReadyVersion, bool hasAvailableVersion)
{
    if (hasReadyVersion)
        return QStringLiteral("ready");
    if (hasAvailableVersion)
        return QStringLiteral("available");
    return {};
}

} // namespace kavelo::ui
