#pragma once

#include "platform/system/PowerEvents.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kavelo::sim {

// The system's sleep and power-off notices, fired by the test. Each fired notice remembers how
// often its `done` was called (the system expects exactly once).
class SimPowerEvents final : public platform::PowerEvents {
public:
    void setHandler(std::function<void(platform::PowerEvent, std::function<void()>)> handler) override
    {
        m_handler = std::move(handler);
    }

    // Sends the notice to the handler; returns its number for doneCalls(). A notice sent without a
    // handler is recorded too (nobody calls its `done`).
    std::size_t fire(platform::PowerEvent event);

    bool hasHandler() const { return bool(m_handler); }
    std::size_t noticeCount() const { return m_notices.size(); }
    platform::PowerEvent event(std::size_t notice) const { return m_notices.at(notice)->event; }
    int doneCalls(std::size_t notice) const { return m_notices.at(notice)->doneCalls; }
    bool isDone(std::size_t notice) const { return doneCalls(notice) > 0; }

private:
    struct Notice {
        platform::PowerEvent event;
        int doneCalls = 0;
    };
    std::function<void(platform::PowerEvent, std::function<void()>)> m_handler;
    std::vector<std::shared_ptr<Notice>> m_notices;
};

} // namespace kavelo::sim
