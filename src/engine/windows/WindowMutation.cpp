// Moving, resizing, minimizing and unminimizing other applications' windows.
#include "engine/windows/Accessibility.h"

#include "async/Async.h"
#include "engine/windows/Deadline.h"
#include "platform/Platform.h"

#include <chrono>
#include <cmath>

namespace kavelo::Accessibility {

using platform::AXError;
using platform::AXValue;

namespace {

constexpr auto waitTime = std::chrono::seconds(3);
constexpr auto pauseTime = std::chrono::milliseconds(100);
constexpr int unminimizedReadings = 3;

bool near(double a, double b)
{
    return std::fabs(a - b) <= frameTolerance;
}

bool nearOrigin(const Rect& observed, const Rect& requested)
{
    return near(observed.origin.x, requested.origin.x) && near(observed.origin.y, requested.origin.y);
}

bool nearSize(const Rect& observed, const Rect& requested)
{
    return near(observed.size.width, requested.size.width) && near(observed.size.height, requested.size.height);
}

// "AXMinimized" as a Boolean, or none when it cannot be read as one.
std::optional<bool> readMinimized(const LiveWindow& window)
{
    const auto read = platform::current().accessibility().copyAttributeValue(window.element, "AXMinimized");
    if (const auto* flag = read.as<bool>())
        return *flag;
    return std::nullopt;
}

} // namespace

bool setMinimized(const LiveWindow& window, bool minimized)
{
    if (readMinimized(window) == minimized)
        return true;
    return platform::current().accessibility().setAttributeValue(window.element, "AXMinimized", AXValue(minimized))
        == AXError::Success;
}

bool raise(const LiveWindow& window)
{
    return platform::current().accessibility().performAction(window.element, "AXRaise") == AXError::Success;
}

WindowMutationResult set(const LiveWindow& window, const Rect& frame, bool minimized)
{
    auto& ax = platform::current().accessibility();
    const bool unminimized = setMinimized(window, false);
    // A frame that is not made of finite numbers cannot be written.
    if (!frame.origin.isFinite() || !frame.size.isFinite())
        return {};
    const AXValue position(frame.origin);
    const AXValue size(frame.size);
    const bool firstPosition = ax.setAttributeValue(window.element, "AXPosition", position) == AXError::Success;
    const bool sized = ax.setAttributeValue(window.element, "AXSize", size) == AXError::Success;
    const bool secondPosition = ax.setAttributeValue(window.element, "AXPosition", position) == AXError::Success;
    const bool minimizedAsAsked = setMinimized(window, minimized);
    return { firstPosition || secondPosition, sized, unminimized && minimizedAsAsked };
}

async::Task<WindowMutationResult> setAndWait(LiveWindow window, Rect frame, bool minimized)
{
    async::checkCancellation();
    const auto written = set(window, frame, minimized);
    if (!written.positionSet || !written.minimizedSet)
        co_return written;
    const auto deadline = Deadline::after(waitTime);
    std::optional<LiveWindowInfo> last;
    for (;;) {
        async::checkCancellation();
        if (auto live = readWindow(window.element, window.pid, window.info.index))
            last = std::move(live->info);
        else
            last.reset();
        if (last && last->isMinimized == minimized && nearOrigin(last->frame, frame))
            co_return WindowMutationResult { true, nearSize(last->frame, frame), true };
        // The deadline is looked at after a reading, never in place of one: on a loaded machine
        // the pause may end well past it, and the window may have settled meanwhile.
        if (Deadline::passed(deadline)) {
            if (!last)
                co_return WindowMutationResult {};
            co_return WindowMutationResult { nearOrigin(last->frame, frame), nearSize(last->frame, frame),
                last->isMinimized == minimized };
        }
        co_await async::sleep(pauseTime);
    }
}

async::Task<bool> unminimizeAndWait(LiveWindow window)
{
    async::checkCancellation();
    if (readMinimized(window) == false)
        co_return true;
    if (!setMinimized(window, false))
        co_return false;
    const auto deadline = Deadline::after(waitTime);
    async::checkCancellation();
    int count = readMinimized(window) == false ? 1 : 0;
    for (;;) {
        co_await async::sleep(pauseTime);
        async::checkCancellation();
        // A reading after the pause counts even when the pause ended past the deadline (a loaded
        // machine): the deadline ends the wait only for a window still minimized.
        if (readMinimized(window) == false) {
            if (count >= unminimizedReadings - 1)
                co_return true;
            ++count;
        } else {
            count = 0;
            if (Deadline::passed(deadline))
                co_return false;
        }
    }
}

} // namespace kavelo::Accessibility
