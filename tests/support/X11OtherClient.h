// Another X client beside the program under test: a plain window of its own where the person may
// click, and key grabs of its own. For tests in an X session (kavelo_session_test); link xcb and
// xcb-keysyms.
#pragma once

#include <QRect>
#include <QSize>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdint>
#include <cstdlib>

namespace kavelo::test {

class X11OtherClient {
public:
    X11OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        EXPECT_EQ(xcb_connection_has_error(m_connection), 0);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~X11OtherClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    X11OtherClient(const X11OtherClient&) = delete;
    X11OtherClient& operator=(const X11OtherClient&) = delete;

    // Opens a mapped top-level window of `size` that takes the focus when clicked.
    void openWindow(QSize size)
    {
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t background[] = { m_screen->white_pixel };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 0, 0,
            std::uint16_t(size.width()), std::uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            m_screen->root_visual, XCB_CW_BACK_PIXEL, background);
        // WM_HINTS with the input flag: the window manager gives it the focus.
        const std::uint32_t hints[9] = { 1, 1, 0, 0, 0, 0, 0, 0, 0 };
        xcb_change_property(
            m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
        const char title[] = "Other window";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
            sizeof(title) - 1, title);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

    bool viewable()
    {
        auto* reply
            = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, m_window), nullptr);
        const bool answer = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return answer;
    }

    // The window's frame on the screen, wherever the window manager put it.
    QRect frame()
    {
        auto* geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, m_window, m_screen->root, 0, 0), nullptr);
        QRect out;
        if (geometry && origin)
            out = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(origin);
        return out;
    }

    // Grabs the key of `keysym` with exactly these modifiers; false when another client holds it.
    bool grab(xcb_keysym_t keysym, std::uint16_t modifiers)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        bool granted = codes != nullptr;
        for (xcb_keycode_t* code = codes; code != nullptr && *code != XCB_NO_SYMBOL; ++code) {
            const auto cookie = xcb_grab_key_checked(
                m_connection, 1, m_screen->root, modifiers, *code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                granted = false;
                std::free(error);
            }
        }
        std::free(codes);
        return granted;
    }

    xcb_window_t window() const { return m_window; }

private:
    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen = nullptr;
    xcb_key_symbols_t* m_symbols = nullptr;
    xcb_window_t m_window = 0;
};

} // namespace kavelo::test
