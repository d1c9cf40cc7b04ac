#pragma once

#include "platform/system/WindowSystem.h"

namespace kavelo::platform::linuxos {

// The window system through the application's X11 connection (QGuiApplication's): the X server's
// bell, and the EWMH window states (_NET_WM_STATE_STICKY, and _NET_WM_DESKTOP 0xFFFFFFFF for
// window managers without that state). Nothing without an X11 connection.
class X11WindowSystem final : public WindowSystem {
public:
    void beep() override;
    void putOnEveryDesktop(WindowId window, bool shown) override;
    bool isOnEveryDesktop(WindowId window) override;
    bool hasState(WindowId window, std::string_view state) override;
    // Whether the screen's compositing-manager selection (_NET_WM_CM_S<n>) has an owner.
    bool compositing() override;

    // Whether Qt will find a display, asked before the application exists: another platform
    // chosen explicitly, a Wayland session without DISPLAY, or an X server that answers.
    static bool displayAvailable();
};

} // namespace kavelo::platform::linuxos
