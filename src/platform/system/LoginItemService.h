#pragma once

#include "platform/Launching.h"

#include <optional>

namespace kavelo::platform {

// The status of the program's own login item (SMAppService.Status).
enum class LoginItemStatus { notRegistered, enabled, requiresApproval, notFound };

// The program as its own login item (SMAppService.mainApp).
class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    virtual LoginItemStatus status() = 0;
    // register(): none on success, else the platform's error.
    virtual std::optional<PlatformError> registerItem() = 0;
    // unregister(): none on success, else the platform's error.
    virtual std::optional<PlatformError> unregisterItem() = 0;
    // Opens the system settings page of login items (SMAppService.openSystemSettingsLoginItems).
    virtual void openSystemSettingsLoginItems() = 0;
};

} // namespace kavelo::platform
