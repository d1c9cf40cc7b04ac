#pragma once

#include "app/records/WorkspaceRef.h"
#include "base/Timestamp.h"
#include "base/Uuid.h"

#include <QAbstractListModel>
#include <vector>

namespace kavelo::app {

// A list of workspaces for the views (the library, the session history), in the model's order.
// Each row's `workspace` role is the shared record; the other roles are its common fields.
class WorkspaceListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role { WorkspaceRole = Qt::UserRole + 1, IdRole, NameRole, IconRole, ColorRole, SnapshotRole };

    explicit WorkspaceListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The roles' data and names, for the other lists of workspaces the views read (the library's
    // filtered and sorted results).
    static QVariant roleData(const WorkspaceRef& workspace, int role);
    static QHash<int, QByteArray> workspaceRoleNames();

    int count() const { return static_cast<int>(m_items.size()); }
    // An invalid reference outside the list.
    Q_INVOKABLE kavelo::app::WorkspaceRef at(int row) const;

    const std::vector<WorkspaceRef>& items() const { return m_items; }
    // Replaces the whole list (one reset for the views).
    void reset(std::vector<WorkspaceRef> items);
    // Puts one workspace in the list in place of the one with its identifier (or as a new row),
    // where its last save puts it among the others (most recent first, after those saved at the
    // same time): the views see one changed, moved or inserted row.
    void put(const WorkspaceRef& item);
    // Removes the workspace with this identifier (one removed row); false when it is not listed.
    bool remove(const Uuid& id);
    // The row of the workspace with this identifier; -1 when it is not listed.
    int rowOf(const Uuid& id) const;

signals:
    void countChanged();

private:
    // The rows' identifiers and last-save times beside the rows, in one block each: finding a row
    // or a row's place reads them rather than every row's record (in a large library, each in
    // memory of its own).
    void insertAt(std::size_t row, const WorkspaceRef& item);
    void eraseAt(std::size_t row);
    struct Key {
        Uuid id;
        Timestamp updatedAt;
        bool valid = false;
    };
    static Key keyOf(const WorkspaceRef& item);

    std::vector<WorkspaceRef> m_items;
    std::vector<Key> m_keys;
};

} // namespace kavelo::app
