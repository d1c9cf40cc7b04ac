#pragma once

#include "platform/CFValue.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kavelo::platform {

// A class of the object runtime (Class); the default value is Nil.
struct ObjCClass {
    std::uint64_t value = 0;
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(ObjCClass, ObjCClass) = default;
};

// An object of the object runtime (id); the default value is nil.
struct ObjCObject {
    std::uint64_t value = 0;
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr bool operator==(ObjCObject, ObjCObject) = default;
};

// The platform's object runtime, as far as the engine uses it: classes looked up by name, the
// question whether instances respond to a selector, creating, messaging and releasing instances,
// and autorelease pools. Arguments that are numbers, arrays, texts or dictionaries travel as
// CFValue (an array of one number stands for an array holding one number object).
class ObjectRuntime {
public:
    virtual ~ObjectRuntime() = default;

    // The class with exactly this name, or Nil (objc_lookUpClass).
    virtual ObjCClass objc_lookUpClass(std::string_view name) = 0;
    // +[Class instancesRespondToSelector:].
    virtual bool instancesRespondToSelector(ObjCClass cls, std::string_view selector) = 0;
    // +[Class alloc]: an uninitialised instance owned by the caller, or nil.
    virtual ObjCObject alloc(ObjCClass cls) = 0;
    // objc_msgSend: sends `selector` with its arguments and gives the object it answers (nil for
    // messages that answer none). An initialiser (a selector starting with "init") consumes the
    // receiver and answers the initialised object owned by the caller, or nil when it failed.
    virtual ObjCObject objc_msgSend(
        ObjCObject receiver, std::string_view selector, const std::vector<CFValue>& arguments)
        = 0;
    // -[NSObject release]: gives up the caller's ownership. Releasing nil does nothing.
    virtual void release(ObjCObject object) = 0;

    // Autorelease pools: every push is matched by a pop of its token, innermost first.
    virtual std::uint64_t objc_autoreleasePoolPush() = 0;
    virtual void objc_autoreleasePoolPop(std::uint64_t token) = 0;
};

} // namespace kavelo::platform
