#pragma once

#include "platform/system/WindowSystem.h"

#include <set>
#include <string>
#include <utility>

namespace kavelo::sim {

// The window system, remembered: the beeps, the windows put on every desktop, the window states a
// test set, and whether a compositing manager runs (yes unless set otherwise).
class SimWindowSystem final : public platform::WindowSystem {
public:
    void beep() override { ++m_beeps; }
    void putOnEveryDesktop(WindowId window, bool shown) override;
    bool isOnEveryDesktop(WindowId window) override { return m_everyDesktop.contains(window); }
    bool hasState(WindowId window, std::string_view state) override;
    bool compositing() override { return m_compositing; }

    int beeps() const { return m_beeps; }
    // How many times a window was put on every desktop after it was shown.
    int shownRequests() const { return m_shownRequests; }
    void setState(WindowId window, std::string state) { m_states.emplace(window, std::move(state)); }
    void setCompositing(bool compositing) { m_compositing = compositing; }

private:
    int m_beeps = 0;
    int m_shownRequests = 0;
    bool m_compositing = true;
    std::set<WindowId> m_everyDesktop;
    std::set<std::pair<WindowId, std::string>> m_states;
};

} // namespace kavelo::sim
