#pragma once

class QWindow;

namespace kavelo::ui {

// Puts `window` on every desktop (_NET_WM_STATE_STICKY, and _NET_WM_DESKTOP 0xFFFFFFFF for
// window managers without that state). Before the window is shown the state is
// written for the window manager to read when it maps the window; afterwards it is asked of the
// window manager, and the window stops being transient for the program's other windows (a window
// manager keeps a transient on its group's desktop). Nothing without an X11 connection.
void setStickyOnX11(QWindow& window);

// Whether `window` carries `_NET_WM_STATE_<state>` (for example "STICKY"); false without X11.
bool hasX11State(QWindow& window, const char* state);

// Whether the window manager shows `window` on every desktop (sticky, or desktop 0xFFFFFFFF).
bool isOnEveryX11Desktop(QWindow& window);

} // namespace kavelo::ui
