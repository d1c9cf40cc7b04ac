#pragma once

#include "platform/system/LoginItemService.h"

#include <optional>

namespace kavelo::sim {

// The program's login item. A successful register moves the status to `statusAfterRegister`
// (enabled, or requiresApproval where the person must allow it first) and a successful unregister
// to notRegistered; a failure set with failRegister / failUnregister is returned by every such
// call until cleared, and changes nothing.
class SimLoginItem final : public platform::LoginItemService {
public:
    platform::LoginItemStatus status() override;
    std::optional<platform::PlatformError> registerItem() override;
    std::optional<platform::PlatformError> unregisterItem() override;
    void openSystemSettingsLoginItems() override { ++m_openSettingsCalls; }

    void setStatus(platform::LoginItemStatus status) { m_status = status; }
    void setStatusAfterRegister(platform::LoginItemStatus status) { m_afterRegister = status; }
    void failRegister(std::optional<platform::PlatformError> error) { m_registerError = std::move(error); }
    void failUnregister(std::optional<platform::PlatformError> error) { m_unregisterError = std::move(error); }

    // A failure as the service gives it, with this description.
    static platform::PlatformError error(std::string description);

    int registerCalls() const { return m_registerCalls; }
    int unregisterCalls() const { return m_unregisterCalls; }
    int statusReads() const { return m_statusReads; }
    int openSettingsCalls() const { return m_openSettingsCalls; }

private:
    platform::LoginItemStatus m_status = platform::LoginItemStatus::notRegistered;
    platform::LoginItemStatus m_afterRegister = platform::LoginItemStatus::enabled;
    std::optional<platform::PlatformError> m_registerError;
    std::optional<platform::PlatformError> m_unregisterError;
    int m_registerCalls = 0;
    int m_unregisterCalls = 0;
    int m_statusReads = 0;
    int m_openSettingsCalls = 0;
};

} // namespace kavelo::sim
