#pragma once

#include "app/records/Shortcut.h"
#include "platform/system/HotKeyService.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kavelo::async {
class Executor;
} // namespace kavelo::async

namespace kavelo::app {

// The registrar of the two global shortcuts. It registers each action's combination with the
// hot-key service under the signature 'KVLO' and the action's raw value, and hands a press to
// `onAction` as a new task on the executor (never inside the service's callback). Main thread
// only; the application model keeps one for the life of the process.
//
// While a shortcut is being recorded the registrar is suspended: its combinations are given back
// to the system so the recorder receives them as ordinary key presses, and the last registration
// comes back when the suspension ends.
class HotKeys {
public:
    // 'KVLO'.
    static constexpr std::uint32_t signature = 0x4B564C4F;

    HotKeys(platform::HotKeyService& service, async::Executor& executor);
    ~HotKeys();
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // Replaces the whole registration: every action, in action order, with the map's shortcut or
    // the action's default. An action whose combination is refused is logged and listed in
    // unavailable(); the others are still registered. Never fails as a whole.
    void registerShortcuts(const std::map<HotKeyAction, Shortcut>& shortcuts);
    // Removes every registration and the event handler; nothing comes back after a suspension.
    void unregister();
    // Tries again each combination that was refused (another program may have let go of it),
    // keeping every registration that holds. True when one of them is now registered. Nothing
    // while suspended or unregistered.
    bool retryUnavailable();

    void setOnAction(std::function<void(HotKeyAction)> onAction);

    // Actions whose combination failed to register.
    const std::set<HotKeyAction>& unavailable() const { return m_unavailable; }
    // One entry per action of the last registration, in action order; none where it failed.
    const std::vector<std::optional<platform::HotKeyRef>>& refs() const { return m_refs; }
    bool hasHandler() const { return m_handler.has_value(); }

    void setSuspended(bool suspended);
    bool isSuspended() const { return m_suspended; }

    // The action of a hot-key identifier number (1 save, 2 switcher).
    static std::optional<HotKeyAction> action(std::uint32_t id);

private:
    Shortcut requestedShortcut(HotKeyAction action) const;
    void registerNow(const std::map<HotKeyAction, Shortcut>& shortcuts);
    void release();
    void handleHotKey(platform::HotKeyID id);

    platform::HotKeyService& m_service;
    async::Executor& m_executor;
    std::vector<std::optional<platform::HotKeyRef>> m_refs;
    std::optional<platform::HotKeyHandlerRef> m_handler;
    // Shared with the tasks that deliver presses, which hold it weakly: a press still queued when
    // the registrar is gone does nothing.
    std::shared_ptr<std::function<void(HotKeyAction)>> m_onAction;
    std::set<HotKeyAction> m_unavailable;
    // What registerShortcuts asked for last, kept for the end of a suspension.
    std::optional<std::map<HotKeyAction, Shortcut>> m_requested;
    bool m_suspended = false;
};

} // namespace kavelo::app
