/*
 * Carries out bell, desktop-placement and window-state requests over the QGuiApplication's xcb
 * connection, and tests whether a display can be reached before that application exists. Each
 * method fetches the connection afresh and does nothing, or answers false, when there is none or
 * it is in error. Atoms are interned on every call, and replies are read blocking and freed by
 * unique_ptr with std::free.
 */
#include "platform/linux/X11WindowSystem.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace kavelo::platform::linuxos {

namespace {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Under another platform the interface may exist with no connection behind it.
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    // A connection in error state counts as none, so no request is issued on a broken link.
    return c && xcb_connection_has_error(c) == 0 ? c : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name)
{
    // only_if_exists is 0, so the server creates a missing atom; XCB_ATOM_NONE comes back only
    // when the reply fails.
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<xcb_atom_t> states(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    // Reads at most 64 32-bit units, that is up to 64 atoms, without deleting the property.
    const auto cookie = xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 64);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    std::vector<xcb_atom_t> atoms;
    // A missing property, or one of another type or format, yields an empty list.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The value length is in bytes: three atoms give 12 bytes, hence 3 entries.
        atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
    return atoms;
}

// The screen number the display name chooses (":0.1" is screen 1); 0 when it names none.
int defaultScreen()
{
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    // A null name makes xcb read DISPLAY; on a parse failure the screen is reset to 0.
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    return screen;
}

} // namespace

void X11WindowSystem::beep()
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    // Percent 0 rings at the server's base volume.
    xcb_bell(c, 0);
    xcb_flush(c);
}

void X11WindowSystem::putOnEveryDesktop(WindowId window, bool shown)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = static_cast<xcb_window_t>(window);
    const xcb_atom_t wmState = atom(c, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(c, "_NET_WM_STATE_STICKY");
    const xcb_atom_t wmDesktop = atom(c, "_NET_WM_DESKTOP");
    if (wmState == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE || wmDesktop == XCB_ATOM_NONE)
        return;
    // Window managers that have no sticky state (openbox) put a window on every desktop by its
    // desktop number 0xFFFFFFFF.
    constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Before the window is shown the properties are written directly; once shown, EWMH leaves them
    // to the window manager, so changes go as client messages to the root.
    if (!shown) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, wmDesktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
        // The existing state list is kept and sticky appended once, because REPLACE overwrites the
        // whole property.
        auto atoms = states(c, id, wmState);
        if (std::find(atoms.begin(), atoms.end(), sticky) == atoms.end())
            atoms.push_back(sticky);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, wmState, XCB_ATOM_ATOM, 32,
            static_cast<std::uint32_t>(atoms.size()), atoms.data());
    } else {
        // Qt makes a tool window transient for its client leader, and a window manager keeps a
        // transient on its group's desktop: the panel stands on its own.
        xcb_delete_property(c, id, XCB_ATOM_WM_TRANSIENT_FOR);
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = wmState;
        event.data.data32[0] = 1; // add
        event.data.data32[1] = sticky;
        event.data.data32[3] = 1; // a normal application
        // Sent to the root with the substructure masks so the window manager, which selects them
        // there, receives it.
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&event));
        event.type = wmDesktop;
        event.data.data32[0] = allDesktops;
        // EWMH source indication for the desktop message; the fourth slot is cleared since this
        // message leaves it unused.
        event.data.data32[1] = 1;
        event.data.data32[3] = 0;
        xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
}

bool X11WindowSystem::hasState(WindowId window, std::string_view state)
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // For example, state "STICKY" asks about _NET_WM_STATE_STICKY.
    const xcb_atom_t wanted = atom(c, "_NET_WM_STATE_" + std::string(state));
    const auto atoms = states(c, static_cast<xcb_window_t>(window), atom(c, "_NET_WM_STATE"));
    return std::find(atoms.begin(), atoms.end(), wanted) != atoms.end();
}

bool X11WindowSystem::isOnEveryDesktop(WindowId window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    if (hasState(window, "STICKY"))
        return true;
    // Without the sticky state, falls back to the desktop number, reading one 32-bit value.
    const auto cookie = xcb_get_property(
        c, 0, static_cast<xcb_window_t>(window), atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    // Only exactly one 32-bit value equal to 0xFFFFFFFF counts as every desktop.
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4
        && *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())) == 0xFFFFFFFF;
}

bool X11WindowSystem::compositing()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // For example, DISPLAY :0.1 gives the selection name _NET_WM_CM_S1.
    const xcb_atom_t selection = atom(c, "_NET_WM_CM_S" + std::to_string(defaultScreen()));
    if (selection == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return reply && reply->owner != XCB_WINDOW_NONE;
}

bool X11WindowSystem::displayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // A platform other than xcb, chosen explicitly, answers true without probing; any value
    // starting with xcb falls through to the X checks.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    // With no platform set, a Wayland session lacking DISPLAY counts as available.
    if (platform.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // Opens and closes a throwaway connection to check that the X server answers.
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    const bool connected = probe && xcb_connection_has_error(probe) == 0;
    if (probe)
        xcb_disconnect(probe);
    return connected;
}

} // namespace kavelo::platform::linuxos
