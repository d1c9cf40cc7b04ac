#include "ui/components/SnapshotTreeModel.h"

#include "engine/model/WorkspaceSnapshot.h"

#include <QDir>

namespace kavelo::ui {

SnapshotTreeModel::SnapshotTreeModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_homePath(QDir::homePath())
{
}

void SnapshotTreeModel::setSnapshot(const kavelo::app::SnapshotRef& snapshot)
{
    if (snapshot == m_snapshot)
        return;
    m_snapshot = snapshot;
    rebuild();
    emit snapshotChanged();
}

void SnapshotTreeModel::setHomePath(const QString& path)
{
    if (path == m_homePath)
        return;
    m_homePath = path;
    rebuild();
    emit homePathChanged();
}

void SnapshotTreeModel::rebuild()
{
    beginResetModel();
    m_rows = m_snapshot.valid() ? snapshotTreeRows(m_snapshot.get(), m_homePath.toStdString())
                                : std::vector<SnapshotTreeRow> {};
    endResetModel();
}

int SnapshotTreeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SnapshotTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= m_rows.size())
        return {};
    const SnapshotTreeRow& row = m_rows[std::size_t(index.row())];
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    switch (role) {
    case KindRole:
        switch (row.kind) {
        case SnapshotTreeRow::Kind::Application:
            return QStringLiteral("application");
        case SnapshotTreeRow::Kind::Window:
            return QStringLiteral("window");
        case SnapshotTreeRow::Kind::Address:
            return QStringLiteral("address");
        }
        return {};
    case KeyRole:
        return text(row.key);
    case TextRole:
        return text(row.text);
    case SymbolRole:
        return text(row.symbol);
    case DetailRole:
        return text(row.detail);
    case DocumentRole:
        return text(row.document);
    case BundleIdentifierRole:
        return text(row.bundleIdentifier);
    case ApplicationUrlRole:
        return row.applicationURL ? text(row.applicationURL->text()) : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> SnapshotTreeModel::roleNames() const
{
    return { { KindRole, "kind" }, { KeyRole, "key" }, { TextRole, "text" }, { SymbolRole, "symbol" },
        { DetailRole, "detail" }, { DocumentRole, "document" }, { BundleIdentifierRole, "bundleIdentifier" },
        { ApplicationUrlRole, "applicationUrl" } };
}

} // namespace kavelo::ui
