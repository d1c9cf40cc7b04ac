/*
 * Turns a workspace snapshot and a row limit into list rows for an icon strip, optionally holding
 * both until an AfterLayout reports that its layout ran. setSnapshot and setMax store the wanted
 * pair, then either show it at once or request a layout pass whose laidOut signal calls show. show
 * compares the pair with what is shown, inserts or removes only the difference in rows, marks the
 * kept rows changed, and emits each property's signal only for a real change. data reads the shown
 * snapshot's applications by row.
 */
#include "ui/components/AppIconStripModel.h"

#include "engine/model/WorkspaceSnapshot.h"
#include "ui/images/AppIconProvider.h"

#include <algorithm>

namespace kavelo::ui {

AppIconStripModel::AppIconStripModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// `change` takes the rows from `before` to `after` in number, told to views as the rows inserted or
// removed at the end.
template <typename Change> void AppIconStripModel::resizeRows(int before, int after, const Change& change)
{
    // change() runs between begin and end, so views see the old count before it and the new count
    // after; with equal counts no rows are inserted or removed.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        change();
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows({}, before, after - 1);
        change();
        endInsertRows();
    } else {
        change();
    }
}

void AppIconStripModel::setSnapshot(const kavelo::app::SnapshotRef& snapshot)
{
    m_wantedSnapshot = snapshot;
    // Before componentComplete the value is shown at once even when a settling is set, so the
    // initial bindings fill the strip without waiting for a layout.
    if (waits())
        wanted();
    else
        show(snapshot, m_wantedMax);
}

void AppIconStripModel::setMax(int max)
{
    m_wantedMax = max;
    if (waits())
        wanted();
    else
        show(m_wantedSnapshot, max);
}

void AppIconStripModel::wanted()
{
    if (m_settling)
        m_settling->request();
}

void AppIconStripModel::setSettling(AfterLayout* settling)
{
    if (settling == m_settling)
        return;
    // Dropping the old connection first keeps a replaced settling from calling show any longer.
    disconnect(m_laidOut);
    m_settling = settling;
    if (settling)
        m_laidOut = connect(settling, &AfterLayout::laidOut, this, [this] { show(m_wantedSnapshot, m_wantedMax); });
    emit settlingChanged();
}

void AppIconStripModel::show(const kavelo::app::SnapshotRef& snapshot, int max)
{
    // A negative max counts as 0: max -3 with 5 applications gives 0 rows and an overflow of 5.
    max = std::max(max, 0);
    const bool newSnapshot = !(snapshot == m_snapshot);
    const bool newMax = max != m_max;
    if (!newSnapshot && !newMax)
        return;
    // The rows are changed in place (and only the difference in their number inserted or
    // removed), so that a strip given another snapshot, as a reused card is, keeps its icons.
    const int before = rowCount();
    const int overflowBefore = overflow();
    const int applications = snapshot.valid() ? static_cast<int>(snapshot.get().applications.size()) : 0;
    resizeRows(before, std::min(applications, max), [&] {
        m_snapshot = snapshot;
        m_max = max;
    });
    // Only rows present both before and after are marked changed: going from 4 rows to 2 marks
    // rows 0-1, and going from 2 to 4 marks rows 0-1 too, since rows 2-3 were inserted.
    if (const int kept = std::min(before, rowCount()); newSnapshot && kept > 0)
        emit dataChanged(index(0), index(kept - 1));
    if (newSnapshot)
        emit snapshotChanged();
    if (newMax)
        emit maxChanged();
    tellOverflow(overflowBefore);
}

void AppIconStripModel::tellOverflow(int before)
{
    if (overflow() != before)
        emit overflowChanged();
}

int AppIconStripModel::total() const
{
    return m_snapshot.valid() ? static_cast<int>(m_snapshot.get().applications.size()) : 0;
}

int AppIconStripModel::overflow() const
{
    return std::max(total() - m_max, 0);
}

int AppIconStripModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : std::min(total(), m_max);
}

QVariant AppIconStripModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    // The snapshot is valid here, because rowCount is 0 when it is not.
    const ApplicationSnapshot& application = m_snapshot.get().applications[std::size_t(index.row())];
    switch (role) {
    case BundleIdentifierRole:
        return QString::fromStdString(application.bundleIdentifier);
    case NameRole:
        return QString::fromStdString(application.name);
    case ApplicationUrlRole:
        return application.applicationURL ? QString::fromStdString(application.applicationURL->text()) : QString();
    case AddressRole:
        // The icon's address, made here: an icon given another application makes no script call.
        return AppIconProvider::address(QString::fromStdString(application.bundleIdentifier),
            application.applicationURL ? QString::fromStdString(application.applicationURL->text()) : QString(), false);
    default:
        return {};
    }
}

QHash<int, QByteArray> AppIconStripModel::roleNames() const
{
    return { { BundleIdentifierRole, "bundleIdentifier" }, { NameRole, "name" },
        { ApplicationUrlRole, "applicationUrl" }, { AddressRole, "address" } };
}

} // namespace kavelo::ui
