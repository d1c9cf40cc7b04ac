#pragma once

#include "engine/model/Workspace.h"

#include <optional>
#include <string_view>

// The quick way to read a workspace file: its records are taken straight from simdjson's parsed
// document, with no JSON tree in between. It reads only files it can read exactly as the store's
// own decoding does (same records, field for field), and gives none for anything else: text that
// is not JSON, nesting deeper than a workspace's, a value of the wrong type or out of range, a
// number whose text matters (a whole number in fraction or exponent form, "-0", beyond int64), a
// schema version other than 1 and 2, a date, identifier or address that does not parse, a text
// above a megabyte. Store::decode then reads such a file by the exact path, which gives the
// record or names the fault.
namespace kavelo::WorkspaceFastDecoder {

// The workspace as decoded, before the schema migration; none when the exact path must read it.
std::optional<Workspace> decode(std::string_view bytes);

} // namespace kavelo::WorkspaceFastDecoder
