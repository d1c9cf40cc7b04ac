#include "platform/sim/SimDesktop.h"

#include "platform/KnownIdentifiers.h"

#include <algorithm>
#include <cmath>

namespace kavelo::sim {

namespace {

// A small, fully specified generator (SplitMix64), so that a seed scrambles the same way on every
// standard library.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {
    }

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) / double(1ull << 53); } // [0, 1)
    std::size_t below(std::size_t count) { return count == 0 ? 0 : std::size_t(next() % count); }

private:
    std::uint64_t m_state;
};

// Applications a person does not quit: the file manager and the Dock keep running.
bool keepsRunning(const SimApplication& app)
{
    return app.bundleIdentifier == platform::finderBundleIdentifier
        || app.bundleIdentifier == platform::dockBundleIdentifier;
}

} // namespace

void SimDesktop::dragWindow(CGWindowID number, Point origin)
{
    settle();
    auto* w = window(number);
    if (!w)
        return;
    for (const auto id : w->spaces) {
        if (const auto* s = space(id); s && s->type != 0)
            return;
    }
    w->frame = Rect(origin, w->frame.standardized().size);
    followToDisplay(*w);
    raiseWindow(number);
}

SimDesktop::ScrambleReport SimDesktop::scramble(std::uint64_t seed)
{
    settle();
    Random random(seed);
    ScrambleReport report;

    // The person works on their desktops: a display that shows a full-screen space goes back to
    // its first desktop.
    for (const auto displayNumber : m_displayOrder) {
        auto& holder = m_displays.at(displayNumber);
        if (const auto* shown = space(holder.currentSpace); !shown || shown->type == 0)
            continue;
        for (const auto id : holder.spaces) {
            if (space(id)->type == 0) {
                holder.currentSpace = id;
                break;
            }
        }
    }

    // Half of the regular applications quit (at least one when any can).
    std::vector<std::int32_t> candidates;
    for (const auto pid : m_appOrder) {
        const auto& app = m_apps.at(pid);
        if (app.activationPolicy == platform::ActivationPolicy::Regular && !app.isTerminated && !keepsRunning(app))
            candidates.push_back(pid);
    }
    for (std::size_t i = candidates.size(); i > 1; --i)
        std::swap(candidates[i - 1], candidates[random.below(i)]);
    candidates.resize(std::max<std::size_t>(candidates.empty() ? 0 : 1, candidates.size() / 2));
    for (const auto pid : candidates) {
        quitApplication(pid);
        report.quit.push_back(pid);
    }

    // Every other window on a user desktop gets a new place and size within its display.
    for (SimWindow* window : windowsInOrder()) {
        auto& w = *window;
        if (w.layer != 0 || w.spaces.empty())
            continue;
        const auto* holder = space(w.spaces.front());
        const auto displayNumber = displayOf(w);
        if (!holder || holder->type != 0 || !displayNumber)
            continue;
        const Rect area = display(*displayNumber)->visibleFrame.standardized();
        const double width = std::round(area.width() * (0.3 + 0.5 * random.unit()));
        const double height = std::round(area.height() * (0.3 + 0.5 * random.unit()));
        const double x = std::round(area.minX() + (area.width() - width) * random.unit());
        const double y = std::round(area.minY() + (area.height() - height) * random.unit());
        w.frame = Rect(x, y, width, height);
        report.moved.push_back(w.number);
    }

    // One desktop other than the first of a display that has several goes, its windows with it
    // to the display's first desktop.
    std::vector<SpaceID> removable;
    for (const auto displayNumber : m_displayOrder) {
        const auto& holder = m_displays.at(displayNumber);
        bool first = true;
        for (const auto id : holder.spaces) {
            if (space(id)->type != 0)
                continue;
            if (!first)
                removable.push_back(id);
            first = false;
        }
    }
    if (!removable.empty()) {
        const SpaceID removed = removable[random.below(removable.size())];
        removeDesktop(removed);
        report.removedDesktop = removed;
    }
    return report;
}

} // namespace kavelo::sim
