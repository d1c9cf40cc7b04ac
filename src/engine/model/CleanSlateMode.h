#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kavelo {

// What a restore does with the running applications that are not part of the workspace.
enum class CleanSlateMode { keep, hide, quit };

inline constexpr std::array<CleanSlateMode, 3> allCleanSlateModes { CleanSlateMode::keep, CleanSlateMode::hide,
    CleanSlateMode::quit };

// The stored text: "keep", "hide" or "quit".
std::string_view rawValue(CleanSlateMode mode);
// "Keep other apps", "Hide other apps" or "Quit other apps".
std::string_view label(CleanSlateMode mode);
// The mode whose stored text equals `text` exactly (case-sensitive), else none.
std::optional<CleanSlateMode> parseCleanSlateMode(std::string_view text);

} // namespace kavelo
