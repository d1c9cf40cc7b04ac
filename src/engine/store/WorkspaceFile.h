#pragma once

#include "engine/model/Workspace.h"

#include <string>
#include <string_view>

// The file form of a workspace, and the decoding step that every workspace read from a file
// passes through (the store's reads, the session history, imports).
namespace kavelo::WorkspaceFile {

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

} // namespace kavelo::WorkspaceFile
