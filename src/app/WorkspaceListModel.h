#pragma once

#include "app/records/WorkspaceRef.h"
#include "base/Timestamp.h"
#include "base/Uuid.h"

#include <QAbstractListModel>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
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

    int count() const { return static_cast<int>(m_items->size()); }
    // An invalid reference outside the list.
    Q_INVOKABLE kavelo::app::WorkspaceRef at(int row) const;

    const std::vector<WorkspaceRef>& items() const { return *m_items; }
    // The rows as they are now, shared rather than copied (a copy of 10,000 references costs the
    // main thread a millisecond): the list's later changes leave them as they are, the list
    // copying its rows first while any are held. Let go of them on this thread.
    std::shared_ptr<const std::vector<WorkspaceRef>> shared() const { return m_items; }
    // Replaces the whole list (one reset for the views).
    void reset(std::vector<WorkspaceRef> items);
    // Puts one workspace in the list in place of the one with its identifier (or as a new row),
    // where its last save puts it among the others (most recent first, after those saved at the
    // same time): the views see one changed row (then moved when its place differs), or one
    // inserted row.
    void put(const WorkspaceRef& item);
    // Removes the workspace with this identifier (one removed row); false when it is not listed.
    bool remove(const Uuid& id);
    // The row of the workspace with this identifier; -1 when it is not listed.
    int rowOf(const Uuid& id) const;
    // Whether `matches` holds for a row that may be named `name` without regard to case, asking
    // only those: every row whose name is not plain ASCII, and of the others those whose lowered
    // letters hash as `name`'s (all rows when `name` is not plain ASCII). A row left out cannot
    // bear `name` (WorkspaceNames::sameIgnoringCase), so a name is looked for among thousands
    // without reading their records.
    bool anyPossiblyNamed(std::string_view name, const std::function<bool(const WorkspaceRef&)>& matches) const;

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
        // The name's NameHash (nameOfAnyCase when it is not plain ASCII).
        std::uint32_t name = 0;
        bool valid = false;
    };
    static Key keyOf(const WorkspaceRef& item);
    // Every change of m_keys goes through these, so that m_names follows it.
    void setKey(std::size_t row, Key key);
    void countName(const Key& key, int by);

    // The rows, for changing: copied first while shared() is held elsewhere.
    std::vector<WorkspaceRef>& rows();

    std::shared_ptr<std::vector<WorkspaceRef>> m_items = std::make_shared<std::vector<WorkspaceRef>>();
    std::vector<Key> m_keys;
    // How many rows' names have each NameHash (nameOfAnyCase among them): a name whose hash no row
    // has, while every row's name is plain ASCII, is looked for without visiting the rows.
    std::unordered_map<std::uint32_t, int> m_names;
    // Whether every row is a workspace and each was saved at the same time as the one before it or
    // earlier (as a scan lists them, and as put keeps them): then the place of a workspace put
    // into the list is found by halves.
    bool m_sorted = true;
    // The row rowOf found last (a hint, checked before it is used).
    mutable std::size_t m_lastFound = 0;
};

} // namespace kavelo::app
