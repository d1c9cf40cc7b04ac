#pragma once

#include "async/Task.h"
#include "base/Geometry.h"
#include "engine/windows/HiddenWindowCandidate.h"
#include "engine/windows/LiveWindow.h"
#include "engine/windows/WindowMutationResult.h"
#include "platform/AXUIElement.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

// Reading and changing other applications' windows through the accessibility interface. Nothing
// here fails except by cancellation: what cannot be read or written gives none, false, an empty
// list or false fields.
namespace kavelo::Accessibility {

// Subroles of the windows that are listed.
inline constexpr const char* standardWindowSubrole = "AXStandardWindow";
inline constexpr const char* dialogSubrole = "AXDialog";

// Whether this process is trusted for accessibility, read without prompting.
bool isTrusted();

// Asks the system to show its permission prompt when the process is not trusted yet.
void requestTrust();

// The address of System Settings' accessibility privacy page.
inline constexpr std::string_view trustSettingsAddress
    = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

// Opens that page through the workspace of the desktop being managed (the platform's launching
// facility), never through this program's own desktop services. False when nothing opened it.
bool openTrustSettings();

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

// Changing windows (WindowMutation.cpp). The waiting operations poll every 100 ms for at most
// 3.0 s and report what they observed; cancellation ends them with CancelledError.

// Tolerance, per coordinate, within which an observed origin or size counts as the requested one.
inline constexpr double frameTolerance = 2.0;

// Writes "AXMinimized" unless it already reads as requested; true when the window is in the
// requested state as far as the write is concerned.
bool setMinimized(const LiveWindow& window, bool minimized);

// Brings the window in front of the others ("AXRaise"); true when the action was performed.
bool raise(const LiveWindow& window);

// Unminimizes, writes the position, the size and the position again, then sets the minimized
// state; reports which writes succeeded. Never waits.
WindowMutationResult set(const LiveWindow& window, const Rect& frame, bool minimized);

// set(), then re-reads the window until its origin (within frameTolerance) and minimized state
// are as requested, for at most 3.0 s; reports what the window showed. The size is not waited for.
async::Task<WindowMutationResult> setAndWait(LiveWindow window, Rect frame, bool minimized);

// True once the window has read as not minimized three times in a row within 3.0 s of the write
// (at once, without writing, when it is not minimized).
async::Task<bool> unminimizeAndWait(LiveWindow window);

// Full screen (AccessibilityFullscreen.cpp).

// Writes "AXFullScreen"; true when the write succeeded. Does not read first.
bool setFullscreen(const LiveWindow& window, bool fullscreen);

// The window's full-screen state as far as it can be trusted: none while its display animates,
// while the accessibility interface and the window server disagree, or while a window that is
// not full screen is on none of the user desktops. When the window-server layer cannot tell (no
// window number, a framework or function missing, no desktops listed) "AXFullScreen" alone.
std::optional<bool> fullscreenState(const LiveWindow& window);

// Raises the window when it is not in the target state, then drives it there with
// FullscreenTransition::apply (6.0 s budget, 1.0 s between requests); true when it read as the
// target three times in a row.
async::Task<bool> transitionFullscreen(LiveWindow window, bool to);

} // namespace kavelo::Accessibility
