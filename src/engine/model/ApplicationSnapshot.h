#pragma once

#include "base/Url.h"
#include "engine/model/AppContext.h"
#include "engine/model/WindowSnapshot.h"

#include <optional>
#include <string>
#include <vector>

namespace kavelo {

// One captured application, identified by its bundle identifier. No value equality.
struct ApplicationSnapshot {
    std::string bundleIdentifier;
    std::string name; // display name at capture
    std::optional<Url> applicationURL; // location of the application bundle
    std::vector<WindowSnapshot> windows;
    std::optional<AppContext> context;

    ApplicationSnapshot() = default;
    ApplicationSnapshot(std::string bundleIdentifier, std::string name, std::optional<Url> applicationURL,
        std::vector<WindowSnapshot> windows, std::optional<AppContext> context)
        : bundleIdentifier(std::move(bundleIdentifier))
        , name(std::move(name))
        , applicationURL(std::move(applicationURL))
        , windows(std::move(windows))
        , context(std::move(context))
    {
    }

    const std::string& id() const { return bundleIdentifier; }
};

} // namespace kavelo
