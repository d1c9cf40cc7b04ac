#pragma once

#include "base/Geometry.h"
#include "base/Url.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kavelo {

// A live window as read through the accessibility interface. Never stored.
struct LiveWindowInfo {
    std::optional<std::string> title;
    std::optional<std::string> subrole;
    std::optional<Url> documentURL;
    Rect frame;
    bool isMinimized = false;
    bool isFullscreen = false;
    std::int64_t index = 0; // position in the application's accessibility window list

    LiveWindowInfo() = default;
    LiveWindowInfo(std::optional<std::string> title, std::optional<std::string> subrole, std::optional<Url> documentURL,
        Rect frame, bool isMinimized, bool isFullscreen, std::int64_t index)
        : title(std::move(title))
        , subrole(std::move(subrole))
        , documentURL(std::move(documentURL))
        , frame(frame)
        , isMinimized(isMinimized)
        , isFullscreen(isFullscreen)
        , index(index)
    {
    }

    friend bool operator==(const LiveWindowInfo&, const LiveWindowInfo&) = default;
};

} // namespace kavelo
