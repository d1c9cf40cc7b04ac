/*
 * Registers one global combination per action with the hot-key service and maps its presses back
 * to actions. registerNow always starts with release, installs one handler, then walks
 * allHotKeyActions in order, so m_refs has one slot per action at that action's index and
 * m_unavailable names the refused ones. m_requested keeps the last request so that the end of a
 * suspension can register it again. A press reaches the callback through a spawned task that holds
 * it weakly.
 */
#include "app/controllers/HotKeys.h"

#include "async/Spawn.h"
#include "async/Task.h"
#include "base/Version.h"
#include "platform/Logger.h"

#include <string>

namespace kavelo::app {

namespace {

const platform::Logger& log()
{
    static const platform::Logger logger(std::string(kBundleIdentifier), "hotkeys");
    return logger;
}

// The lock fails once the registrar is destroyed; the second test skips the empty function the
// constructor stores until setOnAction is called.
async::Task<void> deliver(std::weak_ptr<std::function<void(HotKeyAction)>> onAction, HotKeyAction action)
{
    if (const auto callback = onAction.lock(); callback && *callback)
        (*callback)(action);
    co_return;
}

} // namespace

HotKeys::HotKeys(platform::HotKeyService& service, async::Executor& executor)
    : m_service(service)
    , m_executor(executor)
    , m_onAction(std::make_shared<std::function<void(HotKeyAction)>>())
{
}

HotKeys::~HotKeys()
{
    release();
}

std::optional<HotKeyAction> HotKeys::action(std::uint32_t id)
{
    for (const auto action : allHotKeyActions) {
        if (static_cast<std::uint32_t>(action) == id)
            return action;
    }
    return std::nullopt;
}

void HotKeys::registerShortcuts(const std::map<HotKeyAction, Shortcut>& shortcuts)
{
    // Stored before the suspension test, so resuming registers this map rather than an older one.
    m_requested = shortcuts;
    if (m_suspended) {
        // Registered when the recording ends; until then the combinations stay free.
        m_unavailable.clear();
        return;
    }
    registerNow(shortcuts);
}

void HotKeys::unregister()
{
    // Dropping the request keeps a later resume from registering anything again.
    m_requested.reset();
    release();
}

void HotKeys::setOnAction(std::function<void(HotKeyAction)> onAction)
{
    *m_onAction = std::move(onAction);
}

void HotKeys::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    m_suspended = suspended;
    if (suspended) {
        // The combinations are given back, but what was refused stays listed for the settings.
        const auto unavailable = m_unavailable;
        release();
        m_unavailable = unavailable;
    } else if (m_requested) {
        registerNow(*m_requested);
    }
}

Shortcut HotKeys::requestedShortcut(HotKeyAction action) const
{
    if (m_requested) {
        if (const auto found = m_requested->find(action); found != m_requested->end())
            return found->second;
    }
    return Shortcut::defaultFor(action);
}

bool HotKeys::retryUnavailable()
{
    if (m_suspended || !m_requested || !m_handler)
        return false;
    bool registered = false;
    // m_refs is indexed like allHotKeyActions, so a key that now registers fills its own action's
    // slot; a refusal stays listed and is not logged again.
    for (std::size_t index = 0; index < allHotKeyActions.size() && index < m_refs.size(); ++index) {
        const auto action = allHotKeyActions[index];
        if (!m_unavailable.contains(action))
            continue;
        const Shortcut shortcut = requestedShortcut(action);
        const auto registration = m_service.registerHotKey(
            shortcut.keyCode, shortcut.modifiers, { signature, static_cast<std::uint32_t>(action) });
        if (registration.status != platform::hotKeyNoErr)
            continue;
        m_refs[index] = registration.ref;
        m_unavailable.erase(action);
        registered = true;
    }
    return registered;
}

void HotKeys::registerNow(const std::map<HotKeyAction, Shortcut>& shortcuts)
{
    // Without this, a second call would append a second set of slots and install a second handler.
    release();
    m_handler = m_service.installHandler([this](platform::HotKeyID id) { handleHotKey(id); });
    for (const auto action : allHotKeyActions) {
        const auto found = shortcuts.find(action);
        const Shortcut shortcut = found != shortcuts.end() ? found->second : Shortcut::defaultFor(action);
        const auto registration = m_service.registerHotKey(
            shortcut.keyCode, shortcut.modifiers, { signature, static_cast<std::uint32_t>(action) });
        if (registration.status != platform::hotKeyNoErr) {
            // One public piece: the label is text, never a format.
            log().notice({ platform::Logger::publicValue(
                "hotkey " + shortcut.label() + " unavailable: " + std::to_string(registration.status)) });
            m_unavailable.insert(action);
            // An empty slot keeps each later action at its own index.
            m_refs.push_back(std::nullopt);
        } else {
            m_refs.push_back(registration.ref);
        }
    }
}

void HotKeys::release()
{
    for (const auto& ref : m_refs) {
        if (ref)
            m_service.unregisterHotKey(*ref);
    }
    m_refs.clear();
    m_unavailable.clear();
    if (m_handler) {
        m_service.removeHandler(*m_handler);
        m_handler.reset();
    }
}

void HotKeys::handleHotKey(platform::HotKeyID id)
{
    const auto pressed = action(id.id);
    if (!pressed)
        return;
    // Deferred: the callback runs on the executor after the service's callback has returned.
    async::spawn(m_executor, deliver(m_onAction, *pressed));
}

} // namespace kavelo::app
