/*
 * Simulates launch services. Installed applications are kept by bundle identifier, each with a
 * location URL. Open requests are recorded, matched to an installed application by that location,
 * and answered later on the current async executor after the launch or reopen time; the answer
 * starts processes in SimDesktop and schedules their windows and document windows. Hide and
 * terminate follow a per-process behaviour copied from the installed application. Most public
 * calls first run d.settle(), and m_alive lets deferred answers detect that this object is gone.
 */
#include "platform/sim/SimLaunchServices.h"

#include "async/Current.h"
#include "async/Executor.h"

#include <algorithm>

namespace kavelo::sim {

namespace {

using platform::OpenResult;
using platform::PlatformError;

// System Settings' own addresses, and the anchor of its accessibility privacy page.
constexpr std::string_view systemSettingsScheme = "x-apple.systempreferences";
constexpr std::string_view accessibilityPrivacyAnchor = "Privacy_Accessibility";

PlatformError notFoundError()
{
    // The answer when nothing is installed at the URL, or when the application was uninstalled
    // before a deferred answer was delivered.
    return PlatformError { "NSCocoaErrorDomain", 260, "The application can’t be opened because it can’t be found." };
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string lastComponent(const std::string& path)
{
    const std::string trimmed = withoutTrailingSlash(path);
    const auto slash = trimmed.rfind('/');
    // For example, "/Users/a/Doc.txt/" gives "Doc.txt", and a path with no slash is returned
    // whole.
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

Url defaultLocation(const std::string& name)
{
    // The default is "/Applications/<name>.app"; if that gives no URL, a fixed URL under
    // /Applications is used.
    if (auto url = Url::fromLocalPath("/Applications/" + name + ".app", true))
        return *url;
    return *Url::parse("file:///Applications/Application.app/");
}

bool runs(SimDesktop& desk, std::int32_t pid)
{
    const auto* app = desk.application(pid);
    return app && !app->isTerminated;
}

// A window an application opens by itself is seen: when its display shows a full-screen space,
// the display switches to the desktop the window opened on, as the system switches to an
// application's new window.
void showOpenedWindow(SimDesktop& desk, const SimWindow& window)
{
    // Only the window's first space counts, and only when it is a desktop while its display shows
    // a full-screen space.
    if (window.spaces.empty())
        return;
    const auto* holder = desk.space(window.spaces.front());
    if (!holder || holder->type != 0)
        return;
    const auto* display = desk.display(holder->display);
    const auto* shown = display ? desk.space(display->currentSpace) : nullptr;
    if (shown && shown->type != 0)
        desk.showSpace(holder->id);
}

} // namespace

SimLaunchServices::SimLaunchServices(SimDesktop& desktop)
    : d(desktop)
{
}

// Deferred deliveries hold this flag through a weak_ptr, so setting it to false turns any pending
// answer into a no-op.
SimLaunchServices::~SimLaunchServices()
{
    *m_alive = false;
}

SimInstalledApplication& SimLaunchServices::install(SimInstalledApplication application)
{
    // Filling the location here is what lets installedAt and isInsideInstalledBundle dereference
    // it without a check.
    if (!application.location)
        application.location = defaultLocation(application.name);
    const std::string key = application.bundleIdentifier;
    // Installing the same bundle identifier again replaces the earlier entry; the returned
    // reference is to the stored entry.
    m_installed[key] = std::move(application);
    return m_installed.at(key);
}

void SimLaunchServices::uninstall(std::string_view bundleIdentifier)
{
    if (const auto it = m_installed.find(bundleIdentifier); it != m_installed.end())
        m_installed.erase(it);
}

SimInstalledApplication* SimLaunchServices::installed(std::string_view bundleIdentifier)
{
    const auto it = m_installed.find(bundleIdentifier);
    return it == m_installed.end() ? nullptr : &it->second;
}

SimInstalledApplication* SimLaunchServices::installedAt(const Url& location)
{
    if (!location.isFileUrl())
        return nullptr;
    // Trailing slashes are ignored, so "/Applications/A.app/" matches "/Applications/A.app"; the
    // first match in identifier order wins.
    const std::string path = withoutTrailingSlash(location.path());
    for (auto& [bundleIdentifier, application] : m_installed) {
        if (withoutTrailingSlash(application.location->path()) == path)
            return &application;
    }
    return nullptr;
}

bool SimLaunchServices::isInsideInstalledBundle(std::string_view path) const
{
    const std::string wanted = withoutTrailingSlash(std::string(path));
    for (const auto& [bundleIdentifier, application] : m_installed) {
        const std::string bundle = withoutTrailingSlash(application.location->path());
        // An empty or root bundle location would match every path, so it is skipped.
        if (bundle.empty() || bundle == "/")
            continue;
        // Appending "/" keeps "/Applications/A.app" from matching "/Applications/A.apple".
        if (wanted == bundle || wanted.starts_with(bundle + "/"))
            return true;
    }
    return false;
}

SimRunningBehaviour& SimLaunchServices::behaviour(std::int32_t pid)
{
    // Made on first use from the installed application's settings, with defaults for unknown or
    // uninstalled processes, then cached, so later edits to the installed entry do not reach it.
    if (const auto it = m_behaviours.find(pid); it != m_behaviours.end())
        return it->second;
    SimRunningBehaviour made;
    if (const auto* app = d.application(pid); app && app->bundleIdentifier) {
        if (const auto* installedApplication = installed(*app->bundleIdentifier)) {
            made.refusesHide = installedApplication->refusesHide;
            made.quit = installedApplication->quit;
            made.quitTime = installedApplication->quitTime;
        }
    }
    return m_behaviours[pid] = made;
}

// MARK: Launching

std::optional<Url> SimLaunchServices::urlForApplication(std::string_view bundleIdentifier)
{
    d.settle();
    if (const auto* application = installed(bundleIdentifier))
        return application->location;
    return std::nullopt;
}

std::optional<std::string> SimLaunchServices::bundleIdentifierOfApplication(const Url& applicationURL)
{
    d.settle();
    if (const auto* application = installedAt(applicationURL))
        return application->bundleIdentifier;
    return std::nullopt;
}

std::optional<std::string> SimLaunchServices::iconFileOfApplication(const Url& applicationURL)
{
    d.settle();
    if (const auto* application = installedAt(applicationURL))
        return application->iconFile;
    return std::nullopt;
}

void SimLaunchServices::openApplication(const Url& applicationURL, const platform::OpenConfiguration& configuration,
    platform::OpenCompletionHandler completionHandler)
{
    const auto opening
        = beginOpen(SimOpenRequest::Kind::Application, applicationURL, {}, configuration, completionHandler);
    if (!opening)
        return;
    // Runs at delivery time against the installed entry as it is then.
    auto answer = [this, opening = *opening](const SimInstalledApplication& application) {
        if (application.launchError)
            return OpenResult { std::nullopt, application.launchError };
        if (application.answersWithNothing)
            return OpenResult {};
        std::int32_t pid = opening.instance;
        // A new process starts when the opening chose to start one, when the instance found at
        // request time has since quit, or when the application reopens as a new instance. With
        // NewWindow, only a running application that has no windows gets its reopen window.
        if (opening.starts || !runs(d, pid) || application.reopen == SimReopen::NewInstance) {
            pid = startProcess(application);
        } else if (application.reopen == SimReopen::NewWindow) {
            const auto windows = d.windowsInOrder();
            const bool windowless
                = std::none_of(windows.begin(), windows.end(), [&](const SimWindow* w) { return w->pid == pid; });
            if (windowless)
                scheduleWindow(pid, application.reopenWindow);
        }
        return OpenResult { record(pid), std::nullopt };
    };
    answerLater(*opening, std::move(completionHandler), std::move(answer));
}

void SimLaunchServices::openURLs(const std::vector<Url>& urls, const Url& applicationURL,
    const platform::OpenConfiguration& configuration, platform::OpenCompletionHandler completionHandler)
{
    const auto opening
        = beginOpen(SimOpenRequest::Kind::Documents, applicationURL, urls, configuration, completionHandler);
    if (!opening)
        return;
    auto answer = [this, opening = *opening, urls](const SimInstalledApplication& application) {
        // documentError always fails the open; launchError fails it only when a process would
        // start.
        if (application.documentError || (opening.starts && application.launchError))
            return OpenResult { std::nullopt,
                application.documentError ? application.documentError : application.launchError };
        if (application.answersWithNothing)
            return OpenResult {};
        const std::int32_t pid
            = opening.starts || !runs(d, opening.instance) ? startProcess(application) : opening.instance;
        scheduleDocuments(pid, application, urls);
        return OpenResult { record(pid), std::nullopt };
    };
    answerLater(*opening, std::move(completionHandler), std::move(answer));
}

bool SimLaunchServices::openURL(const Url& url)
{
    d.settle();
    m_openedURLs.push_back(url);
    // Every URL is recorded, but only System Settings addresses count as opened, and only the
    // accessibility privacy anchor shows the trust settings.
    if (url.scheme() != systemSettingsScheme)
        return false;
    if (url.text().find(accessibilityPrivacyAnchor) != std::string::npos)
        d.showTrustSettings();
    return true;
}

std::optional<SimLaunchServices::Opening> SimLaunchServices::beginOpen(SimOpenRequest::Kind kind,
    const Url& applicationURL, const std::vector<Url>& urls, const platform::OpenConfiguration& configuration,
    const platform::OpenCompletionHandler& completionHandler)
{
    d.settle();
    // The request is recorded before the lookup, so failed opens are recorded too. A missing
    // application is answered synchronously, inside this call.
    m_requests.push_back({ kind, applicationURL, urls, configuration, d.now() });
    const auto* application = installedAt(applicationURL);
    if (!application) {
        completionHandler(OpenResult { std::nullopt, notFoundError() });
        return std::nullopt;
    }
    const auto running = runningInstance(application->bundleIdentifier);
    // For example, with a running instance and no new-instance request, the answer reuses it after
    // reopenTime; otherwise it starts after launchTime, and instance is 0.
    const bool starts = !running || configuration.createsNewApplicationInstance;
    return Opening { .bundleIdentifier = application->bundleIdentifier,
        .starts = starts,
        .instance = running.value_or(0),
        .delay = starts ? application->launchTime : application->reopenTime };
}

void SimLaunchServices::answerLater(const Opening& opening, platform::OpenCompletionHandler completionHandler,
    std::function<OpenResult(const SimInstalledApplication&)> answer)
{
    // The executor current at call time is used. The delivery settles the desktop and looks the
    // application up again by bundle identifier, so an uninstall in the meantime answers with
    // notFoundError.
    async::Executor& executor = async::currentExecutor();
    std::weak_ptr<bool> alive = m_alive;
    auto deliver = [this, alive, bundleIdentifier = opening.bundleIdentifier,
                       completionHandler = std::move(completionHandler), answer = std::move(answer)] {
        const auto living = alive.lock();
        if (!living || !*living)
            return;
        d.settle();
        const auto* application = installed(bundleIdentifier);
        completionHandler(application ? answer(*application) : OpenResult { std::nullopt, notFoundError() });
    };
    executor.scheduleAt(executor.now() + opening.delay, std::move(deliver));
}

std::int32_t SimLaunchServices::startProcess(const SimInstalledApplication& application)
{
    const std::int32_t pid = d.addApplication({ .bundleIdentifier = application.bundleIdentifier,
                                                  .name = application.name,
                                                  .bundleURL = application.location,
                                                  .activationPolicy = application.activationPolicy })
                                 .pid;
    // A new pid gets fresh behaviour from the installed entry, replacing anything cached.
    m_behaviours[pid] = SimRunningBehaviour { application.refusesHide, application.quit, application.quitTime };
    for (const auto& window : application.windows)
        scheduleWindow(pid, window);
    return pid;
}

void SimLaunchServices::scheduleWindow(std::int32_t pid, const SimAppWindow& window)
{
    // Times are absolute from now, and closeAfter counts from the opening time. For example, with
    // after at 1 s and closeAfter at 2 s, the window closes 3 s after scheduling.
    const MonotonicTime at = d.now() + window.after;
    d.scheduleAt(at, [pid, window, at](SimDesktop& desk) {
        // Nothing opens if the process has quit in the meantime.
        if (!runs(desk, pid))
            return;
        SimDesktop::WindowSetup setup = window.setup;
        setup.pid = pid;
        const SimWindow& made = window.make ? window.make(desk, setup) : desk.addWindow(setup);
        showOpenedWindow(desk, made);
        if (window.closeAfter) {
            const CGWindowID number = made.number;
            desk.scheduleAt(at + *window.closeAfter, [number](SimDesktop& later) { later.closeWindow(number); });
        }
    });
}

void SimLaunchServices::scheduleDocuments(
    std::int32_t pid, const SimInstalledApplication& application, const std::vector<Url>& urls)
{
    for (const Url& url : urls) {
        // Listed documents are matched by path without a trailing slash and never get a window.
        if (application.documentsNeverShown.contains(withoutTrailingSlash(url.path())))
            continue;
        auto make = application.makeDocumentWindow;
        // The task copies the window maker and does not refer to the installed entry.
        d.schedule(application.documentTime, [pid, url, make](SimDesktop& desk) {
            if (!runs(desk, pid))
                return;
            // A document already open in this process, matched by its full URL text, is raised
            // instead of opened again.
            for (SimWindow* window : desk.windowsInOrder()) {
                if (window->pid == pid && window->document == url.text()) {
                    desk.raiseWindow(window->number);
                    return;
                }
            }
            SimDesktop::WindowSetup setup;
            setup.pid = pid;
            setup.frame = desk.cascadedFrame(pid, Size { 800, 600 });
            setup.title = lastComponent(url.path());
            setup.document = url.text();
            showOpenedWindow(desk, make ? make(desk, setup, url) : desk.addWindow(setup));
        });
    }
}

std::optional<std::int32_t> SimLaunchServices::runningInstance(std::string_view bundleIdentifier)
{
    // The first process in processOrder that is not terminated and has this bundle identifier.
    for (const auto pid : d.processOrder()) {
        const auto* app = d.application(pid);
        if (app && !app->isTerminated && app->bundleIdentifier == bundleIdentifier)
            return pid;
    }
    return std::nullopt;
}

platform::RunningApplication SimLaunchServices::record(std::int32_t pid)
{
    // The pid must belong to a known application; callers pass one that was just started or found
    // running.
    const auto& app = *d.application(pid);
    return { app.pid, app.bundleIdentifier, app.name, app.bundleURL, app.activationPolicy, app.launchDate,
        app.isTerminated };
}

// MARK: Hiding and quitting

bool SimLaunchServices::hide(std::int32_t pid)
{
    d.settle();
    // Requests are recorded before any check, so refused and invalid ones are listed too.
    m_hideRequests.push_back(pid);
    if (!runs(d, pid) || behaviour(pid).refusesHide)
        return false;
    m_hidden.insert(pid);
    return true;
}

bool SimLaunchServices::terminate(std::int32_t pid)
{
    d.settle();
    m_terminateRequests.push_back(pid);
    if (!runs(d, pid))
        return false;
    const SimRunningBehaviour& answer = behaviour(pid);
    // Refuses answers false. StaysWithUnsavedChanges answers true but leaves the process running.
    // Quits schedules the quit after quitTime and drops the pid from m_hidden straight away.
    switch (answer.quit) {
    case SimQuit::Refuses:
        return false;
    case SimQuit::StaysWithUnsavedChanges:
        return true;
    case SimQuit::Quits:
        break;
    }
    d.schedule(answer.quitTime, [pid](SimDesktop& desk) { desk.quitApplication(pid); });
    m_hidden.erase(pid);
    return true;
}

} // namespace kavelo::sim
