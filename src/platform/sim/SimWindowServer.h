#pragma once

// The simulated desktop's public window-server calls (SimWindowServer.cpp). Private to the
// simulated desktop: tests and other code reach it as SimDesktop::coreGraphics().

#include "platform/CoreGraphics.h"
#include "platform/sim/SimDesktop.h"

#include <cstdint>
#include <optional>

namespace kavelo::sim {

class SimDesktop::WindowServer final : public platform::CoreGraphics {
public:
    explicit WindowServer(SimDesktop& desktop);

    std::optional<platform::CFValue> CGWindowListCopyWindowInfo(
        std::uint32_t options, std::uint32_t relativeTo) override;
    std::optional<Uuid> CGDisplayCreateUUIDFromDisplayID(std::uint32_t number) override;

private:
    SimDesktop& d;
};

} // namespace kavelo::sim
