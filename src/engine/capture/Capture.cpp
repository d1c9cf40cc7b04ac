#include "engine/capture/Capture.h"

#include "async/Yield.h"
#include "base/Clock.h"
#include "engine/Log.h"
#include "engine/adapters/Adapters.h"
#include "engine/adapters/SafariPrivacy.h"
#include "engine/capture/CaptureFilter.h"
#include "engine/capture/ScriptWindowPairing.h"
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
#include <map>
#include <unordered_set>

namespace kavelo::Capture {

namespace {

using platform::Logger;

constexpr std::string_view safari = "com.apple.Safari";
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

// A coroutine whose steps (applications, windows, the integrations, the filters) share their locals
// across the waits. NOLINTNEXTLINE(readability-function-cognitive-complexity)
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
        const bool isSafari = bundle == safari;

        std::vector<LiveWindow> live = Accessibility::windows(running.processIdentifier, options.recoverHidden);
        if (isSafari) {
            const std::set<std::uint32_t> normal = SafariPrivacy::normalWindowIDs(running.processIdentifier);
            const std::size_t before = live.size();
            std::erase_if(live, [&](const LiveWindow& w) { return !w.windowID || !normal.contains(*w.windowID); });
            // The note says that something was skipped, so it appears only when something was: a
            // window accessibility lists, or one that only the window server lists (on another
            // desktop), which Safari never takes in unchecked.
            if (normal.empty()
                && (live.size() < before || !Accessibility::hiddenWindows(running.processIdentifier, {}).empty()))
                walk.notes.emplace_back(safariUnverified);
        }

        std::vector<WindowSnapshot> windows;
        windows.reserve(live.size());
        for (const LiveWindow& window : live)
            windows.push_back(walk.snapshotOf(window));

        std::vector<HiddenWindowCandidate> candidates;
        if (!isSafari) {
            std::set<std::uint32_t> known;
            for (const LiveWindow& window : live) {
                if (window.windowID)
                    known.insert(*window.windowID);
            }
            candidates = Accessibility::hiddenWindows(running.processIdentifier, known);
        }
        const FullscreenCaptureMerge::DesktopLookup lookup
            = [&walk](std::uint32_t windowID, const std::optional<std::string>& displayID) {
                  return walk.desktopOf(windowID, displayID);
              };
        windows = FullscreenCaptureMerge::apply(std::move(windows), candidates, walk.displays, lookup);

        const std::size_t readable = windows.size();
        std::erase_if(windows, [](const WindowSnapshot& w) { return !isFinite(w); });
        if (windows.size() < readable)
            walk.notes.push_back(name + ": a window whose frame could not be read was left out.");

        std::optional<AppContext> context;
        const ContextAdapter* adapter = Adapters::adapter(adapters, bundle, options.enabledAdapters);
        if (adapter) {
            const AdapterCaptureResult result = co_await adapter->capture(bundle);
            const std::size_t before = windows.size();
            bool leftOutUnknown = false;

            // Script windows are paired against every window, so that a look-alike anywhere keeps
            // a pair from being taken as certain.
            std::map<std::int64_t, std::int64_t> pairs;
            if (result.scriptWindows)
                pairs = ScriptWindowPairing::pair(*result.scriptWindows, windows);

            std::erase_if(
                windows, [&](const WindowSnapshot& w) { return result.excludedWindowIndices.contains(w.index); });

            if (result.scriptWindows) {
                std::unordered_set<std::int64_t> privateIndices;
                std::unordered_set<std::int64_t> normalIndices;
                bool unpairedPrivate = false;
                for (const ScriptWindow& scriptWindow : *result.scriptWindows) {
                    const auto paired = pairs.find(scriptWindow.number);
                    if (paired == pairs.end())
                        unpairedPrivate = unpairedPrivate || scriptWindow.mayBePrivate;
                    else if (scriptWindow.mayBePrivate)
                        privateIndices.insert(paired->second);
                    else
                        normalIndices.insert(paired->second);
                }
                if (unpairedPrivate) {
                    // Any window not paired with a normal window may be the private one.
                    const std::size_t count = windows.size();
                    std::erase_if(windows, [&](const WindowSnapshot& w) { return !normalIndices.contains(w.index); });
                    leftOutUnknown = windows.size() < count;
                } else {
                    std::erase_if(windows, [&](const WindowSnapshot& w) { return privateIndices.contains(w.index); });
                }
            }

            if (result.includedWindowIDs) {
                std::unordered_set<std::int64_t> keep;
                for (const LiveWindow& window : live) {
                    if (window.windowID && result.includedWindowIDs->contains(*window.windowID))
                        keep.insert(window.info.index);
                }
                const std::size_t count = windows.size();
                std::erase_if(windows, [&](const WindowSnapshot& w) { return !keep.contains(w.index); });
                leftOutUnknown = leftOutUnknown || (!isSafari && windows.size() < count);
            }
            if (leftOutUnknown && windows.size() < before)
                walk.notes.push_back(
                    name + ": windows that could not be told apart from private windows were left out.");

            walk.notes.insert(walk.notes.end(), result.notes.begin(), result.notes.end());

            context = result.context;
            if (context && isSafari) {
                for (ContextWindow& window : context->windows) {
                    window.sourceWindowIndex.reset();
                    for (const LiveWindow& candidate : live) {
                        if (window.sourceWindowID && candidate.windowID == window.sourceWindowID) {
                            window.sourceWindowIndex = candidate.info.index;
                            break;
                        }
                    }
                }
            } else if (context && result.scriptWindows) {
                // A script number is no window index: paired context windows take their window's
                // index, the others none.
                for (ContextWindow& window : context->windows) {
                    std::optional<std::int64_t> index;
                    if (window.sourceWindowIndex) {
                        if (const auto paired = pairs.find(*window.sourceWindowIndex); paired != pairs.end())
                            index = paired->second;
                    }
                    window.sourceWindowIndex = index;
                }
            }
            context = CaptureFilter::removingDomains(options.excludedDomains, context);

            if (result.privacyUnverified) {
                // What a private window shows must not be kept, and no window can be told apart from
                // one: the windows stay (frame, desktop, state), their titles and documents do not.
                for (WindowSnapshot& window : windows) {
                    window.title.reset();
                    window.documentURL.reset();
                }
                context.reset();
            }

            const std::size_t urls = context ? context->urlCount() : 0;
            Log::capture().info({ "adapter ", Logger::publicValue(adapter->id()), " captured ", urls, " urls" });
            if (result.failure) {
                walk.notes.push_back(name + ": " + *result.failure);
                Log::capture().error({ "adapter ", Logger::publicValue(adapter->id()),
                    " failed: ", Logger::publicValue(*result.failure) });
            }
            if (result.privacyUnverified)
                walk.notes.push_back(name + ": windows were kept without titles or tabs because "
                    + *result.privacyUnverified + ", so browsing privacy could not be verified.");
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
