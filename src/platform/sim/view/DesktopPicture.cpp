/*
 * Builds a DesktopPicture by walking the desktop's displays, their spaces and the windows on each
 * shown space, then the regular running applications. Window order comes from one front-to-back
 * list read at the start and reused throughout.
 */
#include "platform/sim/view/DesktopPicture.h"

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimLaunchServices.h"

#include <algorithm>

namespace kavelo::simview {

namespace {

// Falls back from the name to the bundle identifier to the process number: pid 42 with neither
// reads as Process 42, as does a pid with no application.
std::string applicationName(sim::SimDesktop& desktop, std::int32_t pid)
{
    const auto* app = desktop.application(pid);
    if (!app)
        return "Process " + std::to_string(pid);
    return app->name ? *app->name : app->bundleIdentifier.value_or("Process " + std::to_string(pid));
}

} // namespace

DesktopPicture DesktopPicture::read(sim::SimDesktop& desktop)
{
    DesktopPicture picture;
    picture.trusted = desktop.isTrusted();
    picture.trustSettingsShown = desktop.trustSettingsShown() > 0;
    const auto& launching = desktop.launchServices();
    const auto windows = desktop.windowsInOrder(); // front to back

    for (auto* display : desktop.displays()) {
        DisplayPicture shown;
        shown.number = display->number;
        shown.frame = display->frame;
        shown.visibleFrame = display->visibleFrame;
        // Counts only ordinary spaces of this display, so [ordinary, full-screen, ordinary] are
        // labelled Desktop 1, the application, Desktop 2.
        int desktopNumber = 0;
        for (const auto id : display->spaces) {
            const auto* space = desktop.space(id);
            // A space id the desktop no longer knows is skipped and takes no number.
            if (!space)
                continue;
            SpacePicture entry;
            entry.id = id;
            entry.shown = id == display->currentSpace;
            entry.fullscreen = space->type != 0;
            if (entry.fullscreen) {
                // The first match in the front-to-back list is the frontmost window on that space,
                // and its application names the space.
                const auto holder = std::find_if(windows.begin(), windows.end(), [&](const sim::SimWindow* w) {
                    return std::find(w->spaces.begin(), w->spaces.end(), id) != w->spaces.end();
                });
                entry.label = holder == windows.end() ? "Full Screen" : applicationName(desktop, (*holder)->pid);
            } else {
                entry.label = "Desktop " + std::to_string(++desktopNumber);
            }
            shown.spaces.push_back(std::move(entry));
        }
        // Null when the current space is unknown; its windows are then not marked full screen.
        const auto* current = desktop.space(display->currentSpace);
        // Walked in reverse to store windows back to front, keeping only those on the display's
        // current space.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            const sim::SimWindow& w = **it;
            if (std::find(w.spaces.begin(), w.spaces.end(), display->currentSpace) == w.spaces.end())
                continue;
            shown.windows.push_back({ .number = w.number,
                .pid = w.pid,
                .application = applicationName(desktop, w.pid),
                .title = w.title.value_or(""),
                .frame = w.frame,
                .minimized = w.minimized,
                .fullscreen = current && current->type != 0,
                .hidden = launching.isHidden(w.pid) });
        }
        picture.displays.push_back(std::move(shown));
    }

    for (const auto pid : desktop.processOrder()) {
        const auto* app = desktop.application(pid);
        if (!app || app->isTerminated || app->activationPolicy != platform::ActivationPolicy::Regular)
            continue;
        // Counts the application's windows across every display and space, not only the shown
        // ones.
        const int count = int(
            std::count_if(windows.begin(), windows.end(), [&](const sim::SimWindow* w) { return w->pid == pid; }));
        picture.applications.push_back({ .pid = pid,
            .name = applicationName(desktop, pid),
            .bundleIdentifier = app->bundleIdentifier.value_or(""),
            .windows = count,
            .hidden = launching.isHidden(pid) });
    }
    return picture;
}

} // namespace kavelo::simview
