/*
 * Thin QML-facing wrappers that pass the library view's layout questions to LibraryGrid and
 * Scrolling, and its texts to LibraryTexts. Each wrapper adds only what QML cannot supply
 * directly: a measured width for the count, the conversion of a millisecond clock to a Timestamp,
 * and the checks for empty references and a null list. The footer sizes are static, so they can
 * back the constant properties.
 */
#include "ui/library/LibraryLogic.h"

#include "engine/model/Workspace.h"
#include "ui/components/AppIconStripModel.h"
#include "ui/library/logic/LibraryGrid.h"
#include "ui/library/logic/LibraryTexts.h"
#include "ui/logic/Scrolling.h"
#include "ui/theme/Theme.h"

#include <cstdint>

namespace kavelo::ui {

bool LibraryLogic::compact(qreal viewHeight) const
{
    return LibraryGrid::compact(viewHeight);
}

qreal LibraryLogic::sidePadding(bool compact) const
{
    return LibraryGrid::sidePadding(compact);
}

qreal LibraryLogic::gridWidth(qreal windowWidth, bool compact) const
{
    return LibraryGrid::gridWidth(windowWidth, compact);
}

int LibraryLogic::columns(qreal gridWidth) const
{
    return LibraryGrid::columns(gridWidth);
}

qreal LibraryLogic::cardWidth(qreal gridWidth) const
{
    return LibraryGrid::cardWidth(gridWidth);
}

qreal LibraryLogic::footerIconSize()
{
    return LibraryGrid::footerIconSize;
}

qreal LibraryLogic::footerDateGap()
{
    return LibraryGrid::footerDateGap;
}

qreal LibraryLogic::footerButtonGap()
{
    return LibraryGrid::footerButtonGap;
}

int LibraryLogic::footerIcons(
    qreal footerWidth, qreal dateWidth, qreal buttonWidth, int applications, const QFont& countFont) const
{
    // Measured for all the applications: no count the footer shows ("+N", N fewer) is wider.
    const qreal countWidth = Theme::countBoxWidth(countFont, QStringLiteral("+%1").arg(applications));
    // The icon spacing is the spacing an icon strip uses at the footer's icon size, so a footer
    // spaces its icons as such a strip would.
    return LibraryGrid::cardFooterIcons(footerWidth, dateWidth, buttonWidth, applications,
        AppIconStripModel::spacingFor(LibraryGrid::footerIconSize), countWidth);
}

qreal LibraryLogic::scrollToShow(
    qreal contentY, qreal viewHeight, qreal top, qreal bottom, qreal margin, qreal first, qreal last) const
{
    return Scrolling::scrollToShow(contentY, viewHeight, top, bottom, margin, first, last);
}

bool LibraryLogic::belowFold(
    int index, qreal gridWidth, qreal cellWidth, qreal cellHeight, qreal contentY, qreal viewHeight) const
{
    return LibraryGrid::belowFold(index, gridWidth, cellWidth, cellHeight, contentY, viewHeight);
}

int LibraryLogic::cardAfterRemoval(int removed, int count) const
{
    return LibraryGrid::cardAfterRemoval(removed, count);
}

QString LibraryLogic::stripCounts(const kavelo::app::SnapshotRef& snapshot) const
{
    // An invalid snapshot shows the waiting text in place of counts.
    return snapshot.valid() ? LibraryTexts::stripCounts(snapshot.get()) : QStringLiteral("Reading your open windows…");
}

QString LibraryLogic::cardDate(const kavelo::app::WorkspaceRef& workspace, double clock) const
{
    if (!workspace.valid())
        return {};
    // The clock is in milliseconds and Timestamp takes microseconds, hence the × 1000: 1500 ms
    // becomes 1,500,000 µs. The cast drops any fraction of a millisecond before the
    // multiplication.
    return LibraryTexts::cardDate(
        workspace.get(), Timestamp::fromUnixMicroseconds(static_cast<std::int64_t>(clock) * 1000), Timestamp::now());
}

QString LibraryLogic::deleteTitle(const QString& name) const
{
    return LibraryTexts::deleteTitle(name);
}

bool LibraryLogic::listed(const app::WorkspaceListModel* list, const app::WorkspaceRef& workspace) const
{
    // rowOf gives a negative row for an identifier the list does not hold. A null list or an empty
    // reference also counts as not listed.
    return list && workspace.valid() && list->rowOf(workspace.get().id()) >= 0;
}

} // namespace kavelo::ui
