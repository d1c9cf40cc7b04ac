#pragma once

#include "engine/model/LiveWindowInfo.h"
#include "platform/AXUIElement.h"

#include <cstdint>
#include <optional>

namespace kavelo {

// One live window: its accessibility element, owner, window-server number and what was read of
// it. Never stored.
struct LiveWindow {
    platform::AXUIElement element;
    std::int32_t pid = 0;
    std::optional<std::uint32_t> windowID; // none when the window server's number cannot be had
    LiveWindowInfo info;

    friend bool operator==(const LiveWindow&, const LiveWindow&) = default;
};

} // namespace kavelo
