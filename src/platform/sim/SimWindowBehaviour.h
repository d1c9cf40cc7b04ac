#pragma once

#include "base/Geometry.h"
#include "platform/AXError.h"
#include "platform/PrivateFunctions.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kavelo::sim {

// How a window's application answers a request to enter or leave full screen ("AXFullScreen"
// written). A transition that starts at t:
// - "AXFullScreen" reads the new state from t + accessibilityAfter;
// - the window's display animates from t to t + animation;
// - the window server moves the window at t + spaceAfter: entering, onto a new full-screen space
//   (type 4) of its display, which that display then shows, the frame filling the display;
//   leaving, back to the user desktop it came from (else the display's first) with its earlier
//   frame, the full-screen space ending with its last window.
// Between the two the accessibility interface and the window server disagree. A write during a
// transition, or of the state the window is in, is accepted and changes nothing.
struct FullscreenBehaviour {
    bool ignoresRequests = false; // the write is accepted and nothing happens
    std::chrono::nanoseconds accessibilityAfter = std::chrono::milliseconds(100);
    std::chrono::nanoseconds animation = std::chrono::milliseconds(500);
    std::chrono::nanoseconds spaceAfter = std::chrono::milliseconds(700);
};

// How a window's application answers writes of "AXPosition", "AXSize", "AXMinimized" and
// "AXFullScreen". (SimDesktop::failAttribute makes reads and writes of an attribute fail.)
struct WindowBehaviour {
    // Writes of these attributes are refused with the code; reads still work.
    std::map<std::string, platform::AXError, std::less<>> refusedWrites;
    // Accepted writes take effect this much later (in the order they were made).
    std::chrono::nanoseconds applyAfter { 0 };
    // Attributes whose writes are accepted and never applied.
    std::set<std::string, std::less<>> ignoredWrites;
    // The next this many "AXPosition" writes are refused with CannotComplete.
    int refusedPositionWrites = 0;
    // "AXPosition" and "AXSize" writes are refused with CannotComplete while the window is minimized.
    bool refusesFrameWhileMinimized = false;
    // The application keeps the size within these bounds (a clamped write still succeeds).
    std::optional<Size> minimumSize;
    std::optional<Size> maximumSize;
    // After it is unminimized the window minimizes itself again this much later (once).
    std::optional<std::chrono::nanoseconds> reminimizeAfter;
    // What "AXPosition" reads while the window is minimized (default: its frame's origin).
    std::optional<Point> originWhileMinimized;

    FullscreenBehaviour fullscreen;
};

// What the simulation remembers of a window between the steps of a change.
struct WindowChangeState {
    bool fullscreenTransition = false; // a full-screen transition runs
    std::optional<Rect> frameBeforeFullscreen;
    std::optional<platform::CGSSpaceID> desktopBeforeFullscreen;
};

} // namespace kavelo::sim
