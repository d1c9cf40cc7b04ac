#pragma once

#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The library's geometry and texts for QML (`LibraryLogic.columns(width)` ...). The clock of the
// cards' relative dates is injectable: `now` overrides the current time while it is valid.
// `clock` is the time the cards' dates are relative to: it changes once a minute (and with
// `now`), so dates bound to it (`cardDate(workspace, LibraryLogic.clock)`) never go stale.
class LibraryLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)
    Q_PROPERTY(QDateTime clock READ clock NOTIFY clockChanged)
public:
    explicit LibraryLogic(QObject* parent = nullptr);

    QDateTime now() const { return m_now; }
    void setNow(const QDateTime& now);
    QDateTime clock() const;

    Q_INVOKABLE bool compact(qreal viewHeight) const;
    Q_INVOKABLE qreal sidePadding(bool compact) const;
    Q_INVOKABLE qreal gridWidth(qreal windowWidth, bool compact) const;
    Q_INVOKABLE int columns(qreal gridWidth) const;
    Q_INVOKABLE qreal cardWidth(qreal gridWidth) const;
    // LibraryGrid::footerIcons: how many icons a card shows beside its whole date.
    Q_INVOKABLE int footerIcons(
        qreal room, int applications, int maximum, qreal iconSize, qreal spacing, qreal countWidth) const;
    // LibraryGrid::scrollToShow: the grid's `contentY` that brings a card into sight.
    Q_INVOKABLE qreal scrollToShow(
        qreal contentY, qreal viewHeight, qreal top, qreal bottom, qreal margin, qreal first, qreal last) const;

    Q_INVOKABLE QString stripCounts(const kavelo::app::SnapshotRef& snapshot) const;
    // Relative to `at` when valid, else to the clock.
    Q_INVOKABLE QString cardDate(const kavelo::app::WorkspaceRef& workspace, const QDateTime& at = {}) const;
    Q_INVOKABLE QString deleteTitle(const QString& name) const;

signals:
    void nowChanged();
    void clockChanged();

private:
    QDateTime m_now;
    QTimer m_minute;
};

} // namespace kavelo::ui
