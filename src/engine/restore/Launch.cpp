#include "engine/restore/Launch.h"

#include "async/Async.h"
#include "engine/Log.h"
#include "engine/restore/PlatformOpen.h"
#include "engine/windows/Accessibility.h"
#include "engine/windows/Deadline.h"
#include "platform/Platform.h"

#include <chrono>

namespace kavelo::Restore {

namespace {

using platform::Logger;

// The texts for an answer that holds neither an application nor an error.
constexpr const char* noApplicationReported = "no running application was reported";

std::size_t windowCount(std::int32_t pid)
{
    return Accessibility::windows(pid, false).size();
}

// A sleep that a cancellation cuts short without an error: the caller looks at the task's
// cancellation itself.
async::Task<void> pause(std::chrono::milliseconds duration)
{
    try {
        co_await async::sleep(duration);
    } catch (const async::CancelledError&) {
    }
}

std::string reason(const platform::OpenResult& result)
{
    return result.error ? result.error->localizedDescription : std::string(noApplicationReported);
}

// Opens the application where it is installed, without activating it: a start, or, for an
// instance that runs, the platform's reopen request. `refusal` begins the text of a refusal.
async::Task<LaunchState> openApplication(ApplicationSnapshot application, bool newInstance, std::string refusal)
{
    const auto location = applicationURL(application);
    if (!location)
        co_return LaunchState::notInstalled();
    platform::OpenConfiguration configuration;
    configuration.activates = false;
    configuration.createsNewApplicationInstance = newInstance;
    const auto result = co_await PlatformOpen::openApplication(*location, configuration);
    if (result.error || !result.application)
        co_return LaunchState::failed(refusal + reason(result));
    co_return LaunchState::launched(result.application->processIdentifier);
}

} // namespace

std::optional<Url> applicationURL(const ApplicationSnapshot& application)
{
    auto& platform = platform::current();
    // The saved location is used only while the bundle there is still the saved application: a
    // workspace can come from someone else, and its location must not start another program.
    if (application.applicationURL && application.applicationURL->isFileUrl()) {
        const std::string path = application.applicationURL->path();
        if (!path.empty() && platform.fileManager().fileExistsAtPath(path)
            && platform.launching().bundleIdentifierOfApplication(*application.applicationURL)
                == application.bundleIdentifier)
            return application.applicationURL;
    }
    return platform.launching().urlForApplication(application.bundleIdentifier);
}

async::Task<LaunchOutcome> launch(ApplicationSnapshot application)
{
    const std::string bundleIdentifier = application.bundleIdentifier;
    const auto running = platform::current().applications().runningApplications(bundleIdentifier);

    if (running.empty()) {
        const LaunchState started = co_await openApplication(application, false, "couldn't launch: ");
        co_return LaunchOutcome { bundleIdentifier, started };
    }

    const std::int32_t pid = running.front().processIdentifier;
    if (windowCount(pid) > 0)
        co_return LaunchOutcome { bundleIdentifier, LaunchState::running(pid) };
    const auto serverWindows = Accessibility::hiddenWindows(pid, {});
    if (application.windows.empty() || !serverWindows.empty())
        co_return LaunchOutcome { bundleIdentifier, LaunchState::running(pid) };

    const bool newInstance = bundleIdentifier == newInstanceBundleIdentifier;
    const LaunchState reopened = co_await openApplication(application, newInstance, "couldn't reopen a window: ");
    if (reopened.kind() == LaunchState::Kind::launched)
        Log::restore().info({ "requested a new window for windowless ", Logger::publicValue(application.name) });
    co_return LaunchOutcome { bundleIdentifier, reopened };
}

async::Task<void> waitForWindowPresence(
    std::int32_t pid, std::chrono::milliseconds timeout, std::chrono::milliseconds settle)
{
    const Timestamp deadline = Deadline::after(timeout);

    std::size_t count = windowCount(pid);
    while (count == 0) {
        if (Deadline::passed(deadline) || async::isCancelled())
            co_return;
        co_await pause(std::chrono::milliseconds(150));
        count = windowCount(pid);
    }
    if (settle <= std::chrono::milliseconds::zero())
        co_return;

    // The number of windows and when it was first read.
    struct WindowSettleState {
        std::size_t count = 0;
        Timestamp changedAt;
    } state { count, Timestamp::now() };
    for (;;) {
        co_await pause(std::chrono::milliseconds(250));
        const std::size_t now = windowCount(pid);
        const Timestamp readAt = Timestamp::now();
        if (now == state.count) {
            if (readAt - state.changedAt >= settle)
                co_return;
        } else {
            state = { now, readAt };
        }
        if (!(readAt < deadline) || async::isCancelled())
            co_return;
    }
}

} // namespace kavelo::Restore
