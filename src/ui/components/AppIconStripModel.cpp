#include "ui/components/AppIconStripModel.h"

#include "engine/model/WorkspaceSnapshot.h"

#include <algorithm>

namespace kavelo::ui {

AppIconStripModel::AppIconStripModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void AppIconStripModel::setSnapshot(const kavelo::app::SnapshotRef& snapshot)
{
    if (snapshot == m_snapshot)
        return;
    beginResetModel();
    m_snapshot = snapshot;
    endResetModel();
    emit changed();
}

void AppIconStripModel::setMax(int max)
{
    max = std::max(max, 0);
    if (max == m_max)
        return;
    beginResetModel();
    m_max = max;
    endResetModel();
    emit changed();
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
    const ApplicationSnapshot& application = m_snapshot.get().applications[std::size_t(index.row())];
    switch (role) {
    case BundleIdentifierRole:
        return QString::fromStdString(application.bundleIdentifier);
    case NameRole:
        return QString::fromStdString(application.name);
    case ApplicationUrlRole:
        return application.applicationURL ? QString::fromStdString(application.applicationURL->text()) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> AppIconStripModel::roleNames() const
{
    return { { BundleIdentifierRole, "bundleIdentifier" }, { NameRole, "name" },
        { ApplicationUrlRole, "applicationUrl" } };
}

} // namespace kavelo::ui
