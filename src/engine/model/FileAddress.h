#pragma once

#include "base/Url.h"

#include <optional>
#include <string>
#include <string_view>

// The one lexical form of a file address's path, in which two addresses that name the same file
// (without asking the file system) compare equal. Pure.
namespace kavelo::FileAddress {

// `path` (absolute, already percent-decoded) with every run of "/" made one, "." steps removed
// and each ".." step taking away the step before it (none above the root; a final ".." too), and
// no final "/" except for the root itself. The file system is never asked: symbolic links stay.
std::string normalizePath(std::string_view path);

// The percent-decoded path of a file address in the form above; scheme, host, query and fragment
// play no part. None for an address that is not a file address or whose path is not absolute
// (none at all, relative, or one that does not decode).
std::optional<std::string> normalizedPath(const Url& location);

} // namespace kavelo::FileAddress
