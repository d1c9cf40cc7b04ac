#pragma once

#include "async/Task.h"
#include "engine/model/ApplicationSnapshot.h"
#include "engine/model/WindowSnapshot.h"
#include "engine/restore/ItemCallback.h"
#include "engine/restore/RestoreReport.h"
#include "engine/windows/DesktopPreparation.h"
#include "engine/windows/DisplayMap.h"
#include "engine/windows/LiveWindow.h"

#include <vector>

// Putting an application's windows back: pairing saved windows with live ones, then display,
// desktop, frame, minimized state and full screen for each pair.
namespace kavelo::Restore {

// Pairs the saved windows of `application` (after native-tab folding) with `live` through the
// window matcher and puts every pair back, one window after another; then reports every saved
// window without a partner as skipped. Safari keeps only its verified normal windows. One item per
// saved window, each through `add` the moment its outcome is known. `displays` maps the saved
// displays onto the current ones; `preparation` gives the live desktop of each saved desktop. Throws only the
// cancellation error (tested before each window, before its frame is set and before it enters full screen): the windows
// not yet handled then get no item.
async::Task<void> placeWindows(ApplicationSnapshot application, std::vector<LiveWindow> live, DisplayMap displays,
    DesktopPreparation preparation, ItemCallback add);

// Brings a saved full-screen window back into full screen on the display that stands for its
// saved one: confirms it when it is there already; otherwise leaves full screen, puts it on that
// display unminimized and enters full screen again. Restored when the display is the saved one,
// adjusted when another stands for it, failed with the step that failed. Throws only the
// cancellation error.
async::Task<RestoreReport::Status> restoreFullscreen(WindowSnapshot saved, LiveWindow live, DisplayMap displays);

} // namespace kavelo::Restore
