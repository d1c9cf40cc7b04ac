#pragma once

#include <string>

namespace kavelo {

// One problem a store scan found, shown beside the list of workspaces.
struct WorkspaceLoadIssue {
    enum class Kind {
        recoveredBackup, // read from the backup because the file itself could not be read
        unreadable, // neither the file nor its backup could be read; not listed
        duplicateIdentity, // a second file with the identifier of a workspace already found
        migrationFailed, // a file under another name could not be moved to its identifier's name
    };

    Kind kind = Kind::unreadable;
    std::string fileName; // the last path component of the file concerned, never a backup's name
    std::string message; // the text shown to the user

    friend bool operator==(const WorkspaceLoadIssue&, const WorkspaceLoadIssue&) = default;
};

} // namespace kavelo
