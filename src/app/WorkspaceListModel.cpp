#include "app/WorkspaceListModel.h"

#include "engine/model/Workspace.h"

namespace kavelo::app {

WorkspaceListModel::WorkspaceListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int WorkspaceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant WorkspaceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    return roleData(m_items[static_cast<std::size_t>(index.row())], role);
}

QVariant WorkspaceListModel::roleData(const WorkspaceRef& workspace, int role)
{
    switch (role) {
    case WorkspaceRole:
        return QVariant::fromValue(workspace);
    case IdRole:
        return workspace.id();
    case Qt::DisplayRole:
    case NameRole:
        return workspace.name();
    case IconRole:
        return workspace.icon();
    case ColorRole:
        return workspace.color();
    case SnapshotRole:
        return QVariant::fromValue(workspace.snapshot());
    default:
        return {};
    }
}

QHash<int, QByteArray> WorkspaceListModel::roleNames() const
{
    return workspaceRoleNames();
}

QHash<int, QByteArray> WorkspaceListModel::workspaceRoleNames()
{
    return { { WorkspaceRole, "workspace" }, { IdRole, "workspaceId" }, { NameRole, "name" }, { IconRole, "icon" },
        { ColorRole, "color" }, { SnapshotRole, "snapshot" } };
}

WorkspaceRef WorkspaceListModel::at(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return m_items[static_cast<std::size_t>(row)];
}

WorkspaceListModel::Key WorkspaceListModel::keyOf(const WorkspaceRef& item)
{
    if (!item.valid())
        return {};
    return { item.get().id(), item.get().updatedAt, true };
}

void WorkspaceListModel::insertAt(std::size_t row, const WorkspaceRef& item)
{
    const auto at = static_cast<std::ptrdiff_t>(row);
    m_items.insert(m_items.begin() + at, item);
    m_keys.insert(m_keys.begin() + at, keyOf(item));
}

void WorkspaceListModel::eraseAt(std::size_t row)
{
    const auto at = static_cast<std::ptrdiff_t>(row);
    m_items.erase(m_items.begin() + at);
    m_keys.erase(m_keys.begin() + at);
}

void WorkspaceListModel::reset(std::vector<WorkspaceRef> items)
{
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    m_keys.clear();
    m_keys.reserve(m_items.size());
    for (const auto& item : m_items)
        m_keys.push_back(keyOf(item));
    endResetModel();
    if (countChanges)
        emit countChanged();
}

int WorkspaceListModel::rowOf(const Uuid& id) const
{
    for (std::size_t row = 0; row < m_keys.size(); ++row) {
        if (m_keys[row].id == id && m_keys[row].valid)
            return static_cast<int>(row);
    }
    return -1;
}

void WorkspaceListModel::put(const WorkspaceRef& item)
{
    if (!item.valid())
        return;
    const int old = rowOf(item.get().id());
    // The row it takes among the others: after every workspace saved at the same time or later.
    const auto updated = item.get().updatedAt;
    int row = 0;
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (static_cast<int>(i) != old && m_keys[i].valid && !(m_keys[i].updatedAt < updated))
            row = static_cast<int>(i) + 1;
    }
    if (old >= 0 && row > old)
        --row; // counted without the old row
    if (old == row) {
        m_items[static_cast<std::size_t>(row)] = item;
        m_keys[static_cast<std::size_t>(row)] = keyOf(item);
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed);
        return;
    }
    if (old >= 0) {
        beginRemoveRows({}, old, old);
        eraseAt(static_cast<std::size_t>(old));
        endRemoveRows();
    }
    beginInsertRows({}, row, row);
    insertAt(static_cast<std::size_t>(row), item);
    endInsertRows();
    if (old < 0)
        emit countChanged();
}

bool WorkspaceListModel::remove(const Uuid& id)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    beginRemoveRows({}, row, row);
    eraseAt(static_cast<std::size_t>(row));
    endRemoveRows();
    emit countChanged();
    return true;
}

} // namespace kavelo::app
