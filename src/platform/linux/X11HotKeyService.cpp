#include "platform/linux/X11HotKeyService.h"

#include "platform/system/VirtualKeyCodes.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

namespace kavelo::platform::linuxos {

namespace {

constexpr std::uint8_t badAccess = 10;
constexpr xcb_keysym_t numLockKeysym = 0xff7f;
// The modifiers a combination is made of; the lock modifiers are left out when matching.
constexpr std::uint16_t comboModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

std::uint16_t x11Modifiers(std::uint32_t carbon)
{
    std::uint16_t mask = 0;
    if (carbon & HotKeyModifier::cmdKey)
        mask |= XCB_MOD_MASK_CONTROL;
    if (carbon & HotKeyModifier::controlKey)
        mask |= XCB_MOD_MASK_4;
    if (carbon & HotKeyModifier::optionKey)
        mask |= XCB_MOD_MASK_1;
    if (carbon & HotKeyModifier::shiftKey)
        mask |= XCB_MOD_MASK_SHIFT;
    return mask;
}

xcb_connection_t* qtConnection()
{
    if (qGuiApp == nullptr)
        return nullptr;
    // Under other platforms (offscreen among them) the interface may exist with no connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return nullptr;
    xcb_connection_t* connection = x11->connection();
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return nullptr;
    return connection;
}

} // namespace

class X11HotKeyService::Impl final : public QAbstractNativeEventFilter,
                                     public std::enable_shared_from_this<X11HotKeyService::Impl> {
public:
    struct Grab {
        std::vector<xcb_keycode_t> keyCodes;
        std::uint16_t modifiers = 0;
        HotKeyID id;
    };

    Impl()
        : m_connection(qtConnection())
    {
        if (m_connection == nullptr)
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
        m_numLock = numLockMask();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Impl() override
    {
        if (m_connection == nullptr)
            return;
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
        for (const auto& [ref, grab] : m_grabs)
            ungrab(grab);
        xcb_flush(m_connection);
        xcb_key_symbols_free(m_symbols);
    }

    bool hasDisplay() const { return m_connection != nullptr; }

    HotKeyHandlerRef installHandler(std::function<void(HotKeyID)> handler)
    {
        const HotKeyHandlerRef ref = ++m_lastHandler;
        m_handlers.emplace(ref, std::move(handler));
        return ref;
    }

    void removeHandler(HotKeyHandlerRef ref) { m_handlers.erase(ref); }

    HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id)
    {
        if (m_connection == nullptr)
            return { eventHotKeyInvalidErr, std::nullopt };
        const auto keysym = VirtualKeyCodes::keysym(keyCode);
        if (!keysym)
            return { eventHotKeyInvalidErr, std::nullopt };

        Grab grab { keyCodesOf(*keysym), x11Modifiers(modifiers), id };
        if (grab.keyCodes.empty())
            return { eventHotKeyInvalidErr, std::nullopt };
        // The same combination twice would share one X grab, and removing either would end both.
        for (const auto& [ref, other] : m_grabs) {
            if (other.modifiers == grab.modifiers && other.keyCodes == grab.keyCodes)
                return { eventHotKeyExistsErr, std::nullopt };
        }

        std::vector<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t code : grab.keyCodes) {
            for (std::uint16_t locks : lockVariants()) {
                cookies.push_back(xcb_grab_key_checked(
                    m_connection, 1, m_root, grab.modifiers | locks, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
        HotKeyStatus status = hotKeyNoErr;
        for (xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                if (status == hotKeyNoErr)
                    status = error->error_code == badAccess ? eventHotKeyExistsErr : eventHotKeyInvalidErr;
                std::free(error);
            }
        }
        if (status != hotKeyNoErr) {
            // Ungrabbing touches only this client's grabs, so the other client keeps its own.
            ungrab(grab);
            xcb_flush(m_connection);
            return { status, std::nullopt };
        }
        const HotKeyRef ref = ++m_lastGrab;
        m_grabs.emplace(ref, std::move(grab));
        return { hotKeyNoErr, ref };
    }

    void unregisterHotKey(HotKeyRef ref)
    {
        const auto found = m_grabs.find(ref);
        if (found == m_grabs.end())
            return;
        ungrab(found->second);
        xcb_flush(m_connection);
        m_grabs.erase(found);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & ~0x80) {
        case XCB_KEY_PRESS: {
            auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            const Grab* grab = grabFor(press->event, press->detail, press->state);
            if (grab == nullptr)
                return false;
            // Held keys repeat as presses without releases: one press, one call.
            if (m_down.insert(press->detail).second)
                post(grab->id);
            return true;
        }
        case XCB_KEY_RELEASE: {
            // The grab reports events to this program's own windows as usual (owner events), so
            // when one of them holds the focus — the window the press just opened, say — the
            // release goes to that window, not to the root. Any release ends the press.
            auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
            const bool wasDown = m_down.erase(release->detail) > 0;
            return wasDown && release->event == m_root;
        }
        case XCB_FOCUS_IN:
        case XCB_FOCUS_OUT: {
            // A grab of the keyboard on an ancestor of the focused window (the root: this
            // program's hot keys, or another client's) moves no focus: X reports it as the focus
            // leaving for the grab window at the press (mode Grab) and coming back at the release
            // (mode Ungrab). Qt takes both for real changes, so a panel a hot key opens while one
            // of this program's windows has the focus, and which takes the focus before the key
            // is released, lost it again to the window the focus "came back" to, and closed.
            // Changes made while the grab lasts come as ordinary events (mode WhileGrabbed).
            auto* focus = reinterpret_cast<xcb_focus_in_event_t*>(event);
            return (focus->mode == XCB_NOTIFY_MODE_GRAB || focus->mode == XCB_NOTIFY_MODE_UNGRAB)
                && focus->detail == XCB_NOTIFY_DETAIL_ANCESTOR;
        }
        case XCB_MAPPING_NOTIFY:
            xcb_refresh_keyboard_mapping(m_symbols, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
            return false;
        default:
            return false;
        }
    }

private:
    const Grab* grabFor(xcb_window_t window, xcb_keycode_t code, std::uint16_t state) const
    {
        if (window != m_root)
            return nullptr;
        for (const auto& [ref, grab] : m_grabs) {
            if ((state & comboModifiers) != grab.modifiers)
                continue;
            for (xcb_keycode_t grabbed : grab.keyCodes) {
                if (grabbed == code)
                    return &grab;
            }
        }
        return nullptr;
    }

    void post(HotKeyID id)
    {
        // From the event loop, after the filter has returned, so a handler may change the
        // registrations freely.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak = weak_from_this(), id] {
                const auto self = weak.lock();
                if (!self)
                    return;
                const auto handlers = self->m_handlers;
                for (const auto& [ref, handler] : handlers) {
                    if (handler)
                        handler(id);
                }
            },
            Qt::QueuedConnection);
    }

    std::vector<std::uint16_t> lockVariants() const
    {
        std::vector<std::uint16_t> variants { 0, XCB_MOD_MASK_LOCK };
        if (m_numLock != 0 && m_numLock != XCB_MOD_MASK_LOCK) {
            variants.push_back(m_numLock);
            variants.push_back(std::uint16_t(m_numLock | XCB_MOD_MASK_LOCK));
        }
        return variants;
    }

    void ungrab(const Grab& grab)
    {
        for (xcb_keycode_t code : grab.keyCodes) {
            for (std::uint16_t locks : lockVariants())
                xcb_ungrab_key(m_connection, code, m_root, grab.modifiers | locks);
        }
    }

    std::vector<xcb_keycode_t> keyCodesOf(xcb_keysym_t keysym) const
    {
        std::vector<xcb_keycode_t> codes;
        xcb_keycode_t* found = xcb_key_symbols_get_keycode(m_symbols, keysym);
        if (found == nullptr)
            return codes;
        for (xcb_keycode_t* code = found; *code != XCB_NO_SYMBOL; ++code) {
            if (std::find(codes.begin(), codes.end(), *code) == codes.end())
                codes.push_back(*code);
        }
        std::free(found);
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    // The modifier bit that Num Lock sets (usually Mod2), or 0 when no modifier carries it.
    std::uint16_t numLockMask() const
    {
        std::uint16_t mask = 0;
        xcb_keycode_t* numLockCodes = xcb_key_symbols_get_keycode(m_symbols, numLockKeysym);
        if (numLockCodes == nullptr)
            return 0;
        xcb_get_modifier_mapping_reply_t* reply
            = xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
        if (reply != nullptr) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
            const int perModifier = reply->keycodes_per_modifier;
            for (int modifier = 0; modifier < 8; ++modifier) {
                for (int i = 0; i < perModifier; ++i) {
                    const xcb_keycode_t code = codes[modifier * perModifier + i];
                    for (xcb_keycode_t* n = numLockCodes; code != 0 && *n != XCB_NO_SYMBOL; ++n) {
                        if (*n == code)
                            mask |= std::uint16_t(1u << modifier);
                    }
                }
            }
            std::free(reply);
        }
        std::free(numLockCodes);
        return mask;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
    std::uint16_t m_numLock = 0;
    std::map<HotKeyRef, Grab> m_grabs;
    std::map<HotKeyHandlerRef, std::function<void(HotKeyID)>> m_handlers;
    std::set<xcb_keycode_t> m_down;
    HotKeyRef m_lastGrab = 0;
    HotKeyHandlerRef m_lastHandler = 0;
};

X11HotKeyService::X11HotKeyService()
    : m_impl(std::make_shared<Impl>())
{
}

X11HotKeyService::~X11HotKeyService() = default;

bool X11HotKeyService::hasDisplay() const
{
    return m_impl->hasDisplay();
}

HotKeyHandlerRef X11HotKeyService::installHandler(std::function<void(HotKeyID)> handler)
{
    return m_impl->installHandler(std::move(handler));
}

void X11HotKeyService::removeHandler(HotKeyHandlerRef handler)
{
    m_impl->removeHandler(handler);
}

HotKeyRegistration X11HotKeyService::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id)
{
    return m_impl->registerHotKey(keyCode, modifiers, id);
}

void X11HotKeyService::unregisterHotKey(HotKeyRef ref)
{
    m_impl->unregisterHotKey(ref);
}

} // namespace kavelo::platform::linuxos
