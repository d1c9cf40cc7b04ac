// Moving windows between desktops.
#include "engine/windows/DesktopSpaces.h"

#include "async/Async.h"
#include "engine/bridge/PrivateSpaceBridge.h"
#include "engine/windows/Deadline.h"

#include <algorithm>
#include <chrono>

namespace kavelo::DesktopSpaces {

namespace fn = platform::fn;
using platform::CFValue;

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(100);

// Reads the window's spaces afresh on each call; an unreadable answer is an empty list and so
// false.
bool isMember(std::uint32_t windowID, std::uint64_t space)
{
    const auto windowSpaces = spaces(windowID);
    return std::find(windowSpaces.begin(), windowSpaces.end(), space) != windowSpaces.end();
}

// The compat-tag method is there from macOS 14.5 on.
bool hasWorkspaceAssignment()
{
    const auto version = platform::current().processInfo().operatingSystemVersion();
    // Example: 14.4 gives false, 14.5 and 15.0 give true.
    return version.majorVersion > 14 || (version.majorVersion == 14 && version.minorVersion >= 5);
}

} // namespace

async::Task<bool> waitForMembership(std::uint32_t windowID, std::uint64_t target, std::chrono::milliseconds timeout)
{
    // The deadline is fixed before the first check, so that check's time counts against timeout.
    const auto deadline = Deadline::after(timeout);
    if (isMember(windowID, target))
        co_return true;
    for (;;) {
        try {
            // A cancelled sleep is caught so the wait ends with false rather than CancelledError.
            co_await async::sleep(pollInterval);
        } catch (const async::CancelledError&) {
            // The loop ends at the test below.
        }
        // Membership is not read once the deadline has passed, so a window arriving after it gives
        // false.
        if (Deadline::passed(deadline) || async::isCancelled())
            co_return false;
        if (isMember(windowID, target))
            co_return true;
    }
}

async::Task<bool> move(std::uint32_t windowID, std::uint64_t to, std::chrono::milliseconds timeout)
{
    if (async::isCancelled())
        co_return false;
    // A window already there needs no connection and no move.
    if (isMember(windowID, to))
        co_return true;
    const auto mainConnection = skyLightFunction<fn::SLSMainConnectionID>();
    if (!mainConnection)
        co_return false;
    const auto connection = mainConnection();

    // When the bridge move fails or the window does not arrive in time, another method runs with
    // its own full timeout, so the whole call can wait about twice timeout.
    if (KaveloBridgeMoveWindow(windowID, to)) {
        auto wait = waitForMembership(windowID, to, timeout);
        if (co_await std::move(wait))
            co_return true;
    }
    if (async::isCancelled())
        co_return false;

    const auto setCompatID = skyLightFunction<fn::SLSSpaceSetCompatID>();
    const auto setWorkspace = skyLightFunction<fn::SLSSetWindowListWorkspace>();
    if (hasWorkspaceAssignment() && setCompatID && setWorkspace) {
        const std::int32_t tagged = setCompatID(connection, to, moveTag);
        const platform::CGWindowID windows[] = { windowID };
        const std::int32_t assigned = setWorkspace(connection, windows, 1, moveTag);
        // Cleared whatever the two calls returned; a nonzero status from either then gives false
        // without waiting.
        setCompatID(connection, to, 0);
        if (tagged != 0 || assigned != 0)
            co_return false;
        auto wait = waitForMembership(windowID, to, timeout);
        co_return co_await std::move(wait);
    }

    const auto moveToManagedSpace = skyLightFunction<fn::SLSMoveWindowsToManagedSpace>();
    if (!moveToManagedSpace)
        co_return false;
    // Its result is not read; only the membership wait decides.
    moveToManagedSpace(connection, CFValue::array({ CFValue(windowID) }), to);
    auto wait = waitForMembership(windowID, to, timeout);
    co_return co_await std::move(wait);
}

} // namespace kavelo::DesktopSpaces
