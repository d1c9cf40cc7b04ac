#pragma once

#include "platform/AXError.h"
#include "platform/AXUIElement.h"
#include "platform/AccessibilityAPI.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavelo::sim {

// A facility of the simulation that serves accessibility elements of its own (the Dock's Mission
// Control tree, ...). It registers with SimDesktop::addElementProvider and makes its elements with
// SimDesktop::providedElement. The desktop checks trust, the owner's responsiveness and the call
// cost first, then hands the call over.
class SimElementProvider {
public:
    virtual ~SimElementProvider() = default;

    // An attribute of the application element of `pid` that the application itself does not
    // answer; none when this provider has nothing to say about it.
    virtual std::optional<platform::AXCopyResult> applicationAttribute(std::int32_t pid, std::string_view attribute)
        = 0;
    // Calls on one of this provider's elements.
    virtual platform::AXCopyResult copyAttributeValue(platform::AXUIElement element, std::string_view attribute) = 0;
    virtual platform::AXError performAction(platform::AXUIElement element, std::string_view action) = 0;
};

} // namespace kavelo::sim
