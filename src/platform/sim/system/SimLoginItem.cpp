/*
 * Counts each call and moves the status only on success; a set failure is returned as is and
 * leaves the status untouched.
 */
#include "platform/sim/system/SimLoginItem.h"

namespace kavelo::sim {

platform::LoginItemStatus SimLoginItem::status()
{
    ++m_statusReads;
    return m_status;
}

std::optional<platform::PlatformError> SimLoginItem::registerItem()
{
    ++m_registerCalls;
    if (m_registerError)
        return m_registerError;
    m_status = m_afterRegister;
    return std::nullopt;
}

std::optional<platform::PlatformError> SimLoginItem::unregisterItem()
{
    ++m_unregisterCalls;
    if (m_unregisterError)
        return m_unregisterError;
    m_status = platform::LoginItemStatus::notRegistered;
    return std::nullopt;
}

platform::PlatformError SimLoginItem::error(std::string description)
{
    // Always the same domain and code 1, so failures differ only by description.
    return { "SMAppServiceErrorDomain", 1, std::move(description) };
}

} // namespace kavelo::sim
