/*
 * Keeps the items of one restore run in arrival order, shown as one row per item with the item's
 * app as display text. Rows are only ever appended.
 */
#include "app/RestoreItemListModel.h"

namespace kavelo::app {

RestoreItemListModel::RestoreItemListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int RestoreItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant RestoreItemListModel::data(const QModelIndex& index, int role) const
{
    // Only the display role of an in-range row has data; anything else gets an empty QVariant.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    return QString::fromStdString(m_items[static_cast<std::size_t>(index.row())].app);
}

void RestoreItemListModel::append(const RestoreReport::Item& item)
{
    const int row = count();
    beginInsertRows({}, row, row);
    m_items.push_back(item);
    endInsertRows();
    emit countChanged();
}

} // namespace kavelo::app
