#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kavelo::platform {

// Carbon's modifier masks, the form shortcuts are stored in.
namespace HotKeyModifier {
inline constexpr std::uint32_t cmdKey = 0x0100;
inline constexpr std::uint32_t shiftKey = 0x0200;
inline constexpr std::uint32_t optionKey = 0x0800;
inline constexpr std::uint32_t controlKey = 0x1000;
} // namespace HotKeyModifier

// The status the platform returns for a hot-key call: 0 (noErr) on success.
using HotKeyStatus = std::int32_t;
inline constexpr HotKeyStatus hotKeyNoErr = 0;
// A combination another program (or the system) already holds.
inline constexpr HotKeyStatus eventHotKeyExistsErr = -9878;
// No keyboard service to register with (no display connection, no key for the code).
inline constexpr HotKeyStatus eventHotKeyInvalidErr = -9879;

// What identifies a registered combination when it is pressed (EventHotKeyID).
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;

    friend bool operator==(const HotKeyID&, const HotKeyID&) = default;
};

using HotKeyRef = std::uint64_t;
using HotKeyHandlerRef = std::uint64_t;

struct HotKeyRegistration {
    HotKeyStatus status = hotKeyNoErr;
    // Present exactly when status is noErr.
    std::optional<HotKeyRef> ref;
};

// System-wide hot keys (Carbon's RegisterEventHotKey and the application event handler), with
// key codes in the platform's virtual key codes and modifiers in the Carbon masks above. The
// handler is called on the main thread from the event loop, once per press.
class HotKeyService {
public:
    virtual ~HotKeyService() = default;

    // InstallEventHandler for kEventHotKeyPressed on the application's target.
    virtual HotKeyHandlerRef installHandler(std::function<void(HotKeyID)> handler) = 0;
    // RemoveEventHandler; an unknown reference does nothing.
    virtual void removeHandler(HotKeyHandlerRef handler) = 0;

    // RegisterEventHotKey.
    virtual HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) = 0;
    // UnregisterEventHotKey; an unknown reference does nothing.
    virtual void unregisterHotKey(HotKeyRef ref) = 0;
};

} // namespace kavelo::platform
