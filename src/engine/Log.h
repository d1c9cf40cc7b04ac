#pragma once

#include "base/Version.h"
#include "platform/Logger.h"

#include <string_view>

// The engine's loggers of the unified system log, under the program's reverse-DNS name.
namespace kavelo::Log {

inline constexpr std::string_view subsystem = kBundleIdentifier;

// Category "capture".
const platform::Logger& capture();
// Category "restore"; desktop creation writes here too.
const platform::Logger& restore();

} // namespace kavelo::Log
