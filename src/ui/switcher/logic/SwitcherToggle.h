#pragma once

#include <chrono>
#include <optional>

namespace kavelo::ui {

// Whether a toggle of the switcher panel opens it. A click on a control of another window (the
// library's switcher button) first takes the focus from an open switcher, which closes itself,
// and only then reaches the button: a toggle that comes right after the switcher closed counts as
// "it was open", so the panel does not come back.
class SwitcherToggle {
public:
    using Clock = std::chrono::steady_clock;
    // How long after the switcher closed a toggle still counts as closing it.
    static constexpr std::chrono::milliseconds closingWindow { 400 };

    // The switcher panel has closed (by losing the focus, a pick or Escape).
    void closed(Clock::time_point now) { m_closedAt = now; }

    // A toggle: false when the panel is visible (it closes) or closed only just now; true when it
    // opens. A toggle that decides "closed just now" uses that closing up.
    bool opens(bool visible, Clock::time_point now)
    {
        if (visible)
            return false;
        const bool justClosed = m_closedAt && now >= *m_closedAt && now - *m_closedAt < closingWindow;
        m_closedAt.reset();
        return !justClosed;
    }

private:
    std::optional<Clock::time_point> m_closedAt;
};

} // namespace kavelo::ui
