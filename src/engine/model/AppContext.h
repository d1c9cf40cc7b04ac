#pragma once

#include "engine/model/ContextWindow.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kavelo {

// The context one integration captured for one application.
struct AppContext {
    std::string adapter; // "finder", "chromium" or "safari"
    std::vector<ContextWindow> windows;

    AppContext() = default;
    AppContext(std::string adapter, std::vector<ContextWindow> windows)
        : adapter(std::move(adapter))
        , windows(std::move(windows))
    {
    }

    // The number of addresses over all windows; a repeated address counts every time.
    std::size_t urlCount() const;

    friend bool operator==(const AppContext&, const AppContext&) = default;
};

} // namespace kavelo
