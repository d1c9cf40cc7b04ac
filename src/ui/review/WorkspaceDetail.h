#pragma once

#include "app/AppModel.h"
#include "app/records/WorkspaceRef.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace kavelo::ui {

// The decisions of a workspace's detail sheet: what it shows of the workspace, the rename of the
// name being edited, and the clean-slate choice written back at once.
//
// The sheet is built with a workspace value; `current` is the same workspace as the model lists
// it now (found by identifier), so that what the sheet passes on — a rename's comparison, a
// restore, an update — starts from the stored record, never from an older copy. A name submitted
// with Return is therefore not renamed again when the sheet closes, and the workspace is never
// renamed against itself. A workspace the list no longer holds (its file went) stays as the list
// last held it. Its whole record follows the list too: when the list's
// entry for the workspace changes (a write, or its file changed behind the program's back), the
// record is read again.
class WorkspaceDetail : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(kavelo::app::WorkspaceRef workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)
    Q_PROPERTY(kavelo::app::WorkspaceRef current READ current NOTIFY currentChanged)
    // The workspace's whole record, with what its list form leaves out (window titles, tabs,
    // addresses): read from the store through the model once the sheet has both; the given
    // workspace when it is whole already or cannot be read (the model says why; it is read again
    // once the list's entry for the workspace changes, as any record is). Read again with
    // the same snapshot (after a rename), the record read before stays: its name and times may be
    // older than `current`'s, which the sheet shows.
    Q_PROPERTY(kavelo::app::WorkspaceRef record READ record NOTIFY recordChanged)
    Q_PROPERTY(QString storedName READ storedName NOTIFY storedNameChanged)
    // The picker's choice: "keep", "hide" or "quit"; starts as the workspace's own, else "keep",
    // and follows a change of the stored choice (the file changed while the sheet is open).
    Q_PROPERTY(QString cleanSlate READ cleanSlate NOTIFY cleanSlateChanged)
    // When the workspace was last saved (its updated time, as the library's card shows it: a
    // duplicate was saved when it was made, whatever the age of the snapshot it copies).
    // Both times are milliseconds since the epoch (NaN for none), as `TextHelpers.relative` takes
    // them: a date handed to QML and back goes through the local time zone each time.
    Q_PROPERTY(double savedAt READ savedAt NOTIFY savedAtChanged)
    // NaN when the workspace was never restored.
    Q_PROPERTY(double lastRestoredAt READ lastRestoredAt NOTIFY lastRestoredAtChanged)
    // The counts of the whole record: they change with it (a sheet handed another workspace reads
    // its record after the workspace has changed).
    Q_PROPERTY(QString applicationsText READ applicationsText NOTIFY recordChanged)
    Q_PROPERTY(QString windowsText READ windowsText NOTIFY recordChanged)
    Q_PROPERTY(QString displaysText READ displaysText NOTIFY recordChanged)
    // Empty with fewer than two desktops.
    Q_PROPERTY(QString desktopsText READ desktopsText NOTIFY recordChanged)

public:
    explicit WorkspaceDetail(QObject* parent = nullptr);

    app::AppModel* model() const { return m_model; }
    void setModel(app::AppModel* model);
    app::WorkspaceRef workspace() const { return m_workspace; }
    void setWorkspace(const app::WorkspaceRef& workspace);
    app::WorkspaceRef current() const;
    app::WorkspaceRef record() const { return m_record.valid() ? m_record : m_workspace; }
    QString storedName() const;
    QString cleanSlate() const { return m_cleanSlate; }
    double savedAt() const;
    double lastRestoredAt() const;
    QString applicationsText() const;
    QString windowsText() const;
    QString displaysText() const;
    QString desktopsText() const;

    // Whether `name` would rename the workspace: not empty or blank once trimmed, and not the
    // stored name.
    Q_INVOKABLE bool isRename(const QString& name) const;
    // Renames the workspace to `name` when it is a rename; gives the stored name afterwards.
    Q_INVOKABLE QString submitName(const QString& name);
    // The picker's new choice: stored into the workspace at once (nothing when it is the choice
    // already shown). A failure shows "Couldn't save restore preference"; the picker keeps it.
    Q_INVOKABLE void chooseCleanSlate(const QString& mode);
    // Starts the sheet again on the same workspace, as a new sheet would: the picker shows the
    // workspace's own choice, and the whole record is read again when the list's entry for it
    // changed since it was read (a write, or the file seen to change). Otherwise the record read
    // holds, with the picture and rows made from it: opening the same workspace again reads no
    // file and draws no picture anew.
    Q_INVOKABLE void restart();

signals:
    void modelChanged();
    void workspaceChanged();
    // Each told only when what it gives changed: a rename asked for changes the name alone, its
    // write's row the entry and the saved time, so the sheet lays out only the texts that change.
    void currentChanged();
    void storedNameChanged();
    void savedAtChanged();
    void lastRestoredAtChanged();
    void cleanSlateChanged();
    void recordChanged();

private:
    // The list changed: what it holds for the workspace now is noted, and `current` may differ.
    void followList();
    // The list changed: the whole record is read again when the list's entry for the workspace
    // is no longer the one it was read from.
    void followRecord();
    void resetCleanSlate();
    // The name of `workspace` (the current one) as stored, the writes asked for included.
    QString nameOf(const app::WorkspaceRef& workspace) const;
    void readRecord();

    QPointer<app::AppModel> m_model;
    std::vector<QMetaObject::Connection> m_listConnections;
    app::WorkspaceRef m_workspace;
    app::WorkspaceRef m_record;
    // The workspace as the list last held it (none before it was seen there): `current` once the
    // list no longer holds it.
    app::WorkspaceRef m_lastListed;
    // The list's entry for the workspace when the record was read.
    app::WorkspaceRef m_readFrom;
    // What `current`, `storedName`, `savedAt` and `lastRestoredAt` gave when each was last told.
    bool m_followed = false;
    app::WorkspaceRef m_shownCurrent;
    QString m_shownName;
    double m_shownSavedAt = 0;
    double m_shownLastRestoredAt = 0;
    QString m_cleanSlate = QStringLiteral("keep");
    // The stored choice of the workspace as the sheet last saw it listed (or handed).
    QString m_listedCleanSlate = QStringLiteral("keep");
};

} // namespace kavelo::ui
