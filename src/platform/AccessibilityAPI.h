#pragma once

#include "platform/AXError.h"
#include "platform/AXUIElement.h"
#include "platform/AXValue.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavelo::platform {

// What AXUIElementCopyAttributeValue answers: an error code and, on success, usually a value.
// A success without a value happens and counts as a failed read for every reader.
struct AXCopyResult {
    AXError error = AXError::Failure;
    std::optional<AXValue> value;

    // The value when the call succeeded and the value has type T; otherwise nullptr.
    template <class T> const T* as() const
    {
        if (error != AXError::Success || !value)
            return nullptr;
        return value->get<T>();
    }
};

// The accessibility interface: trust, application elements, attributes, actions and the
// messaging time-out. Every call is synchronous and may block until the application answers or
// the element's messaging time-out expires.
class AccessibilityAPI {
public:
    virtual ~AccessibilityAPI() = default;

    // The process's trust, without prompting.
    virtual bool isProcessTrusted() = 0;
    // With `prompt`, the system shows its permission prompt when the process is not trusted.
    virtual bool isProcessTrustedWithOptions(bool prompt) = 0;

    // The element of the application with this process identifier. Always gives an element; calls
    // on it fail when no such application answers.
    virtual AXUIElement createApplication(std::int32_t pid) = 0;

    virtual AXCopyResult copyAttributeValue(AXUIElement element, std::string_view attribute) = 0;
    virtual AXError setAttributeValue(AXUIElement element, std::string_view attribute, const AXValue& value) = 0;
    virtual AXError performAction(AXUIElement element, std::string_view action) = 0;

    // The longest time a call on `element` waits for the application. 0 restores the default.
    virtual AXError setMessagingTimeout(AXUIElement element, float seconds) = 0;
};

} // namespace kavelo::platform
