#pragma once

#include <cstdint>
#include <string_view>

namespace kavelo::platform {

// The window system the program's own windows live in (X11 on Linux): the system beep, and how
// the window manager places a window across desktops. Windows are named by their native
// identifier (QWindow::winId()). Every call does nothing, or answers false, without a display.
class WindowSystem {
public:
    using WindowId = std::uint64_t;

    virtual ~WindowSystem() = default;

    // The system beep.
    virtual void beep() = 0;

    // Puts the window on every desktop. A window not yet shown carries the request for the window
    // manager to read when it maps the window; a shown one asks the window manager, and stops
    // being transient for the program's other windows (a window manager keeps a transient on its
    // group's desktop).
    virtual void putOnEveryDesktop(WindowId window, bool shown) = 0;
    // Whether the window manager shows the window on every desktop.
    virtual bool isOnEveryDesktop(WindowId window) = 0;
    // Whether the window carries the window manager's state `state` (for example "ABOVE").
    virtual bool hasState(WindowId window, std::string_view state) = 0;

    // Whether a compositing manager runs, so that translucent windows are drawn translucent.
    virtual bool compositing() = 0;
};

} // namespace kavelo::platform
