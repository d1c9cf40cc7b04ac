#pragma once

#include "base/Url.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kavelo {

// One window of integration context (browser tabs, file-manager folders).
struct ContextWindow {
    std::optional<std::int64_t> sourceWindowIndex; // the index of the application window it came from
    std::vector<Url> urls; // in order
    std::optional<std::uint32_t> sourceWindowID; // the window server's number of that window

    ContextWindow() = default;
    // Note the argument order: the window identifier comes before the addresses.
    ContextWindow(std::optional<std::int64_t> sourceWindowIndex, std::optional<std::uint32_t> sourceWindowID,
        std::vector<Url> urls)
        : sourceWindowIndex(sourceWindowIndex)
        , urls(std::move(urls))
        , sourceWindowID(sourceWindowID)
    {
    }

    friend bool operator==(const ContextWindow&, const ContextWindow&) = default;
};

} // namespace kavelo
