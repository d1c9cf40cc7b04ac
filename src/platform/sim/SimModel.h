#pragma once

#include "base/Geometry.h"
#include "base/Timestamp.h"
#include "base/Url.h"
#include "base/Uuid.h"
#include "platform/AXError.h"
#include "platform/AXUIElement.h"
#include "platform/CFValue.h"
#include "platform/PrivateFunctions.h"
#include "platform/RunningApplications.h"
#include "platform/sim/SimWindowBehaviour.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavelo::sim {

using platform::CGWindowID;
using SpaceID = platform::CGSSpaceID;

// The records of the simulated desktop. Tests may change any field directly between calls; the
// SimDesktop methods keep the cross-references (spaces of displays, windows of applications)
// consistent when they add or remove things.

// Which keys a space dictionary carries its identifier under in the managed-display-spaces answer.
enum class SpaceIdKeys { Both, Id64Only, ManagedSpaceIDOnly, Neither };

struct SimSpace {
    SpaceID id = 0;
    std::int32_t type = 0; // 0 a user desktop, 4 a full-screen space
    std::optional<std::string> uuid; // as the window server reports it ("" is possible)
    std::uint32_t display = 0; // the display number that holds it
    SpaceIdKeys idKeys = SpaceIdKeys::Both;
};

struct SimDisplay {
    std::uint32_t number = 0; // the display number ("NSScreenNumber")
    std::optional<Uuid> uuid; // none: CGDisplayCreateUUIDFromDisplayID answers nothing
    Rect frame; // global points, origin at the top left of the primary display
    Rect visibleFrame; // likewise, without menu bar and Dock
    double scale = 2;
    // What the screen's device description holds under "NSScreenNumber": none gives the display
    // number; a null CFValue leaves the key out; any other value is reported as it is.
    std::optional<platform::CFValue> screenNumberOverride;
    std::vector<SpaceID> spaces; // user desktops and full-screen spaces, in Mission Control order
    SpaceID currentSpace = 0; // the space shown on this display
    bool animating = false; // a space change is animating
    std::uint64_t screenObject = 0; // identity of the screen object
};

struct SimApplication {
    std::int32_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> name;
    std::optional<Url> bundleURL;
    platform::ActivationPolicy activationPolicy = platform::ActivationPolicy::Regular;
    std::optional<Timestamp> launchDate;
    bool isTerminated = false; // quit but still reported by the running-application lookups
    bool responsive = true; // false: every accessibility call waits out its time-out and fails
    std::uint64_t nextElementID = 1; // the next accessibility element identifier of a window
};

// How one accessibility attribute of one window misbehaves.
struct AttributeFault {
    platform::AXError error = platform::AXError::Success; // not Success: the read fails with it
    bool wrongType = false; // the read succeeds with a value of another type
    bool noValue = false; // the read succeeds without a value
};

// An element of a window's accessibility tree below the window: a toolbar, a group, a field.
struct SimElement {
    std::string role; // "AXRole"
    std::optional<std::string> identifier; // "AXIdentifier"; none: the read fails
    std::optional<std::string> description; // "AXDescription"; none: the read fails
    std::vector<SimElement> children; // "AXChildren"
};

struct SimWindow {
    CGWindowID number = 0; // the window-server window number
    std::int32_t pid = 0;
    std::int32_t layer = 0; // 0 normal windows; menus, panels and status items sit higher
    Rect frame; // global points, top left
    std::uint64_t tags = 0x1; // the window server's tag mask
    std::uint64_t attributes = 0x2; // the window server's attribute mask
    std::vector<SpaceID> spaces; // the spaces it belongs to
    std::optional<std::string> title;
    std::optional<std::string> subrole = std::string("AXStandardWindow");
    std::optional<std::string> document; // "AXDocument" text
    bool minimized = false;
    bool fullscreen = false; // what "AXFullScreen" reads
    std::uint64_t elementID = 0; // the accessibility element identifier within its application
    platform::AXUIElement element;
    std::map<std::string, AttributeFault, std::less<>> faults; // by attribute name
    std::vector<SimElement> children; // its "AXChildren"
    // Changes to its window-list entry: a value replaces the key's, none removes the key.
    std::map<std::string, std::optional<platform::CFValue>, std::less<>> listEntryOverrides;
    WindowBehaviour behaviour; // how it answers writes and full-screen requests
    WindowChangeState changeState; // kept by the simulation while a change runs
};

// Window-server masks of common kinds of windows.
namespace masks {
inline constexpr std::uint64_t standardAttributes = 0x2;
inline constexpr std::uint64_t standardTags = 0x1;
} // namespace masks

} // namespace kavelo::sim
