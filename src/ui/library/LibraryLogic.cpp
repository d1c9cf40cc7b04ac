#include "ui/library/LibraryLogic.h"

#include "engine/model/Workspace.h"
#include "ui/library/logic/LibraryGrid.h"
#include "ui/library/logic/LibraryTexts.h"

namespace kavelo::ui {

void LibraryLogic::setNow(const QDateTime& now)
{
    if (now == m_now)
        return;
    m_now = now;
    emit nowChanged();
}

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

QString LibraryLogic::stripCounts(const kavelo::app::SnapshotRef& snapshot) const
{
    return snapshot.valid() ? LibraryTexts::stripCounts(snapshot.get()) : QStringLiteral("Reading your open windows…");
}

QString LibraryLogic::cardDate(const kavelo::app::WorkspaceRef& workspace) const
{
    if (!workspace.valid())
        return {};
    const QDateTime now = m_now.isValid() ? m_now : QDateTime::currentDateTimeUtc();
    return LibraryTexts::cardDate(workspace.get(), Timestamp::fromUnixMicroseconds(now.toMSecsSinceEpoch() * 1000));
}

QString LibraryLogic::deleteTitle(const QString& name) const
{
    return LibraryTexts::deleteTitle(name);
}

} // namespace kavelo::ui
