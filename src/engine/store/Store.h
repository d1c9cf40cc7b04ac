#pragma once

#include "base/Error.h"
#include "base/Timestamp.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceScanResult.h"
#include "engine/store/WorkspaceStore.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one entry point through which the rest of the program keeps its workspaces: the default
// workspace folder, the operations of a WorkspaceStore over it, and the decoding step that every
// workspace read from a file passes through (the store's reads, the session history, imports).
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

// The file form of a workspace (pretty-printed, sorted keys). Fails (Error, domain Encoding) when
// a number is not finite.
std::string encode(const Workspace& workspace);

// Reads one workspace from the bytes of a file and migrates it to the current schema. Fails with
// the decoder's error, or with an UnsupportedSchemaError when the schema version is not 1 or 2; a
// version above this build's, or a number that is no whole number in range (3.5, 2^70, 1e999), is
// refused before anything else in the file is looked at, so such a file is always reported as
// another build's, never as damaged.
Workspace decode(std::string_view bytes);
// The same reading through the JSON tree alone, without the quick path (WorkspaceFastDecoder);
// decode() gives the same workspace or the same error. For tests that hold the two together.
Workspace decodeExactly(std::string_view bytes);

// The schema migration (pure): refuses a version other than 1 and 2 (UnsupportedSchemaError);
// raises version 1 to 2 (a missing desktop list becomes an empty one); folds the windows of
// native-tab applications into tabs; decodes the addresses of "chromium" context again, which
// keeps only web addresses. Everything else is returned unchanged.
Workspace migrate(Workspace workspace);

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
