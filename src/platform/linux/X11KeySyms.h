#pragma once

#include <cstdint>
#include <optional>

namespace kavelo::platform::linuxos {

// The X keysym of the physical key behind a stored virtual key code, or none for a code without
// a key here.
std::optional<std::uint32_t> keysymForVirtualKeyCode(std::uint32_t keyCode);

} // namespace kavelo::platform::linuxos
