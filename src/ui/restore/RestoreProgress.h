#pragma once

#include "app/RestoreRun.h"
#include "app/WorkspaceListModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The restore panel's one model over a run: the title and subtitle, which applications were
// reached so far, and one row per item of the run as it arrives, whose roles carry what the row
// shows:
//   text              "Mail — Inbox", "Opened Mail", "Created 2 Desktops"
//   reason            "moved to fit", a note's, skip's or failure's text; else empty
//   tooltip           the whole reason, else the text
//   status            ThemePalette::Status, for Theme.statusColor
//   bundleIdentifier  the item's application, for its icon
// The run restores the record it read when it began (its picture and applications are that
// record's); its name in the title and its colour are the workspace's as the library lists it now
// (`workspaces`), so that a rename or a new colour given while the run lasts, by the program or
// behind its back, shows here as on its card. A workspace the library does not list (a session,
// or one whose file went meanwhile) keeps the name and colour it was last seen with.
class RestoreProgress : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::RestoreRun* run READ run WRITE setRun NOTIFY runChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The bundle identifiers that some item received so far carries.
    Q_PROPERTY(QStringList reached READ reached NOTIFY changed)
    // The run's workspace (an invalid reference without a run).
    Q_PROPERTY(kavelo::app::WorkspaceRef workspace READ workspace NOTIFY runChanged)
    // The library's list, in which the run's workspace is looked up.
    Q_PROPERTY(kavelo::app::WorkspaceListModel* workspaces READ workspaces WRITE setWorkspaces NOTIFY workspacesChanged)
    // The run's workspace as listed now (its name and colour; see above).
    Q_PROPERTY(kavelo::app::WorkspaceRef current READ current NOTIFY currentChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, ReasonRole, TooltipRole, StatusRole, BundleIdentifierRole };

    explicit RestoreProgress(QObject* parent = nullptr);

    app::RestoreRun* run() const { return m_run; }
    void setRun(app::RestoreRun* run);
    app::WorkspaceRef workspace() const { return m_run ? m_run->workspace() : app::WorkspaceRef(); }
    app::WorkspaceListModel* workspaces() const { return m_workspaces; }
    void setWorkspaces(app::WorkspaceListModel* workspaces);
    app::WorkspaceRef current() const { return m_current; }
    QString title() const;
    QString subtitle() const;
    QStringList reached() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void runChanged();
    void changed();
    void workspacesChanged();
    void currentChanged();

private:
    // Looks the run's workspace up in the list again; tells when its name or colour changed.
    void findCurrent();

    QPointer<app::RestoreRun> m_run;
    QList<QMetaObject::Connection> m_connections;
    QPointer<app::WorkspaceListModel> m_workspaces;
    app::WorkspaceRef m_current;
};

} // namespace kavelo::ui
