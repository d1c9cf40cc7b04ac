/*
 * Makes new workspace records and fresh copies of existing ones.
 */
#include "engine/model/Workspace.h"

namespace kavelo {

Workspace::Workspace(Uuid id, std::string name, std::string icon, std::string color, WorkspaceSnapshot snapshot)
    : m_id(id)
    , name(std::move(name))
    , icon(std::move(icon))
    , color(std::move(color))
    , createdAt(Timestamp::now())
    , updatedAt(createdAt)
    , snapshot(std::move(snapshot))
{
}

Workspace Workspace::importedCopy(std::string name) const
{
    return Workspace(Uuid::random(), std::move(name), icon, color, snapshot);
}

} // namespace kavelo
