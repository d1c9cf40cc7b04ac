/*
 * Presents the library's workspace list through a query filter as a flat list model. Without a
 * query, each source signal is forwarded row for row. With one, m_rows holds the matching source
 * rows, and any source change rebuilds it through refilter as a single reset. Hidden changes and
 * moves are recorded in m_untold, then announced together by setShown(true).
 */
#include "ui/switcher/SwitcherResults.h"

#include "ui/switcher/logic/SwitcherRules.h"

namespace kavelo::ui {

SwitcherResults::SwitcherResults(QObject* parent)
    : QAbstractListModel(parent)
{
}

int SwitcherResults::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

int SwitcherResults::count() const
{
    if (!m_source)
        return 0;
    // In pass-through m_rows is empty, so the source's count is used.
    return passesThrough() ? m_source->count() : static_cast<int>(m_rows.size());
}

int SwitcherResults::sourceRow(int row) const
{
    if (row < 0 || row >= count())
        return -1;
    return passesThrough() ? row : m_rows[static_cast<std::size_t>(row)];
}

app::WorkspaceRef SwitcherResults::at(int row) const
{
    const int source = sourceRow(row);
    return source < 0 ? app::WorkspaceRef() : m_source->at(source);
}

QVariant SwitcherResults::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const app::WorkspaceRef workspace = at(index.row());
    return workspace.valid() ? app::WorkspaceListModel::roleData(workspace, role) : QVariant();
}

QHash<int, QByteArray> SwitcherResults::roleNames() const
{
    return app::WorkspaceListModel::workspaceRoleNames();
}

void SwitcherResults::setSource(app::WorkspaceListModel* source)
{
    if (m_source == source)
        return;
    // Drops every connection from the old source, so its later signals cannot reach this list.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    // Connections come before the refilter, so no change from the new source is missed.
    follow();
    refilter();
}

void SwitcherResults::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    refilter();
}

void SwitcherResults::setShown(bool shown)
{
    if (m_shown == shown)
        return;
    m_shown = shown;
    // Only a showing with changes left untold announces anything; hiding changes nothing here.
    if (!shown || !m_untold)
        return;
    m_untold = false;
    // One dataChanged over all rows replaces the changes dropped while hidden; views re-read the
    // source as it is now.
    if (count() > 0)
        emit dataChanged(index(0), index(count() - 1));
}

bool SwitcherResults::passesOn()
{
    if (m_shown)
        return true;
    // Marked here so the next showing knows to announce a change.
    m_untold = true;
    return false;
}

void SwitcherResults::refilter()
{
    beginResetModel();
    m_rows.clear();
    if (m_source && !passesThrough()) {
        const auto& all = m_source->items();
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Indices are collected in source order, so m_rows stays ascending.
            if (SwitcherRules::matches(all[i], m_query))
                m_rows.push_back(static_cast<int>(i));
        }
    }
    endResetModel();
    emit countChanged();
}

void SwitcherResults::follow()
{
    if (!m_source)
        return;
    auto* source = m_source.data();
    // Without a query the source's rows are the results: each change is passed on as it is.
    // With one, the matching rows are found again once the source has changed.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        // Filtered rows are rebuilt in rowsInserted, so no begin is needed for them.
        if (passesThrough())
            beginInsertRows({}, first, last);
    });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] {
        // The source's new rows shift every stored index after them, so the matches are found
        // again.
        if (!passesThrough()) {
            refilter();
            return;
        }
        endInsertRows();
        emit countChanged();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        if (passesThrough())
            beginRemoveRows({}, first, last);
    });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!passesThrough()) {
            refilter();
            return;
        }
        endRemoveRows();
        emit countChanged();
    });
    connect(source, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
            if (!passesThrough()) {
                refilter();
                return;
            }
            // A hidden list drops the change; setShown(true) later covers it.
            if (!passesOn())
                return;
            emit dataChanged(index(topLeft.row()), index(bottomRight.row()), roles);
            // countChanged follows even a data change; SwitcherState relies on it to find its
            // selected workspace again.
            emit countChanged();
        });
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (passesThrough())
            beginResetModel();
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        if (!passesThrough()) {
            refilter();
            return;
        }
        endResetModel();
        emit countChanged();
    });
    // (A move left untold while hidden is begun and ended untold.)
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
        [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
            // When hidden, begin is skipped and passesOn records the move; rowsMoved then skips
            // the end as well.
            if (passesThrough() && passesOn())
                beginMoveRows({}, first, last, {}, destination);
        });
    connect(source, &QAbstractItemModel::rowsMoved, this, [this] {
        if (!passesThrough()) {
            refilter();
            return;
        }
        // Pairs with the begin above, assuming m_shown did not change between the two signals.
        if (!m_shown)
            return;
        endMoveRows();
        emit countChanged();
    });
    // New layouts the list does not make today: found again.
    connect(source, &QAbstractItemModel::layoutChanged, this, &SwitcherResults::refilter);
    connect(source, &QObject::destroyed, this, [this] {
        // m_source is already null, so count() is 0 after this reset.
        beginResetModel();
        m_rows.clear();
        endResetModel();
        emit countChanged();
    });
}

} // namespace kavelo::ui
