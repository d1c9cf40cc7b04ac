#pragma once

#include "async/Task.h"

#include <chrono>
#include <cstdint>

namespace kavelo::DesktopSpaces {

// Moving windows between desktops (DesktopMoves.cpp).

// The tag a move sets as the target space's compat id and uses as the window's workspace, and
// clears again right after.
inline constexpr std::int32_t moveTag = 0x6B766C6F;

// Puts the window on the desktop `to` and answers whether the window server shows it there within
// `timeout`: the private move operation first, then either the compat-tag assignment
// (macOS 14.5 and later, when both of its functions exist) or the managed-space move, waiting for
// membership after each method that ran. False on cancellation. Never fails.
async::Task<bool> move(std::uint32_t windowID, std::uint64_t to, std::chrono::milliseconds timeout);

// Polls every 100 ms until the window is on `target` or `timeout` has passed; false on
// cancellation.
async::Task<bool> waitForMembership(std::uint32_t windowID, std::uint64_t target, std::chrono::milliseconds timeout);

} // namespace kavelo::DesktopSpaces
