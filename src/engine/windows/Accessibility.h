#pragma once

#include "engine/windows/HiddenWindowCandidate.h"
#include "engine/windows/LiveWindow.h"
#include "platform/AXUIElement.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// Reading other applications' windows through the accessibility interface. Nothing here fails:
// what cannot be read gives none, false or an empty list.
namespace kavelo::Accessibility {

// Subroles of the windows that are listed.
inline constexpr const char* standardWindowSubrole = "AXStandardWindow";
inline constexpr const char* dialogSubrole = "AXDialog";

// Whether this process is trusted for accessibility, read without prompting.
bool isTrusted();

// Asks the system to show its permission prompt when the process is not trusted yet.
void requestTrust();

// The standard windows and dialogs of the process, each read afresh; `info.index` is the position
// in the returned list. Windows the application no longer lists (on a desktop not shown) stay
// reachable through a process-wide element cache while the process keeps its launch date; with
// `recoverHidden`, windows the window server lists for the process but the accessibility list
// lacks are searched for and appended.
std::vector<LiveWindow> windows(std::int32_t pid, bool recoverHidden);

// One window read afresh, or none when it no longer reads as a standard window or dialog larger
// than 1 x 1 point.
std::optional<LiveWindow> readWindow(platform::AXUIElement element, std::int32_t pid, std::int64_t index);

// The window server's standard windows of the process at the normal layer, larger than 1 x 1
// point, not in `excluding`, front to back.
std::vector<HiddenWindowCandidate> hiddenWindows(std::int32_t pid, const std::set<std::uint32_t>& excluding);

} // namespace kavelo::Accessibility
