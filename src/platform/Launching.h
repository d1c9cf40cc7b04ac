#pragma once

#include "base/Url.h"
#include "platform/RunningApplications.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo::platform {

// An error as the platform reports it: its domain, its code and the text it gives for the user
// (NSError's localizedDescription), to be shown as it stands.
struct PlatformError {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;

    friend bool operator==(const PlatformError&, const PlatformError&) = default;
};

// How an application is opened (NSWorkspaceOpenConfiguration, the parts this program uses).
struct OpenConfiguration {
    // Brings the application to the front.
    bool activates = true;
    // Starts another instance even when one runs (otherwise a running instance gets the
    // platform's reopen request, and documents go to it).
    bool createsNewApplicationInstance = false;
    // Hides the application once it runs.
    bool hides = false;
    // Launch arguments of a new process.
    std::vector<std::string> arguments {};

    friend bool operator==(const OpenConfiguration&, const OpenConfiguration&) = default;
};

// What the completion handler of an open request receives: the application that handles the
// request, or the error that stopped it. The platform always gives one of the two; a caller still
// copes with neither.
struct OpenResult {
    std::optional<RunningApplication> application;
    std::optional<PlatformError> error;

    friend bool operator==(const OpenResult&, const OpenResult&) = default;
};

// Called once per request on the main thread (the executor that made the request): later, or
// inside the request when it fails at once. A platform that receives the answer on a queue of its
// own hands it over to the main thread first.
using OpenCompletionHandler = std::function<void(OpenResult)>;

// Launching applications and opening documents with them (NSWorkspace), and where applications
// are installed (Launch Services).
class Launching {
public:
    virtual ~Launching() = default;

    // The location of the application bundle with this bundle identifier
    // (URLForApplicationWithBundleIdentifier:), or none when none is installed.
    virtual std::optional<Url> urlForApplication(std::string_view bundleIdentifier) = 0;

    // The bundle identifier of the application bundle at `applicationURL` (NSBundle
    // bundleWithURL:, bundleIdentifier), or none when no application bundle is there.
    virtual std::optional<std::string> bundleIdentifierOfApplication(const Url& applicationURL) = 0;

    // The path of the icon file of the application bundle at `applicationURL` (its bundle's icon
    // resource), or none when the application carries no icon or none is there.
    virtual std::optional<std::string> iconFileOfApplication(const Url& applicationURL)
    {
        (void)applicationURL;
        return std::nullopt;
    }

    // Opens the application bundle at `applicationURL` (openApplicationAtURL:configuration:
    // completionHandler:): launches it, or hands a running instance the reopen request (unless a
    // new instance is asked for).
    virtual void openApplication(
        const Url& applicationURL, const OpenConfiguration& configuration, OpenCompletionHandler completionHandler)
        = 0;

    // Opens `urls` with the application at `applicationURL`, launching it when needed
    // (openURLs:withApplicationAtURL:configuration:completionHandler:).
    virtual void openURLs(const std::vector<Url>& urls, const Url& applicationURL,
        const OpenConfiguration& configuration, OpenCompletionHandler completionHandler)
        = 0;

    // Opens `url` with the application that handles its kind of address (openURL:), System
    // Settings for its own addresses; false when nothing handles it.
    virtual bool openURL(const Url& url)
    {
        (void)url;
        return false;
    }
};

} // namespace kavelo::platform
