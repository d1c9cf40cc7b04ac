#pragma once

#include <string_view>

namespace kavelo {

// The program's name, bundle identifier and version, as every layer names them.
inline constexpr std::string_view kProgramName = "Kavelo";
inline constexpr std::string_view kBundleIdentifier = "com.kavelo.Kavelo";

std::string_view version();

} // namespace kavelo
