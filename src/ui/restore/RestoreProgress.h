#pragma once

#include "app/RestoreRun.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kavelo::ui {

// The restore panel's texts over one run: the title and subtitle, which applications were
// reached so far, and each item's row text, reason and status colour. Follows the run's items and
// its report.
class RestoreProgress : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavelo::app::RestoreRun* run READ run WRITE setRun NOTIFY runChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // The bundle identifiers that some item received so far carries.
    Q_PROPERTY(QStringList reached READ reached NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // The run's workspace (an invalid reference without a run).
    Q_PROPERTY(kavelo::app::WorkspaceRef workspace READ workspace NOTIFY runChanged)

public:
    explicit RestoreProgress(QObject* parent = nullptr);

    app::RestoreRun* run() const { return m_run; }
    void setRun(app::RestoreRun* run);
    app::WorkspaceRef workspace() const { return m_run ? m_run->workspace() : app::WorkspaceRef(); }
    QString title() const;
    QString subtitle() const;
    QStringList reached() const;
    Q_INVOKABLE bool isReached(const QString& bundleIdentifier) const;
    // Changes whenever the items or the report change (for bindings over the invokables).
    int revision() const { return m_revision; }

    // Of the item at `row` of the run's items.
    Q_INVOKABLE QString rowText(int row) const;
    Q_INVOKABLE QString reason(int row) const;
    // "accent", "yellow", "secondary" or "red".
    Q_INVOKABLE QString dotColor(int row) const;

signals:
    void runChanged();
    void changed();

private:
    const RestoreReport::Item* item(int row) const;

    QPointer<app::RestoreRun> m_run;
    QList<QMetaObject::Connection> m_connections;
    int m_revision = 0;
};

} // namespace kavelo::ui
