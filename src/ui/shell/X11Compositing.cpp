/*
 * Asks the X server whether the compositing-manager selection for the program's screen has an
 * owner, over Qt's xcb connection. screenNumber reads the screen from DISPLAY.
 * x11CompositorRunning interns the selection's atom and queries its owner, each a blocking round
 * trip.
 */
#include "ui/shell/X11Compositing.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <xcb/xcb.h>

namespace kavelo::ui {

namespace {

// The screen number of the display name (":0.1" is screen 1); 0 when it names none.
int screenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    // The dot is searched only after the last colon: ":0.1" gives colon 0 and dot 2, so mid("1")
    // yields 1; ":0" has no dot and yields 0.
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int number = display.mid(dot + 1).toInt(&ok);
    return ok && number >= 0 ? number : 0;
}

} // namespace

std::optional<bool> x11CompositorRunning()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (c == nullptr || xcb_connection_has_error(c) != 0)
        return std::nullopt;
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber());
    // only_if_exists is 0, so the atom is created when missing; a failed reply counts as no
    // compositor.
    const auto atomCookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, atomCookie, nullptr), &std::free);
    if (!atom)
        return false;
    const auto ownerCookie = xcb_get_selection_owner(c, atom->atom);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, ownerCookie, nullptr), &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace kavelo::ui
