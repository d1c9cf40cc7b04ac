#pragma once

#include "app/records/SnapshotRef.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>

namespace kavelo {
class Workspace;
}

namespace kavelo::app {

// One saved workspace handed to the views by value: a shared, immutable record as the model read
// it from the store. The model hands out new references when the list is reloaded; a view that
// acts on a workspace passes its reference back to the model, which works on the identifier.
class WorkspaceRef {
    Q_GADGET
    Q_PROPERTY(bool valid READ valid CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(QString color READ color CONSTANT)
    Q_PROPERTY(kavelo::app::SnapshotRef snapshot READ snapshot CONSTANT)
public:
    WorkspaceRef() = default;
    explicit WorkspaceRef(std::shared_ptr<const Workspace> workspace)
        : m_workspace(std::move(workspace))
    {
    }
    static WorkspaceRef of(Workspace workspace);

    bool valid() const { return m_workspace != nullptr; }
    // Only when valid().
    const Workspace& get() const { return *m_workspace; }
    const std::shared_ptr<const Workspace>& shared() const { return m_workspace; }

    QString id() const;
    QString name() const;
    QString icon() const;
    QString color() const;
    // Shares the workspace's own snapshot (no copy).
    SnapshotRef snapshot() const;

    friend bool operator==(const WorkspaceRef& a, const WorkspaceRef& b) { return a.m_workspace == b.m_workspace; }

private:
    std::shared_ptr<const Workspace> m_workspace;
};

} // namespace kavelo::app

Q_DECLARE_METATYPE(kavelo::app::WorkspaceRef)
