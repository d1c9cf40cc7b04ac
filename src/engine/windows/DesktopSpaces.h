#pragma once

#include "async/Task.h"
#include "engine/model/DesktopSnapshot.h"
#include "engine/model/DisplaySnapshot.h"
#include "engine/windows/DesktopCreation.h"
#include "engine/windows/DesktopPreparation.h"
#include "engine/windows/NativeDesktop.h"
#include "platform/AXUIElement.h"
#include "platform/DynamicLoader.h"
#include "platform/KnownIdentifiers.h"
#include "platform/Platform.h"
#include "platform/PrivateFunctions.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Desktops (Spaces) and window-server facts about windows, through the window server's and the
// accessibility server's private functions. Every operation answers its neutral result (none,
// false, an empty list) when a framework, a function or a value is missing or malformed.
namespace kavelo::DesktopSpaces {

using platform::hiServicesPath;
using platform::skyLightPath;

// Space types.
inline constexpr std::int32_t userSpaceType = 0;
inline constexpr std::int32_t fullscreenSpaceType = 4;

// The window-server framework and the accessibility server's framework, each opened once per
// installed platform (lazy binding) and never closed; none when the open failed.
std::optional<platform::DLHandle> skyLight();
std::optional<platform::DLHandle> hiServices();

// The window-server number of an accessibility window element.
std::optional<std::uint32_t> windowID(platform::AXUIElement element);

// The window server's test for a standard (document-like) window, from its tag and attribute masks.
bool isStandardWindow(std::uint32_t windowID);
// The tag and attribute part of that test.
bool isStandardWindowMasks(std::uint64_t attributes, std::uint64_t tags);

// The spaces the window belongs to.
std::vector<std::uint64_t> spaces(std::uint32_t windowID);

// Whether the window lies on a full-screen space.
bool isFullscreen(std::uint32_t windowID);

// Whether the display's space change is animating (display identifier as DisplaySnapshot::id).
bool isDisplayAnimating(const std::string& displayID);

// The user desktops of every display, display by display, each display's desktops numbered from 0.
std::vector<NativeDesktop> current();

// The desktop of the window among `desktops`: the first one on the preferred display that holds
// the window, else the first that holds it.
std::optional<DesktopSnapshot> reference(std::optional<std::uint32_t> windowID,
    const std::vector<NativeDesktop>& desktops, const std::optional<std::string>& preferredDisplayID);

// Accessibility elements of the process's windows that live on desktops not shown, found by
// probing remote tokens within 0.25 s; each requested window at most once, in the order found.
std::vector<platform::AXUIElement> recoverWindowElements(std::int32_t pid, const std::set<std::uint32_t>& windowIDs);

// The 20-byte remote token for probing `elementID` of the process.
std::vector<std::uint8_t> remoteToken(std::int32_t pid, std::uint64_t elementID);

// The private function F of an opened framework (skyLight(), hiServices()), looked up now; empty
// when the framework or the function is missing.
template <class F> std::function<typename F::Signature> privateFunction(const std::optional<platform::DLHandle>& handle)
{
    return handle ? platform::dlsym<F>(platform::current().loader(), *handle) : std::function<typename F::Signature>();
}
template <class F> std::function<typename F::Signature> skyLightFunction()
{
    return privateFunction<F>(skyLight());
}
template <class F> std::function<typename F::Signature> hiServicesFunction()
{
    return privateFunction<F>(hiServices());
}

// Moving windows between desktops (DesktopMoves.cpp).

// The tag a move sets as the target space's compat id and uses as the window's workspace, and
// clears again right after.
inline constexpr std::int32_t moveTag = 0x6B766C6F;

// Puts the window on the desktop `to` and answers whether the window server shows it there within
// `timeout` seconds: the private move operation first, then either the compat-tag assignment
// (macOS 14.5 and later, when both of its functions exist) or the managed-space move, waiting for
// membership after each method that ran. False on cancellation. Never fails.
async::Task<bool> move(std::uint32_t windowID, std::uint64_t to, double timeout);

// Polls every 100 ms until the window is on `target` or `timeout` seconds have passed; false on
// cancellation.
async::Task<bool> waitForMembership(std::uint32_t windowID, std::uint64_t target, double timeout);

// Desktop planning and preparation (DesktopPlanning.cpp). Only saved desktops with an index from
// 0 to 15 take part; saved desktops are keyed by DesktopSnapshot::id().

inline constexpr const char* unreadableLayoutFailure
    = "macOS did not expose the current desktop layout; no desktops were created";
// The same after desktops were created: the layout could not be read again to place windows.
inline constexpr const char* layoutLostFailure
    = "Desktops were created, then macOS did not expose the desktop layout; windows stay on their current desktops";

// The number of desktops of `layout` on the display `displayID`.
std::int64_t desktopCount(const std::vector<NativeDesktop>& layout, const std::string& displayID);

// The position each saved desktop should take on the display its saved display maps onto now.
// Displays still connected are planned first and keep their positions; the desktops of a display
// that now maps onto one already planned for are stacked after its positions, keeping their gaps.
std::map<std::string, std::int64_t> preferredIndices(const std::vector<DesktopSnapshot>& saved,
    const std::vector<DisplaySnapshot>& savedDisplays, const std::vector<DisplaySnapshot>& currentDisplays);

// Pairs each saved desktop with a live desktop of its target display: first by uuid, then at its
// planned position, else at the nearest free position (the lower on a tie). A live desktop is
// given at most once; a saved desktop whose planned position has no live desktop stays unpaired.
std::map<std::string, std::uint64_t> resolveTargets(const std::vector<DesktopSnapshot>& saved,
    const std::vector<NativeDesktop>& current, const std::vector<DisplaySnapshot>& savedDisplays,
    const std::vector<DisplaySnapshot>& currentDisplays);

// How preparation creates desktops: brings display `displayID` up to `total` desktops (see
// createDesktops).
using CreateDesktops = std::function<async::Task<DesktopCreation>(std::int64_t total, std::string displayID)>;

// Creates the desktops the plan needs on each display (ascending by display identifier) and pairs
// every saved desktop with a live one. An unreadable layout, before or after a creation, stops
// everything with unreadableLayoutFailure, or layoutLostFailure once desktops were created. Each creation failure is
// logged through Log::restore(). Cancellation stops before the next display; what was created so far is reported. Never
// fails.
async::Task<DesktopPreparation> prepare(std::vector<DesktopSnapshot> saved, std::vector<DisplaySnapshot> savedDisplays,
    std::vector<DisplaySnapshot> currentDisplays, CreateDesktops createDesktops = {});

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
