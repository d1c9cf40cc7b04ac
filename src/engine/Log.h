#pragma once

#include "platform/Logger.h"

#include <string_view>

// The engines' two loggers of the unified log, each made once on first use. Application names,
// adapter identifiers, fixed failure texts, counts and durations are public; window titles go in
// only as private values; paths and addresses are never logged.
namespace kavelo::Log {

// The program's reverse-DNS prefix, the subsystem of both loggers.
inline constexpr std::string_view subsystem = "com.kavelo.Kavelo";

// Category "capture".
const platform::Logger& capture();
// Category "restore": the restore run and the preparation of desktops.
const platform::Logger& restore();

} // namespace kavelo::Log
