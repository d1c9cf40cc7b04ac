#pragma once

#include <functional>

namespace kavelo::platform {

enum class PowerEvent { willSleep, willPowerOff };

// The system's sleep and power-off notices (NSWorkspace willSleep / willPowerOff). The handler is
// called on the main thread; the system waits (within its own limit) until `done` is called, so
// work started for the notice can finish first. `done` may be called later, once.
class PowerEvents {
public:
    virtual ~PowerEvents() = default;

    // Replaces any earlier handler; an empty function removes it.
    virtual void setHandler(std::function<void(PowerEvent event, std::function<void()> done)> handler) = 0;
};

} // namespace kavelo::platform
