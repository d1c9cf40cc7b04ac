#pragma once

class QWindow;

namespace kavelo::ui {

// Puts `window` on every desktop (_NET_WM_STATE_STICKY). Before the window is shown the state is
// written for the window manager to read when it maps the window; afterwards it is asked of the
// window manager. Nothing without an X11 connection.
void setStickyOnX11(QWindow& window);

// Whether `window` carries `_NET_WM_STATE_<state>` (for example "STICKY"); false without X11.
bool hasX11State(QWindow& window, const char* state);

} // namespace kavelo::ui
