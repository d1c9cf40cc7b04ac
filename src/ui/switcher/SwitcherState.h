#pragma once

#include "app/AppModel.h"
#include "base/Uuid.h"
#include "ui/switcher/SwitcherResults.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kavelo::ui {

// The switcher's view state over the model: the query, the listed workspaces (`results`, a list
// that reads the model's list through) and the selected row (0 … count − 1 a workspace, count
// the save row). The selection returns to the first row when the query changes. When the results
// change (a workspace saved, changed or removed behind the person's back while the switcher is
// open), it stays on the workspace it was on, or on the save row, wherever that is now; when its
// workspace left the results, it stays at its place, brought back into the rows.
//
// `pick()` and `saveCurrent()` decide what to do first, then ask the panel to close, then ask the
// model, without touching the view or this object again (the panel may be gone by then).
class SwitcherState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged)
    // Whether the switcher is on screen: hidden, its results do not pass on each changed or moved
    // row of the library (see SwitcherResults).
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(kavelo::ui::SwitcherResults* results READ results CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    Q_PROPERTY(bool noMatch READ noMatch NOTIFY resultsChanged)
    Q_PROPERTY(double listHeight READ listHeight NOTIFY resultsChanged)
    Q_PROPERTY(QString saveSubtitle READ saveSubtitle NOTIFY saveSubtitleChanged)
public:
    explicit SwitcherState(QObject* parent = nullptr);

    app::AppModel* model() const { return m_model; }
    void setModel(app::AppModel* model);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    int index() const { return m_index; }
    void setIndex(int index);
    bool shown() const { return m_results.shown(); }
    void setShown(bool shown);
    SwitcherResults* results() { return &m_results; }
    int count() const { return m_results.count(); }
    bool noMatch() const { return count() == 0 && !m_query.isEmpty(); }
    double listHeight() const;
    QString saveSubtitle() const;

    // The result at `row`; an invalid reference outside the results.
    Q_INVOKABLE kavelo::app::WorkspaceRef at(int row) const { return m_results.at(row); }
    Q_INVOKABLE void moveDown();
    Q_INVOKABLE void moveUp();
    // Where the list scrolls so that the selected row is centred in `viewport`.
    Q_INVOKABLE double scrollFor(double viewport) const;
    // Return or a click on a row: restore the selected workspace, or capture from the save row.
    Q_INVOKABLE void pick();
    // Selects `row` and picks it.
    Q_INVOKABLE void pickRow(int row);
    // ⌘S: close, then capture a new workspace.
    Q_INVOKABLE void saveCurrent();

signals:
    void modelChanged();
    void queryChanged();
    void indexChanged();
    void shownChanged();
    void resultsChanged();
    void saveSubtitleChanged();
    // The panel should close now.
    void closeRequested();

private:
    void resultsMoved();
    // Notes what the selected row shows: its workspace, or the save row.
    void noteSelected();
    // The row of the workspace selected, when it is among the results.
    std::optional<int> rowOfSelected() const;

    QPointer<app::AppModel> m_model;
    QString m_query;
    int m_index = 0;
    // The workspace selected, or the save row after workspaces, which the selection follows as the
    // results change.
    std::optional<Uuid> m_selected;
    bool m_saveRowSelected = false;
    // The count and "no match" when resultsChanged was last told.
    int m_shownCount = 0;
    bool m_shownNoMatch = false;
    SwitcherResults m_results { this };
};

} // namespace kavelo::ui
