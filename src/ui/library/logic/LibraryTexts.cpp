/*
 * Builds the library view's strings as QString: the header title, the current-desktop strip's
 * counts, a card's relative date and the delete confirmation's title. Relative times come from
 * Texts::relative, measured from the shared clock.
 */
#include "ui/library/logic/LibraryTexts.h"

#include "engine/model/Workspace.h"
#include "ui/library/logic/LibraryResults.h"
#include "ui/logic/Texts.h"

namespace kavelo::ui::LibraryTexts {

QString title(const QString& query)
{
    // The query as typed: blanks only still say what was typed (the results are then all
    // workspaces, the matching trims it).
    if (query.isEmpty())
        return QStringLiteral("Workspaces");
    return QStringLiteral("Results for \u201C") + query + QStringLiteral("\u201D");
}

QString stripCounts(const WorkspaceSnapshot& snapshot)
{
    const auto desktops = snapshot.desktopCount();
    // Zero and one recorded desktops both read as one, with no "s". For example, 0 desktops gives
    // "across 1 desktop" and 3 gives "across 3 desktops"; the fourth argument adds "s" only from
    // two up.
    const auto shown = desktops >= 2 ? desktops : 1;
    return QStringLiteral("%1 apps \u00B7 %2 windows across %3 desktop%4")
        .arg(static_cast<qint64>(snapshot.applications.size()))
        .arg(static_cast<qint64>(snapshot.windowCount()))
        .arg(static_cast<qint64>(shown))
        .arg(desktops >= 2 ? QStringLiteral("s") : QString());
}

QString cardDate(const Workspace& workspace, Timestamp clock, Timestamp now)
{
    // Any recorded restore wins, even when `updatedAt` is later than it; only a workspace never
    // restored shows its save time.
    if (workspace.lastRestoredAt)
        return QStringLiteral("restored ")
            + QString::fromStdString(Texts::relative(*workspace.lastRestoredAt, clock, now));
    return QStringLiteral("saved ") + QString::fromStdString(Texts::relative(workspace.updatedAt, clock, now));
}

QString deleteTitle(const QString& name)
{
    return QStringLiteral("Delete \u201C") + name + QStringLiteral("\u201D?");
}

} // namespace kavelo::ui::LibraryTexts
