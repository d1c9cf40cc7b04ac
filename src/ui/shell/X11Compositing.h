#pragma once

#include <optional>

namespace kavelo::ui {

// Whether a compositing manager runs on the X screen the program is on: the selection
// `_NET_WM_CM_S<screen>` has an owner. Without one, transparent parts of a window show black, so
// the floating panels draw themselves opaque and square. Empty without an X11 connection (another
// platform: Wayland always composites, offscreen draws into images).
std::optional<bool> x11CompositorRunning();

} // namespace kavelo::ui
