#pragma once

#include "engine/adapters/ScriptWindow.h"
#include "engine/model/WindowSnapshot.h"

#include <cstdint>
#include <map>
#include <vector>

// Pairs the windows an application's scripting interface lists with the application's captured
// windows. A pair is made only with certainty: the script window's frame matches exactly one
// window's frame (each edge within `tolerance` points) and no other script window matches that
// window. Script windows without a frame, or sharing their frame with another window, stay
// unpaired. Pure.
namespace kavelo::ScriptWindowPairing {

inline constexpr double tolerance = 1.0;

// Script window number to WindowSnapshot::index.
std::map<std::int64_t, std::int64_t> pair(
    const std::vector<ScriptWindow>& scriptWindows, const std::vector<WindowSnapshot>& windows);

} // namespace kavelo::ScriptWindowPairing
