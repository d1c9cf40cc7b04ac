#pragma once

#include "base/Timestamp.h"
#include "base/Url.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo::platform {

enum class ActivationPolicy { Regular, Accessory, Prohibited };

// One running application (NSRunningApplication), as read at the moment of the call.
struct RunningApplication {
    std::int32_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
    std::optional<Url> bundleURL;
    ActivationPolicy activationPolicy = ActivationPolicy::Regular;
    std::optional<Timestamp> launchDate;
    bool isTerminated = false;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// The running applications (NSWorkspace.runningApplications, the NSRunningApplication lookups,
// hiding and quitting). Launching and opening documents are the Launching facility's.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // In the platform's order.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    // None when no application has this process identifier.
    virtual std::optional<RunningApplication> runningApplication(std::int32_t pid) = 0;
    // Every application with this bundle identifier, in the platform's order.
    virtual std::vector<RunningApplication> runningApplications(std::string_view bundleIdentifier) = 0;

    // Asks the application to hide (-[NSRunningApplication hide]); false when the request was
    // refused or no application has this process identifier. A platform that cannot hide refuses.
    virtual bool hide(std::int32_t pid);
    // Asks the application to quit (-[NSRunningApplication terminate]); true only says that the
    // request was delivered: the application may still stay (to ask about unsaved changes).
    virtual bool terminate(std::int32_t pid);
};

} // namespace kavelo::platform
