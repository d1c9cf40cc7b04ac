/*
 * Lays out a snapshot's tree as a flat list model for QML. The rows come from snapshotTreeRows,
 * given the snapshot and the home path, so changing either one rebuilds them. A rebuild compares
 * the new rows with the current ones and sends only the removals, changes and insertions between
 * them. data hands each row's fields to QML as strings under the role names from roleNames, and
 * countsChanged tells QML when count or applicationCount moves.
 */
#include "ui/components/SnapshotTreeModel.h"

#include "engine/model/WorkspaceSnapshot.h"

#include <QDir>

#include <algorithm>

namespace kavelo::ui {

SnapshotTreeModel::SnapshotTreeModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_homePath(QDir::homePath())
{
}

void SnapshotTreeModel::setSnapshot(const kavelo::app::SnapshotRef& snapshot)
{
    // An equal snapshot returns here, so it causes no rebuild and no signal.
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
    // The rows' texts depend on the home path handed to snapshotTreeRows, so the rows are built
    // again.
    rebuild();
    emit homePathChanged();
}

void SnapshotTreeModel::rebuild()
{
    // The rows are given the new snapshot's in place (the rows both have changed, those beyond
    // removed or added), not reset: a view keeps the delegates it made for them, so showing
    // another snapshot of a few applications costs no more than their texts.
    auto rows = m_snapshot.valid() ? snapshotTreeRows(m_snapshot.get(), m_homePath.toStdString())
                                   : std::vector<SnapshotTreeRow> {};
    // Both counts are taken before any change, so that countsChanged below is sent only when one
    // of them differs.
    const int before = count();
    const int applicationsBefore = m_applications;
    m_applications = static_cast<int>(std::count_if(rows.begin(), rows.end(),
        [](const SnapshotTreeRow& row) { return row.kind == SnapshotTreeRow::Kind::Application; }));
    const auto count = [](std::size_t size) { return static_cast<int>(size); };
    // Extra rows are removed first, so the comparison below covers only positions both lists have:
    // 5 old rows and 3 new remove rows 3 to 4, then compare 0 to 2.
    if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, count(rows.size()), count(m_rows.size()) - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    }
    const std::size_t kept = m_rows.size();
    int first = -1;
    int last = -1;
    // Only rows that differ are replaced, but one dataChanged covers first to last, with the equal
    // rows between them: changes at rows 1 and 4 report rows 1 to 4.
    for (std::size_t i = 0; i < kept; ++i) {
        if (!(m_rows[i] == rows[i])) {
            m_rows[i] = std::move(rows[i]);
            first = first < 0 ? count(i) : first;
            last = count(i);
        }
    }
    if (first >= 0)
        emit dataChanged(index(first), index(last));
    // The remaining new rows are moved in at the end: 5 kept rows and 7 new insert rows 5 to 6.
    if (rows.size() > kept) {
        beginInsertRows({}, count(kept), count(rows.size()) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(kept)),
            std::make_move_iterator(rows.end()));
        endInsertRows();
    }
    if (this->count() != before || m_applications != applicationsBefore)
        emit countsChanged();
}

int SnapshotTreeModel::rowCount(const QModelIndex& parent) const
{
    // In a flat list, a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SnapshotTreeModel::data(const QModelIndex& index, int role) const
{
    // An index out of range yields an empty QVariant, not a read past the rows.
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
        // Reached only for a kind outside the three cases.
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
        // A row with no application URL gives an empty string.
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
