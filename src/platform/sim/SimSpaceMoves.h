#pragma once

#include "platform/PrivateFunctions.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

namespace kavelo::sim {

class SimDesktop;

// The three ways the window server moves a window to another desktop, as the simulated desktop
// serves them: the private move operation (the object-runtime class named below, with
// "initWithWindows:spaceID:" and "performWithWMBridgeDelegate"), a window-list workspace
// assignment onto the space that carries a compat id (SLSSpaceSetCompatID and
// SLSSetWindowListWorkspace), and the managed-space move (SLSMoveWindowsToManagedSpace).
//
// Each method can be absent (SimDesktop::removeSymbol for a function; for the class,
// objects().removeClass(bridgeClassName), or drop a selector from objects().classDefinition(...)),
// fail (a non-zero result, or `arrives` false: the call is accepted and nothing moves) or succeed
// late (`delay`). By default every method is present and moves the window at once.
class SimSpaceMoves {
public:
    static constexpr std::string_view bridgeClassName = "SLSBridgedMoveWindowsToManagedSpaceOperation";

    struct Method {
        std::int32_t result = 0; // what its window-server call answers (the bridge's is not read)
        bool arrives = true; // false: nothing moves
        std::chrono::nanoseconds delay { 0 }; // the window shows on the target this much later
    };

    struct Options {
        Method bridge;
        bool bridgeInitFails = false; // "initWithWindows:spaceID:" answers nil
        Method workspace; // SLSSetWindowListWorkspace
        std::int32_t compatIDResult = 0; // SLSSpaceSetCompatID's answer; non-zero: the id is not set
        Method managed; // SLSMoveWindowsToManagedSpace
    };

    explicit SimSpaceMoves(SimDesktop& desktop);

    Options& options() { return m_options; }

    // The compat id a space carries now (0: none).
    std::int32_t compatID(platform::CGSSpaceID space) const;
    // Every compat id that was set, in order: (space, id).
    const std::vector<std::pair<platform::CGSSpaceID, std::int32_t>>& compatIDWrites() const { return m_compatWrites; }

private:
    void registerFunctions();
    void registerBridgeClass();
    void move(std::vector<platform::CGWindowID> windows, platform::CGSSpaceID target, const Method& method);

    SimDesktop& d;
    Options m_options;
    std::map<platform::CGSSpaceID, std::int32_t> m_compatIDs;
    std::vector<std::pair<platform::CGSSpaceID, std::int32_t>> m_compatWrites;
};

} // namespace kavelo::sim
