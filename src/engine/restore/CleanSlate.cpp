/*
 * Runs a clean slate as one coroutine. It collects the saved bundle identifiers and walks the
 * running applications from the platform, asking CleanSlatePolicy which ones to affect. Each
 * affected application is hidden or quit in turn, with one report item per application handed to
 * the callback. Quits are awaited by polling, so applications are handled strictly one after
 * another.
 */
#include "engine/restore/CleanSlate.h"

#include "async/Async.h"
#include "engine/restore/CleanSlatePolicy.h"
#include "engine/windows/Deadline.h"
#include "platform/Platform.h"

#include <chrono>
#include <set>
#include <string>

namespace kavelo::Restore {

namespace {

using Status = RestoreReport::Status;

constexpr std::chrono::milliseconds quitWait = std::chrono::seconds(3);

// An application the platform no longer finds counts as terminated, the same as one marked
// terminated.
bool hasTerminated(std::int32_t pid)
{
    const auto application = platform::current().applications().runningApplication(pid);
    return !application || application->isTerminated;
}

} // namespace

async::Task<void> cleanSlate(Workspace workspace, CleanSlateMode mode, ItemCallback add)
{
    if (mode == CleanSlateMode::keep)
        co_return;

    std::set<std::string, std::less<>> saved;
    for (const auto& application : workspace.snapshot.applications)
        saved.insert(application.bundleIdentifier);

    auto& applications = platform::current().applications();
    const auto running = applications.runningApplications();
    for (const auto& application : running) {
        async::checkCancellation();
        // Without a bundle identifier an application cannot be matched against the saved set, so
        // it is skipped and not reported.
        if (!application.bundleIdentifier)
            continue;
        const std::string& bundleIdentifier = *application.bundleIdentifier;
        const bool regular = application.activationPolicy == platform::ActivationPolicy::Regular;
        // This program runs as its own bundle, whose identifier the rule knows built in; there is
        // no other running bundle to ask on this platform.
        if (!CleanSlatePolicy::shouldAffect(bundleIdentifier, regular, saved, std::nullopt))
            continue;
        async::checkCancellation();

        const std::int32_t pid = application.processIdentifier;
        std::optional<Status> status;
        if (mode == CleanSlateMode::hide) {
            status = applications.hide(pid) ? Status::note("Hidden") : Status::failed("App refused to hide");
        } else {
            const bool accepted = applications.terminate(pid);
            const Timestamp deadline = Deadline::after(quitWait);
            // A refused quit request skips the wait. Either way the state is read once more
            // afterwards, so an application ending just as the 3 s run out is still reported as
            // quit.
            while (accepted && !hasTerminated(pid) && !Deadline::passed(deadline))
                co_await async::sleep(std::chrono::milliseconds(100));
            status = hasTerminated(pid) ? Status::note("Quit")
                                        : Status::failed("App is still running; it may need you to save changes");
        }
        add(RestoreReport::Item(
            application.localizedName.value_or(bundleIdentifier), bundleIdentifier, std::nullopt, std::move(*status)));
    }
}

} // namespace kavelo::Restore
