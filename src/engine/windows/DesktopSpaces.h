#pragma once

#include "async/Task.h"
#include "engine/model/DesktopSnapshot.h"
#include "engine/model/DisplaySnapshot.h"
#include "engine/windows/DesktopMoves.h"
#include "engine/windows/DesktopPlanning.h"
#include "engine/windows/MissionControl.h"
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
// false, an empty list) when a framework, a function or a value is missing or malformed. Moves,
// planning and Mission Control have headers of their own (included here for the callers).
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

} // namespace kavelo::DesktopSpaces
