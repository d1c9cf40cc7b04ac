#pragma once

#include "async/Task.h"
#include "engine/windows/DesktopCreation.h"
#include "platform/AXUIElement.h"
#include "platform/KnownIdentifiers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo::DesktopSpaces {

// Desktop creation through Mission Control (MissionControl.cpp).

inline constexpr std::int64_t desktopLimit = 16; // user desktops per display
using platform::dockBundleIdentifier;
inline constexpr std::string_view dockPath = "/System/Library/CoreServices/Dock.app";

// Adds desktops to the display `on` (display identifier text) through Mission Control until it
// has `total` user desktops, at most desktopLimit: at most three openings of Mission Control, one
// press of its Add Desktop button per desktop, each confirmed by the window server's desktop list.
// `created` is measured from the counts. On cancellation what was created so far, without failure.
async::Task<DesktopCreation> createDesktops(std::int64_t total, std::string on);

// The element `identifier` in the section of the display `displayID` of an open Mission Control,
// polled every 100 ms for at most 3.0 s; none at the deadline or on cancellation.
async::Task<std::optional<platform::AXUIElement>> waitForMissionControlElement(
    std::string identifier, std::uint32_t displayID);

// Whether Mission Control is open: the system Dock runs and shows its "mc" element.
bool isMissionControlOpen();

// Asks Mission Control to open or close. True when it already is in that state or the toggling
// notification was sent; false when the notification cannot be sent. A closed reading is taken
// twice, since a search that misses reads as closed.
bool missionControl(bool open);

enum class MissionControlSwitch {
    NotSent, // the notification could not be sent
    Confirmed, // Mission Control was seen in the requested state
    Unconfirmed, // it was not (no Dock to look at, cancellation, or the toggle did not take twice)
};

// missionControl(open), then confirms the new state (polling for at most 3.0 s when opening, the
// time the Add Desktop button wait allows, and 2.0 s when closing; closed must read twice in a
// row) and sends the toggle once more when it did not take. With `pending`, an earlier request
// that is bringing Mission Control into that state (open or closed) is first given as long to
// show, so that it is neither missed nor undone.
async::Task<MissionControlSwitch> switchMissionControl(bool open, std::optional<bool> pending = std::nullopt);

// Breadth-first search from `of` (included) for the element whose "AXIdentifier" is `identifier`
// and, when `displayID` is given, whose "AXDisplayID" is that number; at most 2500 elements.
std::optional<platform::AXUIElement> descendant(
    platform::AXUIElement of, std::string_view identifier, std::optional<std::uint32_t> displayID);

// The application element of the system's Dock: the first running, not terminated application
// with the Dock's bundle identifier at the Dock's system location. A process elsewhere that only
// claims the bundle identifier is never chosen.
std::optional<platform::AXUIElement> dockElement();

// The display number of the screen whose display identifier is `displayID`.
std::optional<std::uint32_t> nativeDisplayID(const std::string& displayID);

} // namespace kavelo::DesktopSpaces
