#pragma once

#include "app/WorkspaceListModel.h"
#include "app/records/WorkspaceRef.h"
#include "ui/library/logic/LibraryResults.h"

#include <QAbstractListModel>
#include <QCollator>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

namespace kavelo::ui {

// The library's results for the grid: the workspaces of `source` that match `query`, in the order
// chosen by `order` (0 "Recently used", 1 "Name", 2 "Last saved"), with the keyboard cursor over
// them. Roles as the model's list: `workspace`, `workspaceId`, `name`, `icon`, `color`, `snapshot`.
//
// The searchable form of the workspaces (entries, search text) is made when the source list is
// reset, and each order's sorted index when the order is first used; a keystroke only filters. A
// changed, new, moved or removed row of the source changes only its own entry, its part of the
// search text and its place in each sorted index (found by binary search), so that one change
// costs little at any size of the list; the results are what a model made anew would give.
// The grid sees only the rows that change: a changed row is a changed result (moved when its place
// in the order changes), a new or removed row an inserted or removed result; a new query or a new
// list removes, inserts and moves rows (nothing at all when the results stay the same), so the
// cards of the workspaces that stay are kept; a new order resets the list. A change of the query
// or of the order puts the cursor back at 0; nothing else moves it.
class LibraryResultsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::WorkspaceListModel* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int order READ order WRITE setOrder NOTIFY orderChanged)
    Q_PROPERTY(QString orderLabel READ orderLabel NOTIFY orderChanged)
    Q_PROPERTY(QStringList orderLabels READ orderLabels CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY queryChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int cursor READ cursor WRITE setCursor NOTIFY cursorChanged)
    Q_PROPERTY(bool cursorOnResult READ cursorOnResult NOTIFY cursorOnResultChanged)
public:
    explicit LibraryResultsModel(QObject* parent = nullptr);
    ~LibraryResultsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    app::WorkspaceListModel* source() const { return m_source; }
    void setSource(app::WorkspaceListModel* source);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    int order() const { return m_order; }
    void setOrder(int order);
    QString orderLabel() const;
    QStringList orderLabels() const;
    QString title() const;
    int count() const { return static_cast<int>(m_rows.size()); }
    int cursor() const { return m_cursor; }
    void setCursor(int cursor);
    bool cursorOnResult() const;

    // The arrow keys.
    Q_INVOKABLE void moveDown();
    Q_INVOKABLE void moveUp();
    // The result at `row`; an invalid reference outside the list.
    Q_INVOKABLE kavelo::app::WorkspaceRef at(int row) const;
    // The result under the cursor; an invalid reference when the cursor stands on none.
    Q_INVOKABLE kavelo::app::WorkspaceRef current() const;
    // The row of the workspace with this identifier; -1 when it is not among the results.
    Q_INVOKABLE int rowOf(const QString& workspaceId) const;

signals:
    void sourceChanged();
    void queryChanged();
    void orderChanged();
    void countChanged();
    void cursorChanged();
    void cursorOnResultChanged();

private:
    void prepare();
    void refresh();
    // The source's whole list made again (a reset, or a change the steps below cannot follow).
    void rebuild();
    // The source's rows first..last were inserted, removed or changed: their entries and results
    // follow them one at a time.
    void inserted(int first, int last);
    void removed(int first, int last);
    void changed(int first, int last);
    // The source's rows first..last moved before its row `destination` (as QAbstractItemModel
    // tells of it): one row is followed to its new position, its result kept.
    void moved(int first, int last, int destination);
    // The result of the workspace at `position` in the prepared list, after its entry changed or
    // came in: inserted, removed, moved or changed in the grid as it now matches and sorts
    // (`changedData` false: only moved to its place, its workspace the same).
    void follow(int position, bool changedData = true);
    // Takes `position` out of, or puts it into, each sorted index made so far.
    void takeFromIndexes(int position);
    void putInIndexes(int position);
    // Calls `change(index, place)` for each sorted index made so far, with the place where
    // `position` stands or would stand in it.
    template <typename Change> void forEachIndex(int position, Change change);
    LibraryResults::WorkspaceOrder currentOrder() const;
    // Turns the rows into `next` (positions in the prepared list), row by row; `previous` gives
    // the current rows' positions in that list (-1: gone from it).
    void change(const std::vector<int>& previous, std::vector<int> next);
    const std::vector<int>& sortedIndex();

    struct Prepared;
    QPointer<app::WorkspaceListModel> m_source;
    QString m_query;
    int m_order = 0;
    int m_cursor = 0;
    QCollator m_collator;
    std::unique_ptr<Prepared> m_prepared;
    std::vector<app::WorkspaceRef> m_rows;
    // The rows' positions in the prepared list.
    std::vector<int> m_positions;
};

} // namespace kavelo::ui
