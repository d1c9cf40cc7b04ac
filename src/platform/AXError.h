#pragma once

#include <cstdint>

namespace kavelo::platform {

// The result of an accessibility call: success is 0, every failure a negative code.
enum class AXError : std::int32_t {
    Success = 0,
    Failure = -25200, // a system error
    IllegalArgument = -25201,
    InvalidUIElement = -25202, // the element is gone (its window closed, its application quit)
    InvalidUIElementObserver = -25203,
    CannotComplete = -25204, // the application did not answer within the messaging time-out
    AttributeUnsupported = -25205,
    ActionUnsupported = -25206,
    NotificationUnsupported = -25207,
    NotImplemented = -25208,
    NotificationAlreadyRegistered = -25209,
    NotificationNotRegistered = -25210,
    APIDisabled = -25211, // the process is not trusted for accessibility
    NoValue = -25212,
    ParameterizedAttributeUnsupported = -25213,
    NotEnoughPrecision = -25214,
};

constexpr std::int32_t code(AXError error)
{
    return static_cast<std::int32_t>(error);
}

} // namespace kavelo::platform
