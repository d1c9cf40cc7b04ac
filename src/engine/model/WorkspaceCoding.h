#pragma once

#include "base/JsonValue.h"
#include "engine/model/ApplicationSnapshot.h"
#include "engine/model/WindowSnapshot.h"
#include "engine/model/Workspace.h"
#include "engine/model/WorkspaceSnapshot.h"

#include <string>
#include <string_view>

namespace kavelo::WorkspaceCoding {

// The JSON form of the records: keys exactly the field names; optional fields written only when
// they hold a value and read as none when missing or null; every other key required. Times are
// "YYYY-MM-DDTHH:MM:SSZ" (whole seconds, UTC), UUIDs upper-case, addresses their exact text,
// rectangles [[x, y], [width, height]], a clean-slate mode its stored text.
//
// Writing gives the exact bytes of a file: pretty-printed with sorted keys (see JsonWriter), so
// one record always gives the same bytes. Throws Error (domain Encoding) when a number is not
// finite; nothing is returned then.
std::string encode(const Workspace& workspace);
std::string encode(const WorkspaceSnapshot& snapshot);
std::string encode(const ApplicationSnapshot& application);
std::string encode(const WindowSnapshot& window);

// Reading takes any valid JSON layout and fails as a whole (Error, domain Decoding, with a
// description naming the key path) on: text that is not JSON; a top-level value that is not an
// object; a required key missing or null; a value of the wrong JSON type; an integer that is not
// a whole number or is out of range (sourceWindowID: 0...4294967295); a number too large for a
// double; a timestamp, UUID or address that does not parse; a rectangle that is not two arrays
// of two numbers; a cleanSlate other than "keep", "hide" or "quit". Unknown keys are ignored.
// Timestamps may also carry a fraction of a second or a zone offset.
//
// This is the decoding step only: the schema check, the version upgrade and the normalisation
// that follow every read of a workspace file are the store's.
Workspace decodeWorkspaceJson(std::string_view bytes);
// The two steps of decodeWorkspaceJson, for a caller that looks at the document in between:
// parsing (fails as above on text that is not JSON) and decoding the parsed document.
JsonValue parseDocument(std::string_view bytes);
Workspace decodeWorkspace(const JsonValue& document);
WorkspaceSnapshot decodeWorkspaceSnapshotJson(std::string_view bytes);
ApplicationSnapshot decodeApplicationSnapshotJson(std::string_view bytes);
WindowSnapshot decodeWindowSnapshotJson(std::string_view bytes);

} // namespace kavelo::WorkspaceCoding
