#pragma once

#include "app/records/SnapshotRef.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The applications an icon strip shows: the first `max` applications of the snapshot, in order,
// and the number left out (`overflow`).
class AppIconStripModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::SnapshotRef snapshot READ snapshot WRITE setSnapshot NOTIFY changed)
    Q_PROPERTY(int max READ max WRITE setMax NOTIFY changed)
    Q_PROPERTY(int overflow READ overflow NOTIFY changed)

public:
    enum Role { BundleIdentifierRole = Qt::UserRole + 1, NameRole, ApplicationUrlRole };

    explicit AppIconStripModel(QObject* parent = nullptr);

    kavelo::app::SnapshotRef snapshot() const { return m_snapshot; }
    void setSnapshot(const kavelo::app::SnapshotRef& snapshot);
    int max() const { return m_max; }
    void setMax(int max);
    int overflow() const;

    // The spacing between icons of `size`.
    Q_INVOKABLE static qreal spacingFor(qreal size) { return size >= 16 ? 4 : 3; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void changed();

private:
    int total() const;
    template <typename Change> void resizeRows(int before, int after, const Change& change);

    kavelo::app::SnapshotRef m_snapshot;
    int m_max = 0;
};

} // namespace kavelo::ui
