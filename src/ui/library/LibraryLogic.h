#pragma once

#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The library's geometry and texts for QML (`LibraryLogic.columns(width)` ...). The clock of the
// cards' relative dates is injectable: `now` overrides the current time while it is valid.
class LibraryLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)
public:
    using QObject::QObject;

    QDateTime now() const { return m_now; }
    void setNow(const QDateTime& now);

    Q_INVOKABLE bool compact(qreal viewHeight) const;
    Q_INVOKABLE qreal sidePadding(bool compact) const;
    Q_INVOKABLE qreal gridWidth(qreal windowWidth, bool compact) const;
    Q_INVOKABLE int columns(qreal gridWidth) const;
    Q_INVOKABLE qreal cardWidth(qreal gridWidth) const;

    Q_INVOKABLE QString stripCounts(const kavelo::app::SnapshotRef& snapshot) const;
    Q_INVOKABLE QString cardDate(const kavelo::app::WorkspaceRef& workspace) const;
    Q_INVOKABLE QString deleteTitle(const QString& name) const;

signals:
    void nowChanged();

private:
    QDateTime m_now;
};

} // namespace kavelo::ui
