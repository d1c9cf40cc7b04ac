#pragma once

#include "platform/system/HotKeyService.h"

#include <memory>

namespace kavelo::platform::linuxos {

// System-wide hot keys as X11 key grabs on the root window, made on Qt's own xcb connection.
//
// A combination is grabbed on every key code of its key's keysym, each with and without Caps Lock
// and Num Lock, so the locks do not stop it. Modifiers follow Qt's convention: cmdKey is Control,
// controlKey is Super (Mod4), optionKey is Alt (Mod1), shiftKey is Shift. A grab another client
// holds (BadAccess) answers eventHotKeyExistsErr and leaves nothing of the combination grabbed;
// without an X11 connection (another Qt platform, or none) every registration answers
// eventHotKeyInvalidErr. Presses arrive through a native event filter on the main thread and reach
// the handlers from the event loop, once per press (key repeat is ignored). The same filter keeps
// from Qt the focus events a keyboard grab on the root makes (the focus seeming to leave at a hot
// key's press and come back at its release), which would take the focus from a window the press
// opened.
class X11HotKeyService final : public HotKeyService {
public:
    // Uses the running QGuiApplication's X11 connection when it has one.
    X11HotKeyService();
    ~X11HotKeyService() override;

    X11HotKeyService(const X11HotKeyService&) = delete;
    X11HotKeyService& operator=(const X11HotKeyService&) = delete;

    // Whether registrations can succeed at all (a real X11 connection is there).
    bool hasDisplay() const;

    HotKeyHandlerRef installHandler(std::function<void(HotKeyID)> handler) override;
    void removeHandler(HotKeyHandlerRef handler) override;

    HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;

private:
    class Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace kavelo::platform::linuxos
