#pragma once

#include "app/records/SnapshotRef.h"
#include "ui/components/AfterLayout.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The applications an icon strip shows: the first `max` applications of the snapshot, in order,
// and the number left out (`overflow`). Each property tells only of its own change, and only when
// its value changed: a reused card's strip given another snapshot with as many applications left
// out does not lay its count out again. `show` takes a snapshot and a number together, with one
// change of rows.
class AppIconStripModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::SnapshotRef snapshot READ snapshot WRITE setSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(int max READ max WRITE setMax NOTIFY maxChanged)
    Q_PROPERTY(int overflow READ overflow NOTIFY overflowChanged)
    // Once made, a snapshot and a room set while this is set are shown together when its layout
    // has run (`show`): a card given another workspace sets its strip's snapshot, then its room
    // (the date beside the icons is another), and changes its icons once. Without it, at once.
    Q_PROPERTY(kavelo::ui::AfterLayout* settling READ settling WRITE setSettling NOTIFY settlingChanged)

public:
    enum Role { BundleIdentifierRole = Qt::UserRole + 1, NameRole, ApplicationUrlRole, AddressRole };

    explicit AppIconStripModel(QObject* parent = nullptr);

    kavelo::app::SnapshotRef snapshot() const { return m_snapshot; }
    void setSnapshot(const kavelo::app::SnapshotRef& snapshot);
    int max() const { return m_max; }
    void setMax(int max);
    int overflow() const;
    AfterLayout* settling() const { return m_settling; }
    void setSettling(AfterLayout* settling);
    // `snapshot`'s first `max` applications, the rows inserted, removed and changed once: a strip
    // whose snapshot and room both change (a card given another workspace) changes its icons and
    // its count once, where a change of each in turn could remove icons and insert them again.
    Q_INVOKABLE void show(const kavelo::app::SnapshotRef& snapshot, int max);

    // The spacing between icons of `size`.
    Q_INVOKABLE static qreal spacingFor(qreal size) { return size >= 16 ? 4 : 3; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override { }
    void componentComplete() override { m_complete = true; }

signals:
    void snapshotChanged();
    void maxChanged();
    void overflowChanged();
    void settlingChanged();

private:
    int total() const;
    template <typename Change> void resizeRows(int before, int after, const Change& change);
    // overflowChanged when the number left out is no longer `before`.
    void tellOverflow(int before);

    // Whether a change is kept for the settling's layout (while it is set, once made).
    bool waits() const { return m_settling && m_complete; }
    void wanted();

    kavelo::app::SnapshotRef m_snapshot;
    int m_max = 0;
    // What the settling's layout shows.
    kavelo::app::SnapshotRef m_wantedSnapshot;
    int m_wantedMax = 0;
    QPointer<AfterLayout> m_settling;
    QMetaObject::Connection m_laidOut;
    bool m_complete = false;
};

} // namespace kavelo::ui
