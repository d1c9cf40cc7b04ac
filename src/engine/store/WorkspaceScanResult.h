#pragma once

#include "engine/model/Workspace.h"
#include "engine/store/FileSystem.h"
#include "engine/store/WorkspaceLoadIssue.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kavelo {

// What a store scan found: the workspaces, most recently updated first, and the problems met on
// the way, in the order they were found.
struct WorkspaceScanResult {
    std::vector<Workspace> workspaces;
    std::vector<WorkspaceLoadIssue> issues;
};

// What a scan read from each file of its folder. Handed to the next scan of the same folder, it
// spares that scan every file whose identity (see FileIdentity) has not changed since. Never
// changed once handed to a scan, so scans on other threads may share it.
struct WorkspaceScanFiles {
    // The reading of one name: the identity of its file (none: no file) and, when the file gave no
    // workspace and its backup was read, the backup's; what the reading gave (a workspace, or
    // none with the issues that say why) and the issues it added. `readAgain`: what the reading
    // gave may change without the identities changing (the file could not be read, or was still
    // being written), so the next scan reads the name again whatever its identities.
    struct File {
        std::optional<FileIdentity> file;
        bool backupRead = false;
        std::optional<FileIdentity> backup;
        std::shared_ptr<const Workspace> workspace;
        bool fromBackup = false;
        std::vector<WorkspaceLoadIssue> issues;
        bool readAgain = false;
    };
    std::unordered_map<std::string, File> files; // by the name in the folder
    // Whether the workspaces read are shown as read (a scan's own readings): then each stands for
    // its file while the file settles (see WorkspaceStore::scan). Readings kept from another run
    // are not shown yet, and stand for no file.
    bool shown = true;
};

// A scan whose workspaces are shared records, with what it read file by file for the next scan.
struct WorkspaceLibraryScan {
    std::vector<std::shared_ptr<const Workspace>> workspaces; // most recently updated first
    std::vector<WorkspaceLoadIssue> issues;
    // The scan's caller may change it before it hands it to the next scan (to let an entry share a
    // record it holds already, equal to the one read).
    std::shared_ptr<WorkspaceScanFiles> files;
    // How many names were read and decoded; the others' records are the previous scan's.
    std::size_t filesRead = 0;
    // A file was left alone because it was still being written: a scan once it has stayed as it is
    // for FileIdentity::settleTime reads it again (and repairs it from its backup if it still does
    // not decode).
    bool settling = false;
};

} // namespace kavelo
