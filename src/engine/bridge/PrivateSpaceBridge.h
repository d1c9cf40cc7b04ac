#pragma once

#include <cstdint>

// The bridge to the window manager's private move operation: moves one window to one desktop.
//
// Builds an instance of the private class "SLSBridgedMoveWindowsToManagedSpaceOperation" (looked
// up by name in the platform's object runtime) for the window and the space, and runs it. True
// means the operation was built and run, not that the window has arrived; false when the class is
// missing, its instances lack either method, or no instance could be made. Everything the call
// creates is released before it returns. Main thread.
extern "C" bool KaveloBridgeMoveWindow(std::uint32_t windowID, std::uint64_t spaceID);
