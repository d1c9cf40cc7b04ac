#pragma once

#include "platform/system/HotKeyService.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace kavelo::sim {

// System-wide hot keys of a simulated keyboard. Registrations are recorded; a combination can be
// marked as held by another program (its registration then fails with eventHotKeyExistsErr, as
// does a second registration of a combination this program already holds), and without a
// keyboard service every registration fails with eventHotKeyInvalidErr. `press` delivers a press
// of a registered combination to the newest installed handler, as the event dispatch does when a
// handler takes the event.
class SimHotKeyService final : public platform::HotKeyService {
public:
    struct Registration {
        platform::HotKeyRef ref = 0;
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        platform::HotKeyID id;
        friend bool operator==(const Registration&, const Registration&) = default;
    };

    platform::HotKeyHandlerRef installHandler(std::function<void(platform::HotKeyID)> handler) override;
    void removeHandler(platform::HotKeyHandlerRef handler) override;
    platform::HotKeyRegistration registerHotKey(
        std::uint32_t keyCode, std::uint32_t modifiers, platform::HotKeyID id) override;
    void unregisterHotKey(platform::HotKeyRef ref) override;

    // Another program holds (or lets go of) this combination.
    void takeByOtherProgram(std::uint32_t keyCode, std::uint32_t modifiers);
    void releaseByOtherProgram(std::uint32_t keyCode, std::uint32_t modifiers);
    // Without a keyboard service (no display connection) nothing can be registered.
    void setServiceAvailable(bool available) { m_available = available; }

    // The person presses this combination. True when it was a registered hot key and a handler
    // received it.
    bool press(std::uint32_t keyCode, std::uint32_t modifiers);
    // Delivers an identifier directly, as a press of some hot key would.
    bool deliver(platform::HotKeyID id);

    // The current registrations, in the order they were made.
    std::vector<Registration> registrations() const;
    bool isRegistered(std::uint32_t keyCode, std::uint32_t modifiers) const;
    std::size_t handlerCount() const { return m_handlers.size(); }
    // Every registerHotKey call, successful or not.
    int registerCalls() const { return m_registerCalls; }

private:
    std::map<platform::HotKeyHandlerRef, std::function<void(platform::HotKeyID)>> m_handlers;
    std::map<platform::HotKeyRef, Registration> m_registrations;
    std::set<std::pair<std::uint32_t, std::uint32_t>> m_taken;
    platform::HotKeyHandlerRef m_nextHandler = 1;
    platform::HotKeyRef m_nextRef = 1;
    bool m_available = true;
    int m_registerCalls = 0;
};

} // namespace kavelo::sim
