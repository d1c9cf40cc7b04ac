#pragma once

#include <string_view>

// The system's own names the engine and the simulated desktop both use, each defined here once.
namespace kavelo::platform {

// The private frameworks: the window server's and the accessibility server's.
inline constexpr std::string_view skyLightPath = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
inline constexpr std::string_view hiServicesPath
    = "/System/Library/Frameworks/ApplicationServices.framework/Frameworks/HIServices.framework/HIServices";

// The Dock (which shows Mission Control) and the file manager.
inline constexpr std::string_view dockBundleIdentifier = "com.apple.dock";
inline constexpr std::string_view finderBundleIdentifier = "com.apple.finder";

} // namespace kavelo::platform
