/*
 * Builds a desktop's text key and a hash that agrees with value equality.
 */
#include "engine/model/DesktopSnapshot.h"

namespace kavelo {

std::string DesktopSnapshot::id() const
{
    // For example, displayID "main" and index 2 give "main#desktop#2".
    return displayID + "#desktop#" + std::to_string(index);
}

} // namespace kavelo

std::size_t std::hash<kavelo::DesktopSnapshot>::operator()(const kavelo::DesktopSnapshot& desktop) const noexcept
{
    std::size_t h = std::hash<std::string>()(desktop.displayID);
    const auto mix = [&h](std::size_t value) { h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<std::int64_t>()(desktop.index));
    // Mixing presence first makes an absent uuid hash apart from an empty one.
    mix(desktop.uuid.has_value());
    if (desktop.uuid)
        mix(std::hash<std::string>()(*desktop.uuid));
    return h;
}
