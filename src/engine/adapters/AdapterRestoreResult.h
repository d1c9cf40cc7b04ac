#pragma once

#include <string>
#include <vector>

namespace kavelo {

// What an integration's restore did for one application.
struct AdapterRestoreResult {
    int opened = 0; // context items (folders, tabs) opened
    int newWindows = 0; // windows it created, which the restore waits for
    std::vector<std::string> failures; // one text per thing it could not restore, in order

    AdapterRestoreResult() = default;
    AdapterRestoreResult(int opened, int newWindows, std::vector<std::string> failures)
        : opened(opened)
        , newWindows(newWindows)
        , failures(std::move(failures))
    {
    }

    friend bool operator==(const AdapterRestoreResult&, const AdapterRestoreResult&) = default;
};

} // namespace kavelo
