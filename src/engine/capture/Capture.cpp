#include "engine/capture/Capture.h"

#include "async/Yield.h"
#include "base/Clock.h"
#include "engine/Log.h"
#include "engine/adapters/Adapters.h"
#include "engine/adapters/SafariPrivacy.h"
#include "engine/capture/IntegrationMerge.h"
#include "engine/model/NativeTabs.h"
#include "engine/windows/Accessibility.h"
#include "engine/windows/DesktopSpaces.h"
#include "engine/windows/Displays.h"
#include "engine/windows/FullscreenCaptureMerge.h"
#include "platform/Platform.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kavelo::Capture {

namespace {

using platform::Logger;

constexpr std::string_view safariUnverified = "Safari: skipped windows whose browsing privacy could not be verified.";
constexpr std::string_view unreadableDisplay = "A display whose frame or scale could not be read was left out.";

bool isFinite(const DisplaySnapshot& display)
{
    return display.frame.isFinite() && display.visibleFrame.isFinite() && std::isfinite(display.scale);
}

bool isFinite(const WindowSnapshot& window)
{
    return window.frame.isFinite() && window.normalizedFrame.isFinite();
}

// Names compare as the user's language sorts them, without regard to letter case.
QCollator nameCollator()
{
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

void logIntegration(
    const ContextAdapter& adapter, const std::optional<AppContext>& context, const std::optional<std::string>& failure)
{
    const std::size_t urls = context ? context->urlCount() : 0;
    Log::capture().info({ "adapter ", Logger::publicValue(adapter.id()), " captured ", urls, " urls" });
    if (failure)
        Log::capture().error(
            { "adapter ", Logger::publicValue(adapter.id()), " failed: ", Logger::publicValue(*failure) });
}

// One application's windows: the live ones and their snapshots, and for Safari the windows its
// privacy check verified (with the ones on desktops not shown), for its integration to check too.
struct ApplicationWindows {
    std::vector<LiveWindow> live;
    std::vector<WindowSnapshot> windows;
    std::optional<std::vector<LiveWindow>> checked;
};

// What one capture reads once and collects as it goes.
struct Walk {
    std::vector<DisplaySnapshot> displays;
    std::vector<NativeDesktop> desktops;
    std::vector<std::string> notes;

    std::optional<DesktopSnapshot> desktopOf(std::uint32_t windowID, const std::optional<std::string>& displayID) const
    {
        return DesktopSpaces::reference(windowID, desktops, displayID);
    }

    WindowSnapshot snapshotOf(const LiveWindow& live) const
    {
        const LiveWindowInfo& info = live.info;
        const auto display = Displays::display(info.frame, displays);
        std::optional<std::string> displayID;
        if (display)
            displayID = display->id;
        std::optional<DesktopSnapshot> desktop;
        if (!info.isFullscreen)
            desktop = DesktopSpaces::reference(live.windowID, desktops, displayID);
        const Rect reference = display ? display->frame : displays.empty() ? Rect() : displays.front().frame;
        return WindowSnapshot(info.title, info.subrole, info.documentURL, info.frame, std::move(displayID),
            std::move(desktop), Displays::normalize(info.frame, reference), info.isMinimized, info.isFullscreen, true,
            info.index);
    }

    // The windows of one application, read and made into snapshots: Safari's verified normal
    // windows only, the others with the windows only the window server lists (full screen, other
    // desktops), each with a readable frame.
    ApplicationWindows windowsOf(std::int32_t pid, const std::string& name, bool recoverHidden, bool isSafari)
    {
        std::vector<LiveWindow> live = Accessibility::windows(pid, recoverHidden);
        std::optional<std::vector<LiveWindow>> checked;
        if (isSafari) {
            // The windows just read are the ones checked. Without recovery, the windows on desktops
            // not shown are read for the check alone: a normal one there, not captured, is no
            // window whose privacy could not be verified.
            checked = recoverHidden ? live : Accessibility::windows(pid, true);
            const std::set<std::uint32_t> normal = SafariPrivacy::normalWindowIDs(*checked);
            const std::size_t before = live.size();
            std::erase_if(live, [&](const LiveWindow& w) { return !w.windowID || !normal.contains(*w.windowID); });
            // The note says that something was skipped, so it appears only when something was: a
            // window accessibility lists, or one that only the window server lists (on another
            // desktop), which Safari never takes in unchecked.
            if (normal.empty() && (live.size() < before || !Accessibility::hiddenWindows(pid, {}).empty()))
                notes.emplace_back(safariUnverified);
        }

        std::vector<WindowSnapshot> windows;
        windows.reserve(live.size());
        for (const LiveWindow& window : live)
            windows.push_back(snapshotOf(window));

        std::vector<HiddenWindowCandidate> candidates;
        if (!isSafari) {
            std::set<std::uint32_t> known;
            for (const LiveWindow& window : live) {
                if (window.windowID)
                    known.insert(*window.windowID);
            }
            candidates = Accessibility::hiddenWindows(pid, known);
        }
        const FullscreenCaptureMerge::DesktopLookup lookup
            = [this](std::uint32_t windowID, const std::optional<std::string>& displayID) {
                  return desktopOf(windowID, displayID);
              };
        windows = FullscreenCaptureMerge::apply(std::move(windows), candidates, displays, lookup);

        const std::size_t readable = windows.size();
        std::erase_if(windows, [](const WindowSnapshot& w) { return !isFinite(w); });
        if (windows.size() < readable)
            notes.push_back(name + ": a window whose frame could not be read was left out.");
        return { std::move(live), std::move(windows), std::move(checked) };
    }
};

} // namespace

const std::set<std::string, std::less<>>& alwaysExcluded()
{
    static const std::set<std::string, std::less<>> set { "com.1password.1password", "com.agilebits.onepassword7",
        "com.bitwarden.desktop", "com.apple.keychainaccess", "com.apple.SecurityAgent", "com.apple.Passwords" };
    return set;
}

async::Task<WorkspaceSnapshot> snapshot(Options options)
{
    co_return co_await snapshot(std::move(options), Adapters::all());
}

async::Task<WorkspaceSnapshot> snapshot(Options options, std::vector<const ContextAdapter*> adapters)
{
    Walk walk;
    for (DisplaySnapshot& display : Displays::current()) {
        if (isFinite(display))
            walk.displays.push_back(std::move(display));
        else if (std::find(walk.notes.begin(), walk.notes.end(), unreadableDisplay) == walk.notes.end())
            walk.notes.emplace_back(unreadableDisplay);
    }
    walk.desktops = DesktopSpaces::current();

    std::set<std::string, std::less<>> excluded = alwaysExcluded();
    excluded.insert(options.excludedBundleIdentifiers.begin(), options.excludedBundleIdentifiers.end());
    excluded.insert(std::string(programBundleIdentifier));

    std::vector<ApplicationSnapshot> applications;
    for (const platform::RunningApplication& running : platform::current().applications().runningApplications()) {
        if (running.activationPolicy != platform::ActivationPolicy::Regular || !running.bundleIdentifier
            || excluded.contains(*running.bundleIdentifier))
            continue;
        co_await async::yield();

        const std::string& bundle = *running.bundleIdentifier;
        const std::string name = running.localizedName.value_or(bundle);
        ApplicationWindows read = walk.windowsOf(
            running.processIdentifier, name, options.recoverHidden, bundle == SafariPrivacy::bundleIdentifier);
        std::vector<WindowSnapshot> windows = std::move(read.windows);

        std::optional<AppContext> context;
        const ContextAdapter* adapter = Adapters::adapter(adapters, bundle, options.enabledAdapters);
        if (adapter) {
            // Safari's integration checks the windows just checked, not read again.
            AdapterCaptureResult result;
            if (read.checked)
                result = co_await adapter->captureWithWindows(bundle, std::move(*read.checked));
            else
                result = co_await adapter->capture(bundle);
            IntegrationMerge::Merged merged = IntegrationMerge::apply(
                { bundle, name, std::move(windows), std::move(read.live) }, result, options.excludedDomains);
            windows = std::move(merged.windows);
            context = std::move(merged.context);
            walk.notes.insert(walk.notes.end(), merged.notes.begin(), merged.notes.end());
            logIntegration(*adapter, context, result.failure);
        }

        ApplicationSnapshot application(bundle, name, running.bundleURL, std::move(windows), std::move(context));
        applications.push_back(NativeTabs::collapse(std::move(application)));
    }

    const QCollator collator = nameCollator();
    std::stable_sort(applications.begin(), applications.end(),
        [&collator](const ApplicationSnapshot& a, const ApplicationSnapshot& b) {
            return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
        });

    std::size_t windowCount = 0;
    for (const ApplicationSnapshot& application : applications)
        windowCount += application.windows.size();
    Log::capture().info({ "captured ", applications.size(), " apps, ", windowCount, " windows" });

    std::vector<DesktopSnapshot> desktops;
    desktops.reserve(walk.desktops.size());
    for (const NativeDesktop& desktop : walk.desktops)
        desktops.emplace_back(desktop.displayID, desktop.index, desktop.uuid);

    WorkspaceSnapshot snapshot(
        Clock::current().wallNow(), std::move(walk.displays), std::move(desktops), std::move(applications));
    if (!walk.notes.empty())
        snapshot.notes = std::move(walk.notes);
    co_return snapshot;
}

} // namespace kavelo::Capture
