// Putting other applications' windows into and out of full screen.
#include "engine/windows/Accessibility.h"

#include "async/Async.h"
#include "engine/windows/DesktopSpaces.h"
#include "engine/windows/Displays.h"
#include "engine/windows/FullscreenTransition.h"
#include "platform/Platform.h"
#include "platform/PrivateFunctions.h"

#include <algorithm>
#include <chrono>

namespace kavelo::Accessibility {

namespace fn = platform::fn;
using platform::AXError;
using platform::AXValue;

namespace {

// The whole time FullscreenTransition::apply gets to reach the target state; retryDelay is the
// wait between its requests.
constexpr auto transitionBudget = std::chrono::seconds(6);
constexpr auto retryDelay = std::chrono::seconds(1);
// The pause after a raise, before the transition starts reading and requesting.
constexpr auto raisePause = std::chrono::milliseconds(100);

// Whether the window server's side of the judgement can be had: its framework and the functions
// that tell a window's spaces, their types and the desktops.
bool windowServerReadable()
{
    // All four functions must resolve; when any is missing, fullscreenState judges by the
    // "AXFullScreen" attribute alone.
    return DesktopSpaces::skyLightFunction<fn::SLSMainConnectionID>()
        && DesktopSpaces::skyLightFunction<fn::SLSCopySpacesForWindows>()
        && DesktopSpaces::skyLightFunction<fn::SLSSpaceGetType>()
        && DesktopSpaces::skyLightFunction<fn::SLSCopyManagedDisplaySpaces>();
}

} // namespace

bool setFullscreen(const LiveWindow& window, bool fullscreen)
{
    return platform::current().accessibility().setAttributeValue(window.element, "AXFullScreen", AXValue(fullscreen))
        == AXError::Success;
}

std::optional<bool> fullscreenState(const LiveWindow& window)
{
    // The animation check needs a fresh frame; a window that no longer reads as a standard window
    // or dialog skips it and is judged by the attribute.
    if (const auto live = readWindow(window.element, window.pid, window.info.index)) {
        const auto display = Displays::display(live->info.frame, Displays::current());
        if (display && DesktopSpaces::isDisplayAnimating(display->id))
            return std::nullopt;
    }

    const auto read = platform::current().accessibility().copyAttributeValue(window.element, "AXFullScreen");
    const auto* flag = read.as<bool>();
    // An unreadable or non-boolean "AXFullScreen" gives none, whatever the window server says.
    if (!flag)
        return std::nullopt;
    const bool accessibility = *flag;

    const auto windowID = DesktopSpaces::windowID(window.element);
    // Without the window server's side the accessibility interface is all there is; judging by it
    // alone beats never reaching a judgement.
    if (!windowID || !windowServerReadable())
        return accessibility;

    // When the two sides disagree the answer is none, unless no desktops can be listed, in which
    // case the attribute decides as in the fallback above.
    if (DesktopSpaces::isFullscreen(*windowID) != accessibility) {
        if (DesktopSpaces::current().empty())
            return accessibility;
        return std::nullopt;
    }
    // Only a not-full-screen answer needs confirming by the window standing on a user desktop.
    if (accessibility)
        return true;

    const auto desktops = DesktopSpaces::current();
    if (desktops.empty())
        return accessibility;
    const auto spaces = DesktopSpaces::spaces(*windowID);
    // Example: spaces {5, 9} with desktops 3 and 9 give false; spaces {5} alone give none.
    const bool onDesktop = std::any_of(desktops.begin(), desktops.end(), [&](const NativeDesktop& desktop) {
        return std::find(spaces.begin(), spaces.end(), desktop.id) != spaces.end();
    });
    if (!onDesktop)
        return std::nullopt;
    return false;
}

async::Task<bool> transitionFullscreen(LiveWindow window, bool to)
{
    async::checkCancellation();
    auto& ax = platform::current().accessibility();
    const auto read = ax.copyAttributeValue(window.element, "AXFullScreen");
    // The raise also happens when the attribute cannot be read.
    if (const auto* flag = read.as<bool>(); !flag || *flag != to) {
        ax.performAction(window.element, "AXRaise");
        co_await async::sleep(raisePause);
    }
    // Both closures capture copies of the window, so each read and request inside apply acts on
    // the same element.
    FullscreenTransition::Read reader = [window] { return fullscreenState(window); };
    FullscreenTransition::Request requester = [window, to] { return setFullscreen(window, to); };
    auto transition = FullscreenTransition::apply(to, transitionBudget, retryDelay, reader, requester);
    co_return co_await std::move(transition);
}

} // namespace kavelo::Accessibility
