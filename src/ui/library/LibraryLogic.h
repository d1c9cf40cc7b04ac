#pragma once

#include "app/WorkspaceListModel.h"
#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"

#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The library's geometry and texts for QML (`LibraryLogic.columns(width)` ...). The clock of the
// cards' relative dates is injectable: `now` overrides the current time while it is valid.
// `clock` is the time the cards' dates are relative to: it changes once a minute (and with
// `now`), so dates bound to it (`cardDate(workspace, LibraryLogic.clock)`) never go stale. It is
// a number (milliseconds since the epoch), not a date: a date handed from QML to C++ goes through
// the local time zone, which reads the zone's file again, for every card given a workspace.
class LibraryLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)
    Q_PROPERTY(double clock READ clock NOTIFY clockChanged)
    // The sizes of a card's footer (LibraryGrid): its icons' size and the gaps beside its date.
    Q_PROPERTY(qreal footerIconSize READ footerIconSize CONSTANT)
    Q_PROPERTY(qreal footerDateGap READ footerDateGap CONSTANT)
    Q_PROPERTY(qreal footerButtonGap READ footerButtonGap CONSTANT)
public:
    explicit LibraryLogic(QObject* parent = nullptr);

    QDateTime now() const { return m_now; }
    void setNow(const QDateTime& now);
    double clock() const;
    static qreal footerIconSize();
    static qreal footerDateGap();
    static qreal footerButtonGap();

    Q_INVOKABLE bool compact(qreal viewHeight) const;
    Q_INVOKABLE qreal sidePadding(bool compact) const;
    Q_INVOKABLE qreal gridWidth(qreal windowWidth, bool compact) const;
    Q_INVOKABLE int columns(qreal gridWidth) const;
    Q_INVOKABLE qreal cardWidth(qreal gridWidth) const;
    // LibraryGrid::cardFooterIcons: how many icons a card shows beside its whole date, the icons
    // spaced as an icon strip spaces them and the count of the others ("+N") in `countFont`.
    Q_INVOKABLE int footerIcons(
        qreal footerWidth, qreal dateWidth, qreal buttonWidth, int applications, const QFont& countFont) const;
    // Scrolling::scrollToShow: the grid's `contentY` that brings a card into sight.
    Q_INVOKABLE qreal scrollToShow(
        qreal contentY, qreal viewHeight, qreal top, qreal bottom, qreal margin, qreal first, qreal last) const;
    // LibraryGrid::belowFold: whether a grid's cell lies wholly below what it shows.
    Q_INVOKABLE bool belowFold(
        int index, qreal gridWidth, qreal cellWidth, qreal cellHeight, qreal contentY, qreal viewHeight) const;

    // LibraryGrid::cardAfterRemoval.
    Q_INVOKABLE int cardAfterRemoval(int removed, int count) const;

    Q_INVOKABLE QString stripCounts(const kavelo::app::SnapshotRef& snapshot) const;
    // Relative to `at` (milliseconds since the epoch, as `clock` gives) when given, else to the clock.
    Q_INVOKABLE QString cardDate(const kavelo::app::WorkspaceRef& workspace, double at = 0) const;
    Q_INVOKABLE QString deleteTitle(const QString& name) const;
    // Whether `list` holds `workspace` (by identifier): a confirmation asked about a workspace
    // whose file has gone has nothing left to confirm.
    Q_INVOKABLE bool listed(
        const kavelo::app::WorkspaceListModel* list, const kavelo::app::WorkspaceRef& workspace) const;

signals:
    void nowChanged();
    void clockChanged();

private:
    QDateTime m_now;
    QTimer m_minute;
};

} // namespace kavelo::ui
