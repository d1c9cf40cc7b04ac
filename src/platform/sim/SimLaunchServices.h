#pragma once

#include "base/Clock.h"
#include "base/Url.h"
#include "platform/Launching.h"
#include "platform/sim/SimDesktop.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo::sim {

// A window an application shows by itself: at launch (the windows it brings back on its own, a
// splash screen) or when it is asked for a new one.
struct SimAppWindow {
    SimDesktop::WindowSetup setup; // `pid` is filled in
    // When it appears, counted from the moment the process runs (launch) or the request is
    // answered (reopen).
    std::chrono::nanoseconds after { 0 };
    // A splash window: it closes this long after it appeared.
    std::optional<std::chrono::nanoseconds> closeAfter {};
    // Makes the window; default SimDesktop::addWindow. For windows another facility of the
    // simulation also keeps state for (the script host's browser and file-manager windows).
    std::function<SimWindow&(SimDesktop&, const SimDesktop::WindowSetup&)> make {};
};

// What an application does when a running instance is opened again (the platform's reopen).
enum class SimReopen {
    NewWindow, // shows its `reopenWindow` when it has no window
    Nothing,
    NewInstance, // starts another process, which shows the launch windows
};

// What an application does when asked to quit.
enum class SimQuit {
    Quits, // after quitTime
    Refuses, // the request is not delivered
    StaysWithUnsavedChanges, // accepted, but it stays to ask about unsaved changes
};

// One application installed on the simulated computer and how it behaves.
struct SimInstalledApplication {
    std::string bundleIdentifier {};
    std::string name {};
    // The bundle's location; default "file:///Applications/<name>.app/".
    std::optional<Url> location {};
    platform::ActivationPolicy activationPolicy = platform::ActivationPolicy::Regular;
    // The path of the icon file the bundle carries (PNG or SVG), if any.
    std::optional<std::string> iconFile {};

    // Launching: the open request is answered after launchTime, when the process runs.
    std::chrono::nanoseconds launchTime { std::chrono::milliseconds(500) };
    std::optional<platform::PlatformError> launchError {}; // every open request fails with it
    bool answersWithNothing = false; // the answer holds neither an application nor an error
    std::vector<SimAppWindow> windows {}; // shown after launching; none: it never shows a window

    // Opening a running instance again.
    SimReopen reopen = SimReopen::NewWindow;
    std::chrono::nanoseconds reopenTime { std::chrono::milliseconds(100) };
    SimAppWindow reopenWindow { .setup = { .frame = { 100, 100, 800, 600 }, .title = "Untitled" },
        .after = std::chrono::milliseconds(300) };

    // Opening documents: one window per document, documentTime after the request was answered.
    std::chrono::nanoseconds documentTime { std::chrono::milliseconds(400) };
    std::set<std::string, std::less<>> documentsNeverShown {}; // paths whose window never appears
    std::optional<platform::PlatformError> documentError {}; // document requests fail with it
    // Makes a document's window; default SimDesktop::addWindow with the setup given.
    std::function<SimWindow&(SimDesktop&, const SimDesktop::WindowSetup&, const Url&)> makeDocumentWindow {};

    // Hiding and quitting (the default of every process of this application).
    bool refusesHide = false;
    SimQuit quit = SimQuit::Quits;
    std::chrono::nanoseconds quitTime { std::chrono::milliseconds(200) };
};

// How one running process answers hide and terminate.
struct SimRunningBehaviour {
    bool refusesHide = false;
    SimQuit quit = SimQuit::Quits;
    std::chrono::nanoseconds quitTime { std::chrono::milliseconds(200) };
};

// One open request as it reached the platform.
struct SimOpenRequest {
    enum class Kind { Application, Documents };
    Kind kind = Kind::Application;
    Url applicationURL;
    std::vector<Url> urls;
    platform::OpenConfiguration configuration;
    MonotonicTime at;
};

// Launch Services and the workspace's launching of the simulated computer: which applications are
// installed where, launching them, reopening running ones, opening documents with them, and how
// running applications answer hide and terminate.
//
// Answers arrive as the platform's do: the completion handler runs later on the executor of the
// task that made the request (a timer on its clock), never inside the request, except for a
// location where no application is installed, which fails at once. What the application does
// afterwards (its windows appearing, a splash window closing, quitting) is scheduled on the
// desktop (SimDesktop::schedule) and shows when the desktop is next looked at.
class SimLaunchServices final : public platform::Launching {
public:
    explicit SimLaunchServices(SimDesktop& desktop);
    ~SimLaunchServices() override;
    SimLaunchServices(const SimLaunchServices&) = delete;
    SimLaunchServices& operator=(const SimLaunchServices&) = delete;

    // Installs an application (replacing one with the same bundle identifier).
    SimInstalledApplication& install(SimInstalledApplication application);
    // Removes it: its bundle no longer exists and no lookup finds it. Running processes go on.
    void uninstall(std::string_view bundleIdentifier);
    SimInstalledApplication* installed(std::string_view bundleIdentifier);
    // The installed application whose bundle is at `location` (trailing "/" ignored).
    SimInstalledApplication* installedAt(const Url& location);
    // Whether `path` is the bundle of an installed application or lies inside one.
    bool isInsideInstalledBundle(std::string_view path) const;

    // How the running process `pid` answers hide and terminate; made from its installed
    // application's defaults on first use.
    SimRunningBehaviour& behaviour(std::int32_t pid);
    bool isHidden(std::int32_t pid) const { return m_hidden.contains(pid); }

    // Observation.
    const std::vector<SimOpenRequest>& requests() const { return m_requests; }
    const std::vector<std::int32_t>& hideRequests() const { return m_hideRequests; }
    const std::vector<std::int32_t>& terminateRequests() const { return m_terminateRequests; }
    // Every address given to openURL, in order.
    const std::vector<Url>& openedURLs() const { return m_openedURLs; }

    // platform::Launching
    std::optional<Url> urlForApplication(std::string_view bundleIdentifier) override;
    std::optional<std::string> bundleIdentifierOfApplication(const Url& applicationURL) override;
    std::optional<std::string> iconFileOfApplication(const Url& applicationURL) override;
    void openApplication(const Url& applicationURL, const platform::OpenConfiguration& configuration,
        platform::OpenCompletionHandler completionHandler) override;
    void openURLs(const std::vector<Url>& urls, const Url& applicationURL,
        const platform::OpenConfiguration& configuration, platform::OpenCompletionHandler completionHandler) override;
    // System Settings' addresses open its pages (the accessibility page: SimDesktop::showTrustSettings);
    // no other application of the simulated computer handles addresses.
    bool openURL(const Url& url) override;

    // The running-applications facility's hide and terminate.
    bool hide(std::int32_t pid);
    // The person brings a hidden application back (clicks it in the Dock).
    void unhide(std::int32_t pid) { m_hidden.erase(pid); }
    bool terminate(std::int32_t pid);

private:
    // Who answers an open request and when.
    struct Opening {
        std::string bundleIdentifier;
        bool starts = false; // a new process handles it
        std::int32_t instance = 0; // otherwise this running instance
        std::chrono::nanoseconds delay { 0 }; // until the answer
    };
    // What every open request does first: settles the desktop, records the request and finds the
    // installed application. None when none is installed at the location; the handler has then had
    // its answer.
    std::optional<Opening> beginOpen(SimOpenRequest::Kind kind, const Url& applicationURL, const std::vector<Url>& urls,
        const platform::OpenConfiguration& configuration, const platform::OpenCompletionHandler& completionHandler);
    // After the opening's delay, on the requesting task's executor: hands the handler what `answer`
    // makes of the installed application, or the not-found error when it has gone since.
    void answerLater(const Opening& opening, platform::OpenCompletionHandler completionHandler,
        std::function<platform::OpenResult(const SimInstalledApplication&)> answer);
    // Starts a process of the application and schedules its launch windows.
    std::int32_t startProcess(const SimInstalledApplication& application);
    void scheduleWindow(std::int32_t pid, const SimAppWindow& window);
    void scheduleDocuments(std::int32_t pid, const SimInstalledApplication& application, const std::vector<Url>& urls);
    std::optional<std::int32_t> runningInstance(std::string_view bundleIdentifier);
    platform::RunningApplication record(std::int32_t pid);

    SimDesktop& d;
    std::map<std::string, SimInstalledApplication, std::less<>> m_installed;
    std::map<std::int32_t, SimRunningBehaviour> m_behaviours;
    std::set<std::int32_t> m_hidden;
    std::vector<SimOpenRequest> m_requests;
    std::vector<std::int32_t> m_hideRequests;
    std::vector<std::int32_t> m_terminateRequests;
    std::vector<Url> m_openedURLs;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace kavelo::sim
