#pragma once

#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceLoadIssue.h"

#include <vector>

namespace kavelo {

// What a store scan found: the workspaces, most recently updated first, and the problems met on
// the way, in the order they were found.
struct WorkspaceScanResult {
    std::vector<Workspace> workspaces;
    std::vector<WorkspaceLoadIssue> issues;
};

} // namespace kavelo
