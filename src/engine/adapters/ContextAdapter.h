#pragma once

#include "async/Task.h"
#include "engine/adapters/AdapterCaptureResult.h"
#include "engine/adapters/AdapterRestoreResult.h"
#include "engine/model/AppContext.h"
#include "engine/windows/LiveWindow.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kavelo {

// An integration that reads and puts back the context an application does not restore by itself
// (browser tabs, file-manager folders), through the application's scripting interface.
// Implementations hold only constant configuration; every call gets its inputs as arguments and
// returns a fresh result. Both operations run on the executor's thread, may suspend while a
// script runs, and never throw: failures, cancellation included, are texts in their results.
class ContextAdapter {
public:
    virtual ~ContextAdapter() = default;

    // The identifier, stored in workspace files and in the settings ("finder", "chromium",
    // "safari"); compared exactly.
    virtual std::string id() const = 0;
    // The name the settings show.
    virtual std::string name() const = 0;
    // The bundle identifiers of the applications it serves; compared exactly.
    virtual std::set<std::string> bundleIdentifiers() const = 0;
    // The note the settings show under its switch.
    virtual std::string privacyNote() const = 0;

    // Reads the current context of the running application with `bundleIdentifier`.
    virtual async::Task<AdapterCaptureResult> capture(std::string bundleIdentifier) const = 0;
    // The same, given the application's windows as the caller has just read them, with the ones on
    // desktops not shown (Accessibility::windows(pid, true)). An integration that checks the
    // windows (Safari's privacy check) checks these instead of reading them again, so that a
    // capture looks for the windows on other desktops once; the others ignore them.
    virtual async::Task<AdapterCaptureResult> captureWithWindows(
        std::string bundleIdentifier, std::vector<LiveWindow> /*windows*/) const
    {
        return capture(std::move(bundleIdentifier));
    }
    // Brings `saved` back into the running application, using `current` (the context its capture
    // has just read; may be none) so as not to open again what is open already.
    virtual async::Task<AdapterRestoreResult> restore(
        AppContext saved, std::optional<AppContext> current, std::string bundleIdentifier) const = 0;
};

} // namespace kavelo
