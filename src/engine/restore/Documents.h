#pragma once

#include "base/Url.h"

#include <optional>
#include <string>
#include <string_view>

// Saved document locations as the restore compares and reopens them.
namespace kavelo::Restore {

// The form in which two file locations count as the same document: the path in its lexical form
// (FileAddress::normalizedPath), its symbolic links resolved, without a final "/", lower-cased.
// None for a location that is not a file location or has no absolute path.
std::optional<std::string> documentKey(const Url& location);

// The location with its path in its lexical form (symbolic links kept), ending in "/" when the path
// names a folder (a final "/", "." or ".."); unchanged when the path has no "." or ".." steps. Only
// for file locations; any other is returned as it is.
Url standardized(const Url& location);

// The last component of the location's path, without a final "/".
std::string fileName(const Url& location);

// Whether the application with `bundleIdentifier` runs the scripts and programs it is asked to
// open: a terminal or a script host (see hostsThatRunWhatTheyOpen in Documents.cpp).
bool runsWhatItOpens(std::string_view bundleIdentifier);

// Why the item at `path` must not be handed to the application with `bundleIdentifier` to open;
// none when it may. Reopening must never run or install anything, whatever a workspace file
// (perhaps made by someone else) says, and must reopen everything else:
// - application bundles, plug-ins and other bundles, installer packages and disk images, and
//   settings profiles are refused for every application, since opening them runs or installs
//   something;
// - executables (any execute bit) and scripts (by their name's extension) are refused only for an
//   application that runs what it opens;
// - devices, sockets and pipes are refused;
// - every other file, and every folder, is reopened, for any application.
// The item is judged after its symbolic links are resolved, and by the name it was saved under as
// well. The text is the reason of the report's `skipped` item.
std::optional<std::string> refusal(std::string_view path, std::string_view bundleIdentifier);

} // namespace kavelo::Restore
