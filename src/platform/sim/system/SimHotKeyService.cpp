/*
 * Keeps hot-key handlers and registrations in maps keyed by increasing references, so the highest
 * handler reference is the newest. registerHotKey refuses combinations held by another program or
 * already registered here, and press looks up the one registration for a combination and hands its
 * id to the newest handler through deliver.
 */
#include "platform/sim/system/SimHotKeyService.h"

namespace kavelo::sim {

platform::HotKeyHandlerRef SimHotKeyService::installHandler(std::function<void(platform::HotKeyID)> handler)
{
    // References start at 1 and are never reused, even after removal.
    const auto ref = m_nextHandler++;
    m_handlers.emplace(ref, std::move(handler));
    return ref;
}

void SimHotKeyService::removeHandler(platform::HotKeyHandlerRef handler)
{
    m_handlers.erase(handler);
}

platform::HotKeyRegistration SimHotKeyService::registerHotKey(
    std::uint32_t keyCode, std::uint32_t modifiers, platform::HotKeyID id)
{
    // Counted before any check, so failed attempts count too.
    ++m_registerCalls;
    if (!m_available)
        return { platform::eventHotKeyInvalidErr, std::nullopt };
    // Checked only after availability, so with no service a taken combination reports
    // eventHotKeyInvalidErr, not eventHotKeyExistsErr.
    if (m_taken.contains({ keyCode, modifiers }) || isRegistered(keyCode, modifiers))
        return { platform::eventHotKeyExistsErr, std::nullopt };
    const auto ref = m_nextRef++;
    m_registrations.emplace(ref, Registration { ref, keyCode, modifiers, id });
    return { platform::hotKeyNoErr, ref };
}

void SimHotKeyService::unregisterHotKey(platform::HotKeyRef ref)
{
    m_registrations.erase(ref);
}

void SimHotKeyService::takeByOtherProgram(std::uint32_t keyCode, std::uint32_t modifiers)
{
    m_taken.insert({ keyCode, modifiers });
}

void SimHotKeyService::releaseByOtherProgram(std::uint32_t keyCode, std::uint32_t modifiers)
{
    m_taken.erase({ keyCode, modifiers });
}

bool SimHotKeyService::press(std::uint32_t keyCode, std::uint32_t modifiers)
{
    // registerHotKey refuses duplicates, so at most one registration matches.
    for (const auto& [ref, registration] : m_registrations) {
        if (registration.keyCode == keyCode && registration.modifiers == modifiers)
            return deliver(registration.id);
    }
    return false;
}

bool SimHotKeyService::deliver(platform::HotKeyID id)
{
    if (m_handlers.empty())
        return false;
    // A copy: the handler may install or remove handlers while it runs.
    auto handler = m_handlers.rbegin()->second;
    // An empty handler still takes the id: the call answers true without running anything.
    if (handler)
        handler(id);
    return true;
}

std::vector<SimHotKeyService::Registration> SimHotKeyService::registrations() const
{
    std::vector<Registration> out;
    // Map order by reference is registration order, since references only increase.
    for (const auto& [ref, registration] : m_registrations)
        out.push_back(registration);
    return out;
}

bool SimHotKeyService::isRegistered(std::uint32_t keyCode, std::uint32_t modifiers) const
{
    for (const auto& [ref, registration] : m_registrations) {
        if (registration.keyCode == keyCode && registration.modifiers == modifiers)
            return true;
    }
    return false;
}

} // namespace kavelo::sim
