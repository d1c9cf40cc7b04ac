#pragma once

#include "app/WorkspaceListModel.h"
#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The library's geometry and texts for QML (`LibraryLogic.columns(width)` ...). The cards' dates
// are relative to the clock every relative time is measured from (`TextHelpers.clock`).
class LibraryLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The sizes of a card's footer (LibraryGrid): its icons' size and the gaps beside its date.
    Q_PROPERTY(qreal footerIconSize READ footerIconSize CONSTANT)
    Q_PROPERTY(qreal footerDateGap READ footerDateGap CONSTANT)
    Q_PROPERTY(qreal footerButtonGap READ footerButtonGap CONSTANT)
public:
    using QObject::QObject;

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
    // Relative to `clock` (milliseconds since the epoch, as `TextHelpers.clock` gives it).
    Q_INVOKABLE QString cardDate(const kavelo::app::WorkspaceRef& workspace, double clock) const;
    Q_INVOKABLE QString deleteTitle(const QString& name) const;
    // Whether `list` holds `workspace` (by identifier): a confirmation asked about a workspace
    // whose file has gone has nothing left to confirm.
    Q_INVOKABLE bool listed(
        const kavelo::app::WorkspaceListModel* list, const kavelo::app::WorkspaceRef& workspace) const;
};

} // namespace kavelo::ui
