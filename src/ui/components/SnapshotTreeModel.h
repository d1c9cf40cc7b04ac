#pragma once

#include "app/records/SnapshotRef.h"
#include "ui/logic/SnapshotTreeRows.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace kavelo::ui {

// The rows of the snapshot tree for a list view: applications, their windows and their context
// addresses, top-down.
class SnapshotTreeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::SnapshotRef snapshot READ snapshot WRITE setSnapshot NOTIFY snapshotChanged)
    // The folder written "~" at the start of file paths; the user's home folder by default.
    Q_PROPERTY(QString homePath READ homePath WRITE setHomePath NOTIFY homePathChanged)
    // How many rows there are, and how many of them are applications: a view that makes only the
    // rows in sight knows from them how tall all of its rows are.
    Q_PROPERTY(int count READ count NOTIFY countsChanged FINAL)
    Q_PROPERTY(int applicationCount READ applicationCount NOTIFY countsChanged FINAL)

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "application", "window" or "address"
        KeyRole,
        TextRole,
        SymbolRole,
        DetailRole,
        DocumentRole,
        BundleIdentifierRole,
        ApplicationUrlRole,
    };
    Q_ENUM(Role)

    explicit SnapshotTreeModel(QObject* parent = nullptr);

    kavelo::app::SnapshotRef snapshot() const { return m_snapshot; }
    void setSnapshot(const kavelo::app::SnapshotRef& snapshot);
    QString homePath() const { return m_homePath; }
    void setHomePath(const QString& path);
    int count() const { return static_cast<int>(m_rows.size()); }
    int applicationCount() const { return m_applications; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void snapshotChanged();
    void homePathChanged();
    void countsChanged();

private:
    void rebuild();

    kavelo::app::SnapshotRef m_snapshot;
    QString m_homePath;
    std::vector<SnapshotTreeRow> m_rows;
    int m_applications = 0;
};

} // namespace kavelo::ui
