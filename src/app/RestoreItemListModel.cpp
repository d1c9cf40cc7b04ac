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

QString RestoreItemListModel::statusName(RestoreReport::Status::Kind kind)
{
    using Kind = RestoreReport::Status::Kind;
    switch (kind) {
    case Kind::restored:
        return QStringLiteral("restored");
    case Kind::adjusted:
        return QStringLiteral("adjusted");
    case Kind::launched:
        return QStringLiteral("launched");
    case Kind::createdDesktops:
        return QStringLiteral("createdDesktops");
    case Kind::opened:
        return QStringLiteral("opened");
    case Kind::note:
        return QStringLiteral("note");
    case Kind::skipped:
        return QStringLiteral("skipped");
    case Kind::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QVariant RestoreItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const auto& item = m_items[static_cast<std::size_t>(index.row())];
    switch (role) {
    case ItemIdRole:
        return QString::fromStdString(item.id().toString());
    case Qt::DisplayRole:
    case AppRole:
        return QString::fromStdString(item.app);
    case BundleIdentifierRole:
        return QString::fromStdString(item.bundleIdentifier);
    case TitleRole:
        return item.title ? QString::fromStdString(*item.title) : QString();
    case HasTitleRole:
        return item.title.has_value();
    case StatusRole:
        return statusName(item.status.kind());
    case StatusTextRole:
        return QString::fromStdString(item.status.text());
    case CountRole:
        return static_cast<qlonglong>(item.status.count());
    default:
        return {};
    }
}

QHash<int, QByteArray> RestoreItemListModel::roleNames() const
{
    return { { ItemIdRole, "itemId" }, { AppRole, "app" }, { BundleIdentifierRole, "bundleIdentifier" },
        { TitleRole, "title" }, { HasTitleRole, "hasTitle" }, { StatusRole, "status" },
        { StatusTextRole, "statusText" }, { CountRole, "count" } };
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
