#pragma once

#include "base/Geometry.h"

#include <optional>
#include <string>
#include <string_view>

// Pieces of the capture scripts that list an application's windows: the list-joining handler they
// start with, and the lines that put a window's bounds first on its reply line, so that every
// window line starts with a field "@" (bounds unreadable) or "@left,top,right,bottom" and an
// empty reply means no window at all. No address or path starts with "@".
namespace kavelo::ScriptLines {

// The handler lines, each ended by a line feed.
std::string joinListHandler();

// The lines (each ended by a line feed, indented by `indent` spaces) that set the variable `b` to
// the bounds field of `windowReference` ("w", "Finder window i").
std::string boundsLines(std::string_view windowReference, int indent);

// Whether a reply field is a bounds field.
bool isBoundsField(std::string_view field);

// The frame of a bounds field: none for "@" alone and for anything that is not four finite
// numbers separated by commas with right >= left and bottom >= top.
std::optional<Rect> frame(std::string_view boundsField);

} // namespace kavelo::ScriptLines
