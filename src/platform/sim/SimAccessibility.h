#pragma once

// The simulated desktop's accessibility facility (SimAccessibility.cpp). Private to the simulated
// desktop: tests and other code reach it as SimDesktop::accessibility().

#include "platform/AccessibilityAPI.h"
#include "platform/sim/SimDesktop.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kavelo::sim {

class SimDesktop::Accessibility final : public platform::AccessibilityAPI {
public:
    explicit Accessibility(SimDesktop& desktop);

    bool isProcessTrusted() override;
    bool isProcessTrustedWithOptions(bool prompt) override;
    platform::AXUIElement createApplication(std::int32_t pid) override;
    platform::AXCopyResult copyAttributeValue(platform::AXUIElement element, std::string_view attribute) override;
    platform::AXError setAttributeValue(
        platform::AXUIElement element, std::string_view attribute, const platform::AXValue& value) override;
    platform::AXError performAction(platform::AXUIElement element, std::string_view action) override;
    platform::AXError setMessagingTimeout(platform::AXUIElement element, float seconds) override;

    // _AXUIElementGetWindow: an accessibility call like any other.
    platform::AXError getWindow(platform::AXUIElement element, CGWindowID* out);

private:
    // The common entry of every call on an element: trust, existence, responsiveness, cost.
    platform::AXError enter(platform::AXUIElement element, const ElementTarget*& target);
    platform::AXCopyResult windowAttribute(const SimWindow& window, std::string_view attribute);
    // An element below a window: its role, identifier, description and children.
    platform::AXCopyResult elementAttribute(const ElementTarget& target, std::string_view attribute);
    platform::AXCopyResult applicationAttribute(std::int32_t pid, std::string_view attribute);
    std::vector<platform::AXUIElement> children(
        CGWindowID window, const std::vector<std::size_t>& path, const std::vector<SimElement>& nodes);

    SimDesktop& d;
};

} // namespace kavelo::sim
