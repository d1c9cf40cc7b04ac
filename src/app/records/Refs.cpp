#include "app/records/SnapshotRef.h"
#include "app/records/WorkspaceRef.h"
#include "engine/model/Workspace.h"
#include "engine/model/WorkspaceSnapshot.h"

namespace kavelo::app {

SnapshotRef SnapshotRef::of(WorkspaceSnapshot snapshot)
{
    return SnapshotRef(std::make_shared<const WorkspaceSnapshot>(std::move(snapshot)));
}

WorkspaceRef WorkspaceRef::of(Workspace workspace)
{
    return WorkspaceRef(std::make_shared<const Workspace>(std::move(workspace)));
}

int SnapshotRef::windowCount() const
{
    return m_snapshot ? static_cast<int>(m_snapshot->windowCount()) : 0;
}

int SnapshotRef::applicationCount() const
{
    return m_snapshot ? static_cast<int>(m_snapshot->applications.size()) : 0;
}

int SnapshotRef::desktopCount() const
{
    return m_snapshot ? static_cast<int>(m_snapshot->desktopCount()) : 0;
}

QString WorkspaceRef::id() const
{
    return m_workspace ? QString::fromStdString(m_workspace->id().toString()) : QString();
}

QString WorkspaceRef::name() const
{
    return m_workspace ? QString::fromStdString(m_workspace->name) : QString();
}

QString WorkspaceRef::icon() const
{
    return m_workspace ? QString::fromStdString(m_workspace->icon) : QString();
}

QString WorkspaceRef::color() const
{
    return m_workspace ? QString::fromStdString(m_workspace->color) : QString();
}

SnapshotRef WorkspaceRef::snapshot() const
{
    if (!m_workspace)
        return {};
    // Aliasing: the snapshot lives as long as the workspace that holds it.
    return SnapshotRef(std::shared_ptr<const WorkspaceSnapshot>(m_workspace, &m_workspace->snapshot));
}

} // namespace kavelo::app
