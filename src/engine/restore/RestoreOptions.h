#pragma once

#include "engine/model/CleanSlateMode.h"

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace kavelo::Restore {

// The settings of one restore. Made with the defaults below; callers change fields afterwards.
struct Options {
    // Longest wait for the first window of a launched application; the wait for reopened
    // documents is derived from it.
    std::chrono::milliseconds launchTimeout = std::chrono::seconds(15);
    // The clean-slate mode for this restore only. When none, the workspace's own choice applies,
    // and keep when the workspace has none either.
    std::optional<CleanSlateMode> cleanSlate;
    // How long a launched application's window count must stay unchanged before it counts as
    // settled; also the time given to windows that an integration opens.
    std::chrono::milliseconds settleDelay = std::chrono::seconds(1);
    // Identifiers of the integrations that may restore context ("finder", "chromium", "safari").
    // Empty: no context is restored.
    std::set<std::string, std::less<>> enabledAdapters;

    friend bool operator==(const Options&, const Options&) = default;
};

} // namespace kavelo::Restore
