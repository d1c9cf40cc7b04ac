#pragma once

#include "base/Url.h"

#include <optional>
#include <string>
#include <string_view>

// Saved document locations as the restore compares and reopens them.
namespace kavelo::Restore {

// The form in which two file locations count as the same document: the path with its "." and ".."
// steps removed and its symbolic links resolved, without a final "/", lower-cased. None for a
// location that is not a file location or has no absolute path.
std::optional<std::string> documentKey(const Url& location);

// The location with its "." and ".." steps removed (symbolic links kept); unchanged when there
// are none. Only for file locations; any other is returned as it is.
Url standardized(const Url& location);

// The last component of the location's path, without a final "/".
std::string fileName(const Url& location);

// Whether the item at `path` may be handed to the application with `bundleIdentifier` to open.
// Reopening must never run anything, whatever a workspace file (perhaps made by someone else)
// says: only documents are reopened, that is regular files that are not executable and are not
// scripts, installers, packages or location files by their name's extension; and folders, but
// only to the file manager, and not bundles. The file manager gets nothing but folders. The item
// is judged after its symbolic links are resolved, and by the name it was saved under as well.
bool mayReopen(std::string_view path, std::string_view bundleIdentifier);

} // namespace kavelo::Restore
