#pragma once

#include "base/Error.h"
#include "base/Timestamp.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceFile.h"
#include "engine/store/WorkspaceScanResult.h"
#include "engine/store/WorkspaceStore.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one entry point through which the rest of the program keeps its workspaces: the default
// workspace folder, the operations of a WorkspaceStore over it, and the file form (WorkspaceFile).
namespace kavelo::Store {

using Path = std::filesystem::path;

// The default workspace folder: "Kavelo/workspaces" in the user's application-data folder
// ($XDG_DATA_HOME, else ~/.local/share). When the environment variable KAVELO_DATA_DIR is set, it
// names the "Kavelo" folder itself, and the workspaces are in its "workspaces" folder. Worked out
// once, on first use; nothing here creates it.
Path directory();
// Puts the default workspace folder elsewhere (none: back to the one above). For tests and for
// an application that keeps its data elsewhere; call it before the folder is used.
void setDirectory(std::optional<Path> directory);

// A WorkspaceStore over directory().
WorkspaceStore store();

// The file form of a workspace (see WorkspaceFile.h).
using WorkspaceFile::decode;
using WorkspaceFile::decodeExactly;
using WorkspaceFile::encode;
using WorkspaceFile::migrate;

// The operations of store(); see WorkspaceStore.
void save(const Workspace& workspace);
Workspace load(const Uuid& id);
Workspace load(std::string_view name);
WorkspaceScanResult scan();
// The workspaces of a scan, most recently updated first; the issues are dropped.
std::vector<Workspace> list();
void deleteWorkspace(const Uuid& id);
// The workspace load(name) finds, deleted by its identifier. The no-such-file error when no name
// matches.
void deleteWorkspace(std::string_view name);
bool updateLastRestored(const Uuid& id, Timestamp time);
Path url(const Uuid& id);

} // namespace kavelo::Store
