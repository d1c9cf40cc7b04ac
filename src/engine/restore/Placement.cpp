#include "engine/restore/Placement.h"

#include "async/Async.h"
#include "engine/Log.h"
#include "engine/adapters/SafariPrivacy.h"
#include "engine/restore/DesktopReferences.h"
#include "engine/restore/WindowMatcher.h"
#include "engine/windows/Accessibility.h"
#include "engine/windows/DesktopSpaces.h"
#include "engine/windows/DisplayMapper.h"
#include "engine/windows/Displays.h"

#include <set>

namespace kavelo::Restore {

namespace {

using Status = RestoreReport::Status;
using platform::Logger;

constexpr double desktopMoveTimeout = 2.0;
constexpr const char* untitledFullscreen = "Full screen";
constexpr std::string_view safariBundleIdentifier = "com.apple.Safari";

enum class DesktopOutcome { notRequested, assigned, notAssigned };

LiveWindow reread(const LiveWindow& window)
{
    return Accessibility::readWindow(window.element, window.pid, window.info.index).value_or(window);
}

Status fullscreenStatus(const WindowSnapshot& saved, const DisplaySnapshot& target)
{
    return saved.displayID && *saved.displayID == target.id ? Status::restored() : Status::adjusted();
}

} // namespace

async::Task<RestoreReport::Status> restoreFullscreen(WindowSnapshot saved, LiveWindow live,
    std::vector<DisplaySnapshot> savedDisplays, std::vector<DisplaySnapshot> currentDisplays)
{
    const auto target = DisplayMapper::targetDisplay(saved.displayID, savedDisplays, currentDisplays);
    if (!target)
        co_return Status::failed("no display");
    const auto placement = DisplayMapper::place(saved, savedDisplays, currentDisplays);
    if (!placement)
        co_return Status::failed("no display");

    const auto holder = Displays::display(live.info.frame, currentDisplays);
    const bool onTarget = holder && holder->id == target->id;
    LiveWindow window = live;
    if (live.info.isFullscreen) {
        if (onTarget) {
            const bool confirmed = co_await Accessibility::transitionFullscreen(window, true);
            if (!confirmed)
                co_return Status::failed("full-screen state could not be verified");
            co_return fullscreenStatus(saved, *target);
        }
        const bool left = co_await Accessibility::transitionFullscreen(window, false);
        if (!left)
            co_return Status::failed("couldn't leave full screen to change display");
        const auto after = Accessibility::readWindow(window.element, window.pid, window.info.index);
        if (!after)
            co_return Status::failed("couldn't leave full screen to change display");
        window = *after;
    }

    if (!(co_await Accessibility::unminimizeAndWait(window)))
        co_return Status::failed("couldn't unminimize the window before entering full screen");
    const auto framed = co_await Accessibility::setAndWait(window, placement->frame, false);
    if (!framed.succeeded())
        co_return Status::failed("couldn't place the window on its target display before entering full screen");

    async::checkCancellation();
    if (!(co_await Accessibility::transitionFullscreen(window, true)))
        co_return Status::failed("full-screen transition did not complete");
    const auto entered = Accessibility::readWindow(window.element, window.pid, window.info.index);
    const auto shownOn = entered ? Displays::display(entered->info.frame, currentDisplays) : std::nullopt;
    if (!shownOn || shownOn->id != target->id)
        co_return Status::failed("entered full screen, but the target display could not be verified");
    co_return fullscreenStatus(saved, *target);
}

// A coroutine whose steps share its locals across their waits; the restore run's single state
// record is where its parts can go. NOLINTNEXTLINE(readability-function-cognitive-complexity)
async::Task<void> placeWindows(ApplicationSnapshot application, std::vector<LiveWindow> live,
    std::vector<DisplaySnapshot> savedDisplays, DesktopPreparation preparation,
    std::vector<DisplaySnapshot> currentDisplays, ItemCallback add)
{
    const auto report = [&](std::optional<std::string> title, Status status) {
        add(RestoreReport::Item(application.name, application.bundleIdentifier, std::move(title), std::move(status)));
    };

    // Safari's private windows are never touched: only the windows verified as normal browsing stay.
    if (application.bundleIdentifier == safariBundleIdentifier && !live.empty()) {
        const auto normal = SafariPrivacy::normalWindowIDs(live.front().pid);
        std::erase_if(
            live, [&](const LiveWindow& window) { return !window.windowID || !normal.contains(*window.windowID); });
    }

    std::vector<LiveWindowInfo> infos;
    infos.reserve(live.size());
    for (const auto& window : live)
        infos.push_back(window.info);
    const auto matches = WindowMatcher::match(application.windows, infos);

    std::set<std::size_t> claimed;
    for (const auto& match : matches) {
        claimed.insert(match.savedIndex);
        async::checkCancellation();
        const WindowSnapshot& saved = application.windows[match.savedIndex];
        LiveWindow current = reread(live[match.liveIndex]);

        if (saved.isFullscreen && (saved.fullscreenConfirmed == true || saved.title)) {
            const Status status = co_await restoreFullscreen(saved, current, savedDisplays, currentDisplays);
            report(saved.title.value_or(untitledFullscreen), status);
            continue;
        }

        const auto placement = DisplayMapper::place(saved, savedDisplays, currentDisplays);
        if (!placement) {
            report(saved.title, Status::failed("no display"));
            continue;
        }

        if (current.info.isFullscreen) {
            if (!(co_await Accessibility::transitionFullscreen(current, false))) {
                report(saved.title, Status::failed("couldn't leave full screen"));
                continue;
            }
            const auto after = Accessibility::readWindow(current.element, current.pid, current.info.index);
            if (!after) {
                report(saved.title, Status::failed("window disappeared after leaving full screen"));
                continue;
            }
            current = *after;
        }

        if (!(co_await Accessibility::unminimizeAndWait(current))) {
            report(saved.title, Status::failed("couldn't unminimize the window before moving it"));
            continue;
        }

        DesktopOutcome desktop = DesktopOutcome::notRequested;
        if (saved.desktop) {
            const auto target = preparation.targets.find(saved.desktop->id());
            if (target == preparation.targets.end() || !current.windowID)
                desktop = DesktopOutcome::notAssigned;
            else
                desktop = co_await DesktopSpaces::move(*current.windowID, target->second, desktopMoveTimeout)
                    ? DesktopOutcome::assigned
                    : DesktopOutcome::notAssigned;
        }

        async::checkCancellation();
        const auto result = co_await Accessibility::setAndWait(current, placement->frame, saved.isMinimized);
        Log::restore().debug({ Logger::publicValue(application.name), ": ",
            Logger::publicValue(result.succeeded() ? "moved" : "refused"), " ",
            Logger::privateValue(saved.title.value_or("")) });

        if (!result.succeeded())
            report(saved.title, Status::failed("window refused position or minimized state"));
        else if (desktop == DesktopOutcome::notAssigned)
            report(saved.title,
                Status::failed(
                    "position restored, but Desktop " + desktopNumber(saved.desktop->index) + " assignment failed"));
        else if (result.exact() && !placement->adjusted)
            report(saved.title, Status::restored());
        else
            report(saved.title, Status::adjusted());
    }

    for (std::size_t index = 0; index < application.windows.size(); ++index) {
        if (claimed.contains(index))
            continue;
        const WindowSnapshot& saved = application.windows[index];
        std::optional<std::string> title = saved.title;
        if (!title && saved.isFullscreen)
            title = untitledFullscreen;
        report(std::move(title),
            Status::skipped(live.empty() ? "no accessible windows appeared; windows in other Spaces may be unavailable"
                                         : "no matching accessible window"));
    }
}

} // namespace kavelo::Restore
