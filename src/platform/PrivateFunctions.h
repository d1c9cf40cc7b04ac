#pragma once

#include "platform/AXError.h"
#include "platform/AXUIElement.h"
#include "platform/CFValue.h"
#include "platform/DynamicLoader.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo::platform {

// An object the window server hands out and takes back (a window query, a query's window
// iterator). Opaque to the engine; each implementation subclasses it.
class CFObject {
public:
    virtual ~CFObject() = default;
};
using CFObjectRef = std::shared_ptr<CFObject>;

// The window server's connection identifier and the identifiers it uses.
using CGSConnectionID = std::int32_t;
using CGWindowID = std::uint32_t;
using CGSSpaceID = std::uint64_t;

// The private functions the engine looks up by name, one tag per function: its exact name and its
// signature. Arrays, dictionaries, numbers, texts and data objects travel as CFValue; a function
// that "returns nothing" returns an empty optional.
namespace fn {

#define KAVELO_PRIVATE_FUNCTION(Tag, symbolName, ...)                                                                  \
    struct Tag {                                                                                                       \
        static constexpr std::string_view name = symbolName;                                                           \
        using Signature = __VA_ARGS__;                                                                                 \
    }

// SkyLight, the window server.
KAVELO_PRIVATE_FUNCTION(SLSMainConnectionID, "SLSMainConnectionID", CGSConnectionID());
// connection; an array of window numbers; options (the engine passes 1) -> a query or none.
KAVELO_PRIVATE_FUNCTION(SLSWindowQueryWindows, "SLSWindowQueryWindows",
    CFObjectRef(CGSConnectionID, const CFValue& windows, std::uint32_t options));
// the query -> an iterator over its windows, or none.
KAVELO_PRIVATE_FUNCTION(
    SLSWindowQueryResultCopyWindows, "SLSWindowQueryResultCopyWindows", CFObjectRef(const CFObjectRef& query));
// the iterator -> whether it now stands on a window.
KAVELO_PRIVATE_FUNCTION(SLSWindowIteratorAdvance, "SLSWindowIteratorAdvance", bool(const CFObjectRef& iterator));
KAVELO_PRIVATE_FUNCTION(
    SLSWindowIteratorGetTags, "SLSWindowIteratorGetTags", std::uint64_t(const CFObjectRef& iterator));
KAVELO_PRIVATE_FUNCTION(
    SLSWindowIteratorGetAttributes, "SLSWindowIteratorGetAttributes", std::uint64_t(const CFObjectRef& iterator));
// connection; space selector mask; an array of window numbers -> an array of space numbers, or none.
KAVELO_PRIVATE_FUNCTION(SLSCopySpacesForWindows, "SLSCopySpacesForWindows",
    std::optional<CFValue>(CGSConnectionID, std::int32_t selector, const CFValue& windows));
// connection; space -> its type (0 user desktop, 4 full-screen space).
KAVELO_PRIVATE_FUNCTION(SLSSpaceGetType, "SLSSpaceGetType", std::int32_t(CGSConnectionID, CGSSpaceID));
// connection; display identifier text -> whether its space change animates.
KAVELO_PRIVATE_FUNCTION(
    SLSManagedDisplayIsAnimating, "SLSManagedDisplayIsAnimating", bool(CGSConnectionID, const std::string& display));
// connection -> an array of display dictionaries, or none.
KAVELO_PRIVATE_FUNCTION(
    SLSCopyManagedDisplaySpaces, "SLSCopyManagedDisplaySpaces", std::optional<CFValue>(CGSConnectionID));
// connection; space; compat id -> 0 on success.
KAVELO_PRIVATE_FUNCTION(
    SLSSpaceSetCompatID, "SLSSpaceSetCompatID", std::int32_t(CGSConnectionID, CGSSpaceID, std::int32_t));
// connection; window numbers and their count; workspace -> 0 on success.
KAVELO_PRIVATE_FUNCTION(SLSSetWindowListWorkspace, "SLSSetWindowListWorkspace",
    std::int32_t(CGSConnectionID, const CGWindowID* windows, std::int32_t count, std::int32_t workspace));
// connection; an array of window numbers; target space.
KAVELO_PRIVATE_FUNCTION(SLSMoveWindowsToManagedSpace, "SLSMoveWindowsToManagedSpace",
    void(CGSConnectionID, const CFValue& windows, CGSSpaceID));

// HIServices, the accessibility server.
// element; out window number -> the error code.
KAVELO_PRIVATE_FUNCTION(AXUIElementGetWindow, "_AXUIElementGetWindow", AXError(AXUIElement, CGWindowID* window));
// a 20-byte data object -> a new element, or none.
KAVELO_PRIVATE_FUNCTION(AXUIElementCreateWithRemoteToken, "_AXUIElementCreateWithRemoteToken",
    std::optional<AXUIElement>(const CFValue& token));
// notification name; a number (the engine passes 0) -> 0 when sent.
KAVELO_PRIVATE_FUNCTION(
    CoreDockSendNotification, "CoreDockSendNotification", std::int32_t(const std::string& notification, std::int32_t));

#undef KAVELO_PRIVATE_FUNCTION

} // namespace fn

// The function F::name of the library, typed by F's signature: an empty function when the
// library has no such symbol or has it with another signature. Callers look a function up each
// time they need it, call it and let it go.
template <class F> std::function<typename F::Signature> dlsym(DynamicLoader& loader, DLHandle handle)
{
    const std::any symbol = loader.dlsym(handle, F::name);
    if (const auto* function = std::any_cast<std::function<typename F::Signature>>(&symbol))
        return *function;
    return {};
}

} // namespace kavelo::platform
