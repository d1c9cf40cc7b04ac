#pragma once

#include "app/WorkspaceListModel.h"
#include "app/records/WorkspaceRef.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace kavelo::ui {

// The switcher's results as a list for its view: the workspaces of `source` (the library's list)
// that match `query`, in the list's order, read through from the source rather than copied. Roles
// as the source's: `workspace`, `workspaceId`, `name`, `icon`, `color`, `snapshot`.
//
// Without a query every row of the source is a result, one to one: nothing is held, and the
// source's changes reach the view row by row. With a query the results are the source rows that
// match, found again (one reset) when the query or the source changes.
//
// While the switcher is hidden (`setShown(false)`) a row that only changed or moved is not passed
// on: the hidden list would lay its rows out again for each workspace saved or changed behind the
// program's back. Rows inserted and removed still are, so that the count holds; once shown again,
// every row is told changed (one change for all), and the rows the view shows read the source as
// it is then.
class SwitcherResults : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit SwitcherResults(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    app::WorkspaceListModel* source() const { return m_source; }
    void setSource(app::WorkspaceListModel* source);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    bool shown() const { return m_shown; }
    void setShown(bool shown);

    int count() const;
    // The result at `row`; an invalid reference outside the results.
    app::WorkspaceRef at(int row) const;

signals:
    // After every change of the results (the count may be the same).
    void countChanged();

private:
    bool passesThrough() const { return m_query.isEmpty(); }
    // Whether a row's change or move is passed on now (see above); else noted for the showing.
    bool passesOn();
    // The source row of the result at `row`; -1 outside the results.
    int sourceRow(int row) const;
    // Finds the matching rows again, as one reset of the list.
    void refilter();
    void follow();

    QPointer<app::WorkspaceListModel> m_source;
    QString m_query;
    // With a query: the source rows of the results, in order.
    std::vector<int> m_rows;
    bool m_shown = true;
    // A change or move left untold while hidden.
    bool m_untold = false;
};

} // namespace kavelo::ui
