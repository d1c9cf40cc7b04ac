#include "app/WorkspaceListModel.h"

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

void WorkspaceListModel::reset(std::vector<WorkspaceRef> items)
{
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    if (countChanges)
        emit countChanged();
}

} // namespace kavelo::app
