/*
 * Puts one application's saved windows back on the live ones. placeWindows first drops Safari
 * windows that are not verified as normal browsing, then pairs saved and live windows through
 * WindowMatcher, handling each pair in match order. A pair goes to restoreFullscreen or
 * placeWindow, and each result becomes one item through the callback. Every pair reads the same
 * DisplayMap, and only placeWindow reads the DesktopPreparation targets. The windows that end up
 * shown are raised, and the saved windows left unpaired are reported as skipped.
 */
#include "engine/restore/Placement.h"

#include "async/Async.h"
#include "engine/Log.h"
#include "engine/adapters/SafariPrivacy.h"
#include "engine/restore/DesktopReferences.h"
#include "engine/restore/WindowMatcher.h"
#include "engine/windows/Accessibility.h"
#include "engine/windows/DesktopSpaces.h"

#include <chrono>
#include <map>
#include <set>

namespace kavelo::Restore {

namespace {

using Status = RestoreReport::Status;
using platform::Logger;

// The wait given to DesktopSpaces::move for one window; any false answer from it counts as
// notAssigned.
constexpr std::chrono::milliseconds desktopMoveTimeout = std::chrono::seconds(2);
// The title reported for a full-screen saved window that has no title of its own.
constexpr const char* untitledFullscreen = "Full screen";

// notRequested when the saved window names no desktop; notAssigned makes a window whose frame was
// set still report failed.
enum class DesktopOutcome { notRequested, assigned, notAssigned };

// Falls back to the record it was given when the window can't be read again, so the pair is still
// handled instead of dropped.
LiveWindow reread(const LiveWindow& window)
{
    return Accessibility::readWindow(window.element, window.pid, window.info.index).value_or(window);
}

Status fullscreenStatus(const WindowSnapshot& saved, const DisplaySnapshot& target)
{
    return saved.displayID && *saved.displayID == target.id ? Status::restored() : Status::adjusted();
}

} // namespace

async::Task<RestoreReport::Status> restoreFullscreen(WindowSnapshot saved, LiveWindow live, DisplayMap displays)
{
    const auto target = displays.target(saved.displayID);
    if (!target)
        co_return Status::failed("no display");
    const auto placement = displays.place(saved);
    if (!placement)
        co_return Status::failed("no display");

    // Whether the display now holding the window's frame is the target decides between confirming
    // full screen in place and moving it first.
    const auto holder = displays.currentHolding(live.info.frame);
    const bool onTarget = holder && holder->id == target->id;
    LiveWindow window = live;
    if (live.info.isFullscreen) {
        if (onTarget) {
            // Already full screen on the right display: only the transition's confirmation is
            // checked, and no frame is set.
            const bool confirmed = co_await Accessibility::transitionFullscreen(window, true);
            if (!confirmed)
                co_return Status::failed("full-screen state could not be verified");
            co_return fullscreenStatus(saved, *target);
        }
        // Full screen is left before the display can change; the window is then read again because
        // its frame and state differ afterwards, and failing to read it counts as the same
        // failure.
        const bool left = co_await Accessibility::transitionFullscreen(window, false);
        if (!left)
            co_return Status::failed("couldn't leave full screen to change display");
        const auto after = Accessibility::readWindow(window.element, window.pid, window.info.index);
        if (!after)
            co_return Status::failed("couldn't leave full screen to change display");
        window = *after;
    }

    // The window is unminimized and framed on the target display, not minimized, so that the
    // full-screen transition starts from that display.
    if (!(co_await Accessibility::unminimizeAndWait(window)))
        co_return Status::failed("couldn't unminimize the window before entering full screen");
    const auto framed = co_await Accessibility::setAndWait(window, placement->frame, false);
    if (!framed.succeeded())
        co_return Status::failed("couldn't place the window on its target display before entering full screen");

    // The last cancellation point: once requested, the full-screen transition is awaited to its
    // end.
    async::checkCancellation();
    if (!(co_await Accessibility::transitionFullscreen(window, true)))
        co_return Status::failed("full-screen transition did not complete");
    // Success is judged by where the window shows after entering; an unreadable window or one held
    // by another display fails.
    const auto entered = Accessibility::readWindow(window.element, window.pid, window.info.index);
    const auto shownOn = entered ? displays.currentHolding(entered->info.frame) : std::nullopt;
    if (!shownOn || shownOn->id != target->id)
        co_return Status::failed("entered full screen, but the target display could not be verified");
    co_return fullscreenStatus(saved, *target);
}

namespace {

// Puts one saved window that is not brought back in full screen on its display, desktop and frame
// through its live partner, minimized as saved. Awaited at once by its caller, which holds the
// records it refers to.
async::Task<Status> placeWindow(const std::string& applicationName, const WindowSnapshot& saved, LiveWindow current,
    const DisplayMap& displays, const DesktopPreparation& preparation)
{
    const auto placement = displays.place(saved);
    if (!placement)
        co_return Status::failed("no display");

    // A live window in full screen is taken out first and read again, since its frame and state
    // change.
    if (current.info.isFullscreen) {
        if (!(co_await Accessibility::transitionFullscreen(current, false)))
            co_return Status::failed("couldn't leave full screen");
        const auto after = Accessibility::readWindow(current.element, current.pid, current.info.index);
        if (!after)
            co_return Status::failed("window disappeared after leaving full screen");
        current = *after;
    }

    if (!(co_await Accessibility::unminimizeAndWait(current)))
        co_return Status::failed("couldn't unminimize the window before moving it");

    // A move is tried only with a live desktop for the saved one and a window ID; lacking either
    // gives notAssigned without a try.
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
    // The saved minimized flag goes with the frame, so a window saved minimized is placed and then
    // minimized.
    const auto result = co_await Accessibility::setAndWait(current, placement->frame, saved.isMinimized);
    Log::restore().debug(
        { Logger::publicValue(applicationName), ": ", Logger::publicValue(result.succeeded() ? "moved" : "refused"),
            " ", Logger::privateValue(saved.title.value_or("")) });

    if (!result.succeeded())
        co_return Status::failed("window refused position or minimized state");
    // saved.desktop is set here, since notAssigned is only chosen inside the branch that tests it.
    if (desktop == DesktopOutcome::notAssigned)
        co_return Status::failed(
            "position restored, but Desktop " + desktopNumber(saved.desktop->index) + " assignment failed");
    // Restored only when the frame landed exactly and the display mapping did not adjust it; any
    // other success is adjusted.
    if (result.exact() && !placement->adjusted)
        co_return Status::restored();
    co_return Status::adjusted();
}

} // namespace

async::Task<void> placeWindows(ApplicationSnapshot application, std::vector<LiveWindow> live, DisplayMap displays,
    DesktopPreparation preparation, ItemCallback add)
{
    const auto report = [&](std::optional<std::string> title, Status status) {
        add(RestoreReport::Item(application.name, application.bundleIdentifier, std::move(title), std::move(status)));
    };

    // Safari's private windows are never touched: only the windows verified as normal browsing stay.
    // The windows held are the ones checked, so that one on a desktop not shown (a relaunched
    // Safari's window may open there) is verified like the listed ones rather than dropped unchecked.
    if (application.bundleIdentifier == SafariPrivacy::bundleIdentifier && !live.empty()) {
        // Windows without a window ID can't be checked against the verified set and are dropped as
        // well.
        const auto normal = SafariPrivacy::normalWindowIDs(live);
        std::erase_if(
            live, [&](const LiveWindow& window) { return !window.windowID || !normal.contains(*window.windowID); });
    }

    std::vector<LiveWindowInfo> infos;
    infos.reserve(live.size());
    for (const auto& window : live)
        infos.push_back(window.info);
    // The matcher sees only the window infos; each match's indices point into application.windows
    // and live.
    const auto matches = WindowMatcher::match(application.windows, infos);

    // Saved indices that found a partner; the last loop reports all the others.
    std::set<std::size_t> claimed;
    // The windows put back on a desktop and shown there, front to back as saved.
    std::map<std::size_t, LiveWindow> shown;
    for (const auto& match : matches) {
        claimed.insert(match.savedIndex);
        async::checkCancellation();
        const WindowSnapshot& saved = application.windows[match.savedIndex];
        // Read again just before handling, since earlier placements and transitions can change
        // what the window reports.
        LiveWindow current = reread(live[match.liveIndex]);

        // The full-screen path is taken only when full screen was confirmed or the window has a
        // title; any other saved full-screen window is placed as a normal one.
        if (saved.isFullscreen && (saved.fullscreenConfirmed == true || saved.title)) {
            const Status status = co_await restoreFullscreen(saved, current, displays);
            report(saved.title.value_or(untitledFullscreen), status);
            continue;
        }
        const Status status = co_await placeWindow(application.name, saved, current, displays, preparation);
        // Only unminimized windows placed as restored or adjusted are raised; keying by saved
        // index lets the reverse walk below raise the last saved first.
        if (!saved.isMinimized && (status.kind() == Status::Kind::restored || status.kind() == Status::Kind::adjusted))
            shown.emplace(match.savedIndex, std::move(current));
        report(saved.title, status);
    }

    // Moving a window leaves it where it was in the stack, possibly behind windows that are not
    // part of the workspace: the application's restored windows come to the front, in their saved
    // order (the first saved window frontmost). Applications are placed one after another, so the
    // one placed last ends in front.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        Accessibility::raise(it->second);

    // The skip reason depends on whether any live window remained after Safari's filtering.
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
