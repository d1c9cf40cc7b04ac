// Creating desktops the way a person does: through Mission Control's Add Desktop button.
#include "engine/windows/DesktopSpaces.h"

#include "async/Async.h"
#include "engine/windows/Deadline.h"
#include "engine/windows/Displays.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>

namespace kavelo::DesktopSpaces {

namespace fn = platform::fn;
using platform::AXError;
using platform::AXUIElement;

namespace {

// Caps each breadth-first search in descendant at 2500 examined elements, so a large accessibility
// tree cannot hold a search, or a poll round built on it, for long.
constexpr int searchBudget = 2500;
// How many times createDesktops opens Mission Control before it gives up on reaching its goal.
constexpr int attempts = 3;
constexpr auto elementWait = std::chrono::seconds(3);
constexpr auto desktopWait = std::chrono::seconds(3);
constexpr auto switchWait = std::chrono::seconds(2);
// How long an opening may take: the wait for the Add Desktop button allows it as much.
constexpr auto openingWait = elementWait;
// Interval between readings in every wait loop; a 3 s wait is about 30 readings.
constexpr auto pollPause = std::chrono::milliseconds(100);
constexpr auto settlePause = std::chrono::milliseconds(200);
// The notification flips Mission Control's state rather than setting it, so it is only sent once
// the current state is known to differ.
constexpr const char* toggleNotification = "com.apple.expose.awake";

// The last reason set ends the failure message "Could not create Desktop N: reason".
constexpr const char* limitReason = "The saved layout exceeds the per-display desktop limit";
constexpr const char* noButtonReason = "Mission Control did not expose its Add Desktop button";
constexpr const char* notOpenedReason = "macOS could not open Mission Control";
constexpr const char* noDesktopReason
    = "Mission Control accepted Add Desktop but no desktop appeared; its desktop limit may have been reached";
constexpr const char* disconnectedFailure = "The target display disconnected before its desktops could be created";

// A pause whose failure (a cancelled task) is ignored: the loops around it end by their own tests.
async::Task<void> pause(std::chrono::nanoseconds duration)
{
    try {
        co_await async::sleep(duration);
    } catch (const async::CancelledError&) {
    }
}

// The display's desktops in the layout as the window server lists it now.
std::int64_t desktopsNow(const std::string& displayID)
{
    // Re-read on every call, so each check sees the window server's present desktops.
    return desktopCount(current(), displayID);
}

std::optional<std::uint32_t> displayNumber(const platform::AXCopyResult& read)
{
    if (const auto* integer = read.as<std::int64_t>()) {
        if (*integer >= 0 && *integer <= std::numeric_limits<std::uint32_t>::max())
            return std::uint32_t(*integer);
    }
    if (const auto* real = read.as<double>()) {
        if (*real >= 0 && *real <= std::numeric_limits<std::uint32_t>::max() && *real == double(std::uint32_t(*real)))
            return std::uint32_t(*real);
    }
    return std::nullopt;
}

bool isDockLocation(const std::optional<Url>& location)
{
    // Only a local file URL counts: no host, or "localhost".
    if (!location || !location->isFileUrl() || !(location->host().empty() || location->host() == "localhost"))
        return false;
    const auto path = location->path();
    // The bundle path is accepted with or without a trailing slash.
    return path == dockPath || path == std::string(dockPath) + "/";
}

bool sendToggle()
{
    // False when the function cannot be loaded or returns anything but 0.
    const auto notify = hiServicesFunction<fn::CoreDockSendNotification>();
    return notify && notify(toggleNotification, 0) == 0;
}

} // namespace

std::optional<std::uint32_t> nativeDisplayID(const std::string& displayID)
{
    // A screen with the right identifier but no readable number is skipped and the search goes on.
    for (const auto& screen : platform::current().screens().screens()) {
        if (Displays::identifier(screen) != displayID)
            continue;
        if (const auto number = Displays::screenNumber(screen))
            return number;
    }
    return std::nullopt;
}

std::optional<AXUIElement> dockElement()
{
    auto& platform = platform::current();
    for (const auto& application : platform.applications().runningApplications(dockBundleIdentifier)) {
        if (!application.isTerminated && isDockLocation(application.bundleURL))
            return platform.accessibility().createApplication(application.processIdentifier);
    }
    return std::nullopt;
}

// Each examined element costs one identifier read and one children read. A node whose identifier
// matches but whose display number does not still has its children queued.
std::optional<AXUIElement> descendant(
    AXUIElement of, std::string_view identifier, std::optional<std::uint32_t> displayID)
{
    auto& ax = platform::current().accessibility();
    std::deque<AXUIElement> queue { of };
    for (int examined = 0; !queue.empty() && examined < searchBudget; ++examined) {
        const AXUIElement element = queue.front();
        queue.pop_front();
        const auto identifierRead = ax.copyAttributeValue(element, "AXIdentifier");
        if (const auto* text = identifierRead.as<std::string>(); text && *text == identifier) {
            if (!displayID)
                return element;
            if (displayNumber(ax.copyAttributeValue(element, "AXDisplayID")) == displayID)
                return element;
        }
        const auto childrenRead = ax.copyAttributeValue(element, "AXChildren");
        if (const auto* children = childrenRead.as<std::vector<AXUIElement>>())
            queue.insert(queue.end(), children->begin(), children->end());
    }
    return std::nullopt;
}

bool isMissionControlOpen()
{
    const auto dock = dockElement();
    return dock && descendant(*dock, "mc", std::nullopt);
}

bool missionControl(bool open)
{
    // The second reading runs only when the first read closed, since a missed search reads as
    // closed. For example, closed then open counts as open, so no toggle goes out.
    const bool isOpen = isMissionControlOpen() || isMissionControlOpen();
    if (isOpen == open)
        return true;
    return sendToggle();
}

async::Task<MissionControlSwitch> switchMissionControl(bool open, std::optional<bool> pending)
{
    // An earlier request is given openingWait to show an opening, or switchWait to show a closing,
    // before the state is judged.
    if (pending) {
        const auto deadline = Deadline::after(*pending ? openingWait : switchWait);
        while (isMissionControlOpen() != *pending && !Deadline::passed(deadline) && !async::isCancelled()) {
            auto paused = pause(pollPause);
            co_await std::move(paused);
        }
    }
    if (!missionControl(open))
        co_return MissionControlSwitch::NotSent;
    // Without the Dock element no reading is possible, so the sent toggle stays unconfirmed.
    if (!dockElement())
        co_return MissionControlSwitch::Unconfirmed; // there is nothing to look at
    // At most two toggles in all: the one missionControl sent and one more after a wait that saw
    // no change.
    for (int toggles = 1;; ++toggles) {
        // A second toggle sent while a slow opening is still under way would close it again: it
        // goes out only once the whole time an opening may take has passed.
        const auto deadline = Deadline::after(open ? openingWait : switchWait);
        // Consecutive closed readings; an open reading resets the count. Open is accepted on one
        // reading, because finding "mc" cannot be a miss.
        int closedReadings = 0;
        for (;;) {
            const bool isOpen = isMissionControlOpen();
            if (open && isOpen)
                co_return MissionControlSwitch::Confirmed;
            closedReadings = isOpen ? 0 : closedReadings + 1;
            if (!open && closedReadings >= 2)
                co_return MissionControlSwitch::Confirmed;
            // The deadline is checked after a reading, so the last state is always looked at.
            if (Deadline::passed(deadline) || async::isCancelled())
                break;
            auto paused = pause(pollPause);
            co_await std::move(paused);
        }
        // The toggle did not take (or a missed search sent it the wrong way): once more.
        if (toggles >= 2 || async::isCancelled() || !sendToggle())
            co_return MissionControlSwitch::Unconfirmed;
    }
}

async::Task<std::optional<AXUIElement>> waitForMissionControlElement(std::string identifier, std::uint32_t displayID)
{
    if (async::isCancelled())
        co_return std::nullopt;
    // Each round searches again from the Dock down: "mc", then the "mc.display" section with this
    // display number, then `identifier` inside it.
    const auto deadline = Deadline::after(elementWait);
    for (;;) {
        if (const auto dock = dockElement()) {
            if (const auto missionControl = descendant(*dock, "mc", std::nullopt)) {
                if (const auto section = descendant(*missionControl, "mc.display", displayID)) {
                    if (auto element = descendant(*section, identifier, std::nullopt))
                        co_return element;
                }
            }
        }
        auto paused = pause(pollPause);
        co_await std::move(paused);
        // Checked after the pause, so the first round always searches even when cancellation comes
        // mid-wait.
        if (Deadline::passed(deadline) || async::isCancelled())
            co_return std::nullopt;
    }
}

// A coroutine whose steps (open, find the button, press, wait, close) share its locals across
// their waits. NOLINTNEXTLINE(readability-function-cognitive-complexity)
async::Task<DesktopCreation> createDesktops(std::int64_t total, std::string on)
{
    // Nothing asked for: no desktops and no failure.
    if (total <= 0)
        co_return DesktopCreation {};
    const auto number = nativeDisplayID(on);
    // The display is no longer among the screens, so nothing can be pressed.
    if (!number)
        co_return DesktopCreation { 0, std::string(disconnectedFailure) };
    const std::int64_t initial = desktopsNow(on);
    // Already enough desktops: nothing to create.
    if (initial >= total)
        co_return DesktopCreation {};
    // For example, total 20 gives goal 16, with limitReason as the reason, so reaching 16 still
    // reports a failure at Desktop 17 unless a later failure replaced the reason.
    const std::int64_t goal = std::min(total, desktopLimit);
    std::string reason = total > desktopLimit ? limitReason : noButtonReason;

    for (int attempt = 1; attempt <= attempts && !async::isCancelled(); ++attempt) {
        if (desktopsNow(on) >= goal)
            break;
        auto opening = switchMissionControl(true);
        const auto opened = co_await std::move(opening);
        // Only NotSent skips the attempt. When the state is unconfirmed, the button search that
        // follows serves as the check.
        if (opened == MissionControlSwitch::NotSent) {
            reason = notOpenedReason;
            continue;
        }

        while (!async::isCancelled()) {
            // The count before the press is kept, so the press is confirmed only by a rise above
            // it.
            const std::int64_t before = desktopsNow(on);
            if (before >= goal)
                break;
            auto waiting = waitForMissionControlElement("mc.spaces.add", *number);
            const auto button = co_await std::move(waiting);
            // The button did not appear: the current reason stays, either noButtonReason or one an
            // earlier attempt set.
            if (!button || async::isCancelled())
                break;
            const auto pressed = platform::current().accessibility().performAction(*button, "AXPress");
            if (pressed != AXError::Success) {
                reason
                    = "Mission Control refused Add Desktop (Accessibility error " + std::to_string(code(pressed)) + ")";
                break;
            }
            const auto deadline = Deadline::after(desktopWait);
            // Polls until the count rises past `before` or 3 s pass.
            while (desktopsNow(on) <= before && !Deadline::passed(deadline) && !async::isCancelled()) {
                auto paused = pause(pollPause);
                co_await std::move(paused);
            }
            if (desktopsNow(on) <= before) {
                reason = noDesktopReason;
                break;
            }
        }

        // Close. A cancelled task cannot wait, so a closing it cannot see through is finished by a
        // task of its own, after the request still under way (to open, or to close) has shown.
        if (async::isCancelled()) {
            // A confirmed opening needs no wait. Otherwise an opening may still be under way, and
            // the closing task first waits for it.
            const auto pending = opened == MissionControlSwitch::Confirmed ? std::nullopt : std::optional(true);
            async::spawn(switchMissionControl(false, pending));
            break;
        }
        auto closing = switchMissionControl(false);
        const auto closed = co_await std::move(closing);
        if (async::isCancelled()) {
            // The closing that was sent may still show: the spawned task waits for it before
            // toggling again.
            if (closed != MissionControlSwitch::Confirmed)
                async::spawn(switchMissionControl(false, false));
            break;
        }
        // Lets the closing settle before the next attempt reopens Mission Control.
        auto paused = pause(settlePause);
        co_await std::move(paused);
    }

    // Measured from counts, not presses, and clamped at 0 if desktops vanished meanwhile. For
    // example, initial 3 and 5 now gives 2.
    const std::int64_t created = std::max<std::int64_t>(0, desktopsNow(on) - initial);
    // Cancellation reports what was made, without a failure.
    if (initial + created >= total || async::isCancelled())
        co_return DesktopCreation { created, std::nullopt };
    // Names the first missing desktop: with initial 3, created 2 and total 8, that is "Desktop 6".
    co_return DesktopCreation { created,
        "Could not create Desktop " + std::to_string(initial + created + 1) + ": " + reason };
}

} // namespace kavelo::DesktopSpaces
