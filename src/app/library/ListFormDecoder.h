#pragma once

#include "app/records/WorkspaceRef.h"

#include <optional>
#include <string_view>

// The library's list form of a workspace file, read straight from its bytes: the list form
// (WorkspaceRef::listForm) of the record that WorkspaceFile::decode reads from them, migrated,
// without that whole record ever being made. What the list form does not keep (titles, documents,
// tabs, context addresses, notes, desktop identifiers of the window server) is checked exactly as
// that decoding reads it, and counted where the list form counts it; the windows of the
// applications whose native tabs are folded are read whole and folded, as the migration does.
namespace kavelo::app::ListFormDecoder {

// None wherever the quick reading leaves the bytes to the exact path (see WorkspaceFastDecoder.h),
// and for a snapshot too large for the list form (which lists it whole): WorkspaceFile::decode then
// reads them, and names the fault of those that do not decode.
std::optional<WorkspaceRef> decode(std::string_view bytes);

} // namespace kavelo::app::ListFormDecoder
