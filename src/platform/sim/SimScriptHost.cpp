/*
 * Simulates the host that runs automation scripts against a file manager and several browsers.
 * begin parses the script text; start then chooses a scripted fault, a hang or a normal run. The
 * result is a ScriptRun with a reply time and a finish function; for normal runs the work happens
 * in execute only when finish is called. Per-window scripting state sits in three maps keyed by
 * window number, pruned whenever windows have left the desktop. Per-application settings control
 * permission, reply time, hangs and window order. The constructor installs this host's runner into
 * the desktop, and the destructor restores the previous one.
 */
#include "platform/sim/SimScriptHost.h"

#include "platform/KnownIdentifiers.h"
#include "platform/sim/SimFileManager.h"
#include "platform/sim/SimScriptParser.h"
#include "platform/sim/SimScriptRunner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

namespace kavelo::sim {

namespace {

constexpr std::string_view finderBundle = platform::finderBundleIdentifier;
constexpr std::string_view safariBundle = "com.apple.Safari";

// Scripting name to bundle identifier.
std::optional<std::string> bundleOf(std::string_view scriptingName)
{
    // A name missing from this table makes start use the settings stored under the empty
    // identifier, and makes execute fail with -1728.
    static const std::map<std::string, std::string, std::less<>> names {
        { "Finder", std::string(finderBundle) },
        { "Safari", std::string(safariBundle) },
        { "Google Chrome", "com.google.Chrome" },
        { "Brave Browser", "com.brave.Browser" },
        { "Microsoft Edge", "com.microsoft.edgemac" },
        { "Arc", "company.thebrowser.Browser" },
    };
    const auto it = names.find(scriptingName);
    if (it == names.end())
        return std::nullopt;
    return it->second;
}

// Example: {"a","b"} with '\t' gives "a\tb"; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items, char separator)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += separator;
        out += items[i];
    }
    return out;
}

// A script's result as the host prints it: the text and a line feed.
ScriptOutcome printed(std::string result)
{
    // Status 0, the text with a line feed added, and an empty error text.
    return ScriptOutcome { 0, std::move(result) + "\n", {} };
}

ScriptOutcome executionError(std::string_view message, int number)
{
    // Status 1 with the message in the error text: message "x" and -600 give "0:0: execution
    // error: x (-600)" and a line feed.
    return ScriptOutcome { 1, {},
        "0:0: execution error: " + std::string(message) + " (" + std::to_string(number) + ")\n" };
}

std::string boundsField(const SimWindow& window, bool readable)
{
    // An unreadable field is a bare "@" with no numbers.
    if (!readable)
        return "@";
    const Rect frame = window.frame.standardized();
    const auto whole = [](double value) { return std::to_string(std::llround(value)); };
    // Prints edges rather than size: a frame at (10.4, 20) sized 100 by 50 gives "@10,20,110,70".
    return "@" + whole(frame.minX()) + "," + whole(frame.minY()) + "," + whole(frame.maxX()) + ","
        + whole(frame.maxY());
}

// A run whose outcome is known when it starts; each call of `finish` gives a copy.
ScriptRun answered(std::chrono::nanoseconds duration, ScriptOutcome outcome)
{
    // The outcome is captured once and copied per call, so finish may be called repeatedly.
    return ScriptRun { duration, [outcome = std::move(outcome)] { return ScriptOutcome(outcome); } };
}

std::string lastComponent(const std::string& path)
{
    // The root folder is titled with the volume name, since its last component would be empty.
    if (path == "/")
        return "Macintosh HD";
    const auto slash = path.find_last_of('/');
    // Example: "/Users/a/Docs" gives "Docs"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// MARK: Host

SimScriptHost::SimScriptHost(SimDesktop& desktop)
    : m_desktop(desktop)
    , m_folderExists([&desktop](const std::string& path) { return desktop.files().isFolder(path); })
    , m_runner(std::make_shared<SimScriptRunner>(*this))
{
    // Kept so the destructor can put the previous runner back.
    m_previousRunner = m_desktop.setScriptRunner(m_runner);
}

SimScriptHost::~SimScriptHost()
{
    // Restores only while this host's runner is still the installed one, so a runner someone
    // installed later is left alone.
    if (m_desktop.installedScriptRunner() == m_runner)
        m_desktop.setScriptRunner(std::move(m_previousRunner));
}

SimWindow& SimScriptHost::addFinderWindow(const SimDesktop::WindowSetup& setup, FinderWindowState state)
{
    SimWindow& window = m_desktop.addWindow(setup);
    m_finderWindows[window.number] = std::move(state);
    return window;
}

SimWindow& SimScriptHost::addBrowserWindow(const SimDesktop::WindowSetup& setup, BrowserWindowState state)
{
    // A browser window always has at least one tab, and activeTab is clamped into range: tabs {a,
    // b} with activeTab 5 becomes 1.
    if (state.tabs.empty())
        state.tabs.push_back("chrome://newtab/");
    state.activeTab = std::min(state.activeTab, state.tabs.size() - 1);
    SimWindow& window = m_desktop.addWindow(setup);
    m_browserWindows[window.number] = std::move(state);
    return window;
}

SimWindow& SimScriptHost::addSafariWindow(
    const SimDesktop::WindowSetup& setup, SafariWindowState state, SafariWindowKind kind)
{
    // Same rule as browser windows: at least one tab, and currentTab clamped to the last one.
    if (state.tabs.empty())
        state.tabs.push_back("favorites://");
    state.currentTab = std::min(state.currentTab, state.tabs.size() - 1);
    SimWindow& window = m_desktop.addWindow(setup);
    // The window's element tree depends on the kind; setSafariWindowKind can replace it later.
    window.children = safariWindowTree(kind);
    m_safariWindows[window.number] = std::move(state);
    return window;
}

template <class State> void SimScriptHost::prune(std::map<CGWindowID, State>& states)
{
    // Drops the states of windows the desktop no longer has, so the accessors never hand out state
    // for a closed window.
    std::erase_if(states, [this](const auto& entry) { return !m_desktop.window(entry.first); });
}

FinderWindowState* SimScriptHost::finderWindow(CGWindowID window)
{
    prune(m_finderWindows);
    const auto it = m_finderWindows.find(window);
    return it == m_finderWindows.end() ? nullptr : &it->second;
}

BrowserWindowState* SimScriptHost::browserWindow(CGWindowID window)
{
    prune(m_browserWindows);
    const auto it = m_browserWindows.find(window);
    return it == m_browserWindows.end() ? nullptr : &it->second;
}

SafariWindowState* SimScriptHost::safariWindow(CGWindowID window)
{
    prune(m_safariWindows);
    const auto it = m_safariWindows.find(window);
    return it == m_safariWindows.end() ? nullptr : &it->second;
}

void SimScriptHost::setSafariWindowKind(CGWindowID number, SafariWindowKind kind)
{
    if (auto* window = m_desktop.window(number))
        window->children = safariWindowTree(kind);
}

std::vector<SimElement> SimScriptHost::safariWindowTree(SafariWindowKind kind)
{
    const auto field = [](std::optional<std::string> identifier, std::optional<std::string> description) {
        return SimElement { "AXTextField", std::move(identifier), std::move(description), {} };
    };
    const auto toolbar = [](std::vector<SimElement> items) {
        return SimElement { "AXToolbar", std::nullopt, std::nullopt,
            { SimElement { "AXButton", "SidebarButton", "Sidebar", {} },
                SimElement { "AXGroup", std::nullopt, std::nullopt, std::move(items) } } };
    };
    const SimElement content { "AXGroup", std::nullopt, "web content", {} };
    // Normal, Private and OtherLanguage differ only in the search field's description. Locked has
    // a single group, HiddenToolbar only the content group, and Loading no children at all, which
    // runSafariNewWindow's delayed task later fills in.
    switch (kind) {
    case SafariWindowKind::Normal:
        return { toolbar({ field("WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD", "smart search field") }), content };
    case SafariWindowKind::Private:
        return { toolbar({ field("WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD", "private smart search field") }), content };
    case SafariWindowKind::OtherLanguage:
        return { toolbar({ field("WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD", "campo de búsqueda inteligente") }), content };
    case SafariWindowKind::Locked:
        return { SimElement { "AXGroup", "LockedPrivateBrowsing", "locked", {} } };
    case SafariWindowKind::HiddenToolbar:
        return { content };
    case SafariWindowKind::Loading:
        return {};
    }
    return {};
}

SimScriptHost::AppSettings& SimScriptHost::settings(std::string_view bundleIdentifier)
{
    // Settings are created with defaults on first use, so a setter works for an application the
    // desktop does not know yet.
    auto it = m_settings.find(bundleIdentifier);
    if (it == m_settings.end())
        it = m_settings.emplace(std::string(bundleIdentifier), AppSettings {}).first;
    return it->second;
}

void SimScriptHost::setAutomationAllowed(std::string_view bundleIdentifier, bool allowed)
{
    settings(bundleIdentifier).automationAllowed = allowed;
}

void SimScriptHost::setReplyTime(std::string_view bundleIdentifier, std::chrono::nanoseconds time)
{
    settings(bundleIdentifier).replyTime = time;
}

void SimScriptHost::setHung(std::string_view bundleIdentifier, bool hung)
{
    settings(bundleIdentifier).hung = hung;
}

void SimScriptHost::setScriptingOrder(std::string_view bundleIdentifier, std::vector<CGWindowID> order)
{
    settings(bundleIdentifier).scriptingOrder = std::move(order);
}

void SimScriptHost::failCall(std::size_t call, std::string message)
{
    m_faults[call] = { Fault::Fail, std::move(message) };
}

void SimScriptHost::hangCall(std::size_t call)
{
    m_faults[call] = { Fault::Hang, {} };
}

void SimScriptHost::replyToCall(std::size_t call, std::string output)
{
    m_faults[call] = { Fault::Reply, std::move(output) };
}

std::vector<CGWindowID> SimScriptHost::scriptingWindows(std::string_view bundleIdentifier)
{
    const SimApplication* app = m_desktop.applicationWithBundleIdentifier(bundleIdentifier);
    if (!app)
        return {};
    prune(m_finderWindows);
    prune(m_browserWindows);
    prune(m_safariWindows);
    // A window counts only if it belongs to this application and has Finder, browser or Safari
    // state.
    const auto scriptable = [&](const SimWindow& window) {
        if (window.pid != app->pid)
            return false;
        return m_finderWindows.contains(window.number) || m_browserWindows.contains(window.number)
            || m_safariWindows.contains(window.number);
    };
    std::vector<CGWindowID> order;
    // Windows named in scriptingOrder come first, in that order, skipping missing, foreign or
    // repeated numbers; the rest follow in the desktop's window order. Example: order {7} with
    // scriptable windows 5, 7, 9 gives 7, 5, 9.
    for (const CGWindowID number : settings(bundleIdentifier).scriptingOrder) {
        const SimWindow* window = m_desktop.window(number);
        if (window && scriptable(*window) && std::find(order.begin(), order.end(), number) == order.end())
            order.push_back(number);
    }
    for (const SimWindow* window : m_desktop.windowsInOrder()) {
        if (scriptable(*window) && std::find(order.begin(), order.end(), window->number) == order.end())
            order.push_back(window->number);
    }
    return order;
}

// MARK: Running scripts

ScriptRun SimScriptHost::begin(std::string script)
{
    // The call index is the script's position in m_scripts, counting from 0; failCall, hangCall
    // and replyToCall key their faults by it.
    const std::size_t call = m_scripts.size();
    m_scripts.push_back(script);
    m_desktop.settle();

    // The shapes are disjoint: at most one parser takes a script.
    static constexpr std::array parsers { &parseFinderCapture, &parseSafariCapture, &parseBrowserCapture,
        &parseFinderRestore, &parseSafariNewWindow, &parseSafariTabs, &parseBrowserRestore };
    std::size_t furthest = 0;
    // Each refusal reports how far its parser got, and the syntax error names the furthest point
    // any parser reached.
    for (const auto parse : parsers) {
        ParsedScript parsed = parse(script);
        if (auto* request = std::get_if<ScriptRequest>(&parsed))
            return start(call, std::move(*request));
        furthest = std::max(furthest, std::get<ScriptRefusal>(parsed).at);
    }
    const std::string at = std::to_string(furthest);
    std::string message
        = at + ":" + at + ": syntax error: Expected end of line, etc. but found unknown token. (-2741)\n";
    // A script no parser takes answers a syntax error after 1 ms, without consulting faults or
    // application settings.
    return answered(std::chrono::milliseconds(1), ScriptOutcome { 1, {}, std::move(message) });
}

ScriptRun SimScriptHost::start(std::size_t call, ScriptRequest request)
{
    const auto bundle = bundleOf(request.application);
    // An unknown application name uses, and creates if needed, the settings under the empty
    // identifier.
    const AppSettings& appSettings = settings(bundle.value_or(""));
    const std::chrono::nanoseconds replyTime = appSettings.replyTime.value_or(m_defaultReplyTime);
    // A fault for this call wins over everything else. Hang gives a run with no reply time and no
    // finish function. Reply answers the stored text as it is, with no line feed added. Fail gives
    // execution error -10000 after the reply time.
    if (const auto fault = m_faults.find(call); fault != m_faults.end()) {
        if (fault->second.first == Fault::Hang)
            return ScriptRun { std::nullopt, {} };
        if (fault->second.first == Fault::Reply)
            return answered(replyTime, ScriptOutcome { 0, fault->second.second, {} });
        return answered(
            replyTime, executionError(request.application + " got an error: " + fault->second.second, -10000));
    }
    if (bundle) {
        const SimApplication* app = m_desktop.applicationWithBundleIdentifier(*bundle);
        // A running application marked hung or unresponsive never answers either; a terminated one
        // passes, so execute can report that it isn't running.
        if (app && !app->isTerminated && (appSettings.hung || !app->responsive))
            return ScriptRun { std::nullopt, {} };
    }
    // The request runs only when finish is called, so desktop changes made between begin and
    // finish are visible to it.
    return ScriptRun { replyTime, [this, request = std::move(request)] { return execute(request); } };
}

ScriptOutcome SimScriptHost::execute(const ScriptRequest& request)
{
    m_desktop.settle();
    const auto bundle = bundleOf(request.application);
    // Checked in this order: unknown name (-1728), not running (-600), then automation permission
    // (-1743).
    if (!bundle)
        return executionError("Can't get application \"" + request.application + "\".", -1728);
    const SimApplication* app = m_desktop.applicationWithBundleIdentifier(*bundle);
    if (!app || app->isTerminated)
        return executionError(request.application + " got an error: Application isn't running.", -600);
    if (!settings(*bundle).automationAllowed)
        return executionError("Not authorized to send Apple events to " + request.application + ".", -1743);

    switch (request.kind) {
    case ScriptRequest::Kind::FinderCapture:
        return runFinderCapture(*app);
    case ScriptRequest::Kind::FinderRestore:
        return runFinderRestore(*app, request);
    case ScriptRequest::Kind::BrowserCapture:
        return runBrowserCapture(*app);
    case ScriptRequest::Kind::BrowserRestore:
        return runBrowserRestore(*app, request);
    case ScriptRequest::Kind::SafariCapture:
        return runSafariCapture(*app, request);
    case ScriptRequest::Kind::SafariNewWindow:
        return runSafariNewWindow(*app, request);
    case ScriptRequest::Kind::SafariTabs:
        return runSafariTabs(*app, request);
    }
    // Reached only for a kind value outside the enumeration.
    return executionError("Unknown script.", -2700);
}

ScriptOutcome SimScriptHost::runFinderCapture(const SimApplication&)
{
    std::vector<std::string> lines;
    // One line per window in scripting order: the bounds field, a tab, then the folder's file URL,
    // or nothing after the tab when there is no folder or it cannot be converted.
    for (const CGWindowID number : scriptingWindows(finderBundle)) {
        const auto found = m_finderWindows.find(number);
        if (found == m_finderWindows.end())
            continue;
        const SimWindow& window = *m_desktop.window(number);
        const FinderWindowState& state = found->second;
        // Finder's "URL" of a folder: its percent-encoded file address, with a final "/".
        std::string address;
        if (state.folder) {
            if (const auto url = Url::fromLocalPath(*state.folder, true))
                address = url->text();
        }
        lines.push_back(boundsField(window, state.boundsReadable) + "\t" + address);
    }
    return printed(joined(lines, '\n'));
}

ScriptOutcome SimScriptHost::runFinderRestore(const SimApplication& app, const ScriptRequest& request)
{
    std::string folder = request.folder;
    // Only an absolute path naming an existing folder is accepted.
    if (folder.empty() || folder.front() != '/' || !m_folderExists(folder))
        return executionError("Finder got an error: Can't make file \"" + folder + "\" into type alias.", -1700);
    // Trailing slashes are trimmed, but "/" itself stays: "/a/b//" becomes "/a/b".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    SimDesktop::WindowSetup setup;
    setup.pid = app.pid;
    // New windows are 900 by 600, placed by the desktop's cascade for this process.
    setup.frame = m_desktop.cascadedFrame(app.pid, Size { 900, 600 });
    setup.title = lastComponent(folder);
    addFinderWindow(setup, FinderWindowState { folder, true });
    return printed("");
}

ScriptOutcome SimScriptHost::runBrowserCapture(const SimApplication& app)
{
    std::vector<std::string> lines;
    for (const CGWindowID number : scriptingWindows(*app.bundleIdentifier)) {
        const auto state = m_browserWindows.find(number);
        if (state == m_browserWindows.end())
            continue;
        const std::string bounds = boundsField(*m_desktop.window(number), state->second.boundsReadable);
        // Windows not in normal mode print the private marker instead of tabs; unreadable tabs
        // leave only the bounds field.
        if (state->second.mode != BrowserMode::Normal)
            lines.push_back(bounds + "\t" + std::string(privateWindowMarker));
        else if (!state->second.tabsReadable)
            lines.push_back(bounds);
        else
            lines.push_back(bounds + "\t" + joined(state->second.tabs, '\t'));
    }
    return printed(joined(lines, '\n'));
}

ScriptOutcome SimScriptHost::runBrowserRestore(const SimApplication& app, const ScriptRequest& request)
{
    using What = ScriptRequest::Statement::What;
    for (const ScriptRequest::Statement& statement : request.statements) {
        // NewWindow adds a window with one default tab. When an explicit scripting order exists,
        // the window goes to its front, so later statements reach it as window 1.
        if (statement.what == What::NewWindow) {
            SimDesktop::WindowSetup setup;
            setup.pid = app.pid;
            setup.frame = m_desktop.cascadedFrame(app.pid, Size { 900, 600 });
            setup.title = "New Tab";
            SimWindow& window = addBrowserWindow(setup, BrowserWindowState {});
            auto& order = settings(*app.bundleIdentifier).scriptingOrder;
            if (!order.empty())
                order.insert(order.begin(), window.number);
            continue;
        }
        // Indices are 1-based and recomputed for every statement, so windows opened by earlier
        // statements count.
        const std::vector<CGWindowID> windows = scriptingWindows(*app.bundleIdentifier);
        const auto found = statement.window < 1 || statement.window > static_cast<std::int64_t>(windows.size())
            ? m_browserWindows.end()
            : m_browserWindows.find(windows[static_cast<std::size_t>(statement.window - 1)]);
        // An index out of range fails the script at this statement; statements already applied
        // keep their effect.
        if (found == m_browserWindows.end())
            return executionError(request.application + " got an error: Can't get window "
                    + std::to_string(statement.window) + ". Invalid index.",
                -1719);
        const CGWindowID number = found->first;
        BrowserWindowState& state = found->second;
        // SetActiveTab replaces the active tab's URL; any other statement appends a tab and makes
        // it active. The window title then follows the active tab.
        if (statement.what == What::SetActiveTab) {
            state.tabs[state.activeTab] = statement.url;
        } else {
            state.tabs.push_back(statement.url);
            state.activeTab = state.tabs.size() - 1;
        }
        if (SimWindow* window = m_desktop.window(number))
            window->title = state.tabs[state.activeTab];
    }
    return printed("");
}

ScriptOutcome SimScriptHost::runSafariCapture(const SimApplication& app, const ScriptRequest& request)
{
    std::vector<std::string> lines;
    for (const CGWindowID number : scriptingWindows(*app.bundleIdentifier)) {
        const auto state = m_safariWindows.find(number);
        if (state == m_safariWindows.end())
            continue;
        // Only windows whose numbers the script listed are reported. Windows with unreadable tabs
        // are left out entirely rather than printed without tabs.
        if (std::find(request.allowedIDs.begin(), request.allowedIDs.end(), std::int64_t(number))
            == request.allowedIDs.end())
            continue;
        if (!state->second.tabsReadable)
            continue;
        // Each line is the window number, a tab, then its tab URLs separated by tabs.
        lines.push_back(std::to_string(number) + "\t" + joined(state->second.tabs, '\t'));
    }
    return printed(joined(lines, '\n'));
}

ScriptOutcome SimScriptHost::runSafariNewWindow(const SimApplication& app, const ScriptRequest& request)
{
    SimDesktop::WindowSetup setup;
    setup.pid = app.pid;
    setup.frame = m_desktop.cascadedFrame(app.pid, Size { 900, 600 });
    setup.title = request.url;
    // A zero or negative delay builds the full tree at once. Otherwise the window starts as
    // Loading, and a scheduled task gives it the normal tree. The task does nothing if by then the
    // window is gone or already has children.
    const bool immediate = m_newSafariWindowDelay.count() <= 0;
    SimWindow& window = addSafariWindow(setup, SafariWindowState { { request.url }, 0, true },
        immediate ? SafariWindowKind::Normal : SafariWindowKind::Loading);
    if (!immediate) {
        const CGWindowID number = window.number;
        m_desktop.schedule(m_newSafariWindowDelay, [number](SimDesktop& desktop) {
            if (SimWindow* built = desktop.window(number); built && built->children.empty())
                built->children = safariWindowTree(SafariWindowKind::Normal);
        });
    }
    auto& order = settings(*app.bundleIdentifier).scriptingOrder;
    if (!order.empty())
        order.insert(order.begin(), window.number);
    // The script's output is the new window's number, so the caller can address it later by id.
    return printed(std::to_string(window.number));
}

ScriptOutcome SimScriptHost::runSafariTabs(const SimApplication& app, const ScriptRequest& request)
{
    const std::vector<CGWindowID> windows = scriptingWindows(*app.bundleIdentifier);
    // The id must be among the application's scripting windows, not merely have Safari state.
    const bool listed
        = std::find(windows.begin(), windows.end(), static_cast<CGWindowID>(request.windowID)) != windows.end();
    const auto found = listed ? m_safariWindows.find(static_cast<CGWindowID>(request.windowID)) : m_safariWindows.end();
    if (found == m_safariWindows.end())
        return executionError("Safari got an error: Can't get window 1 whose id = " + std::to_string(request.windowID)
                + ". Invalid index.",
            -1719);
    SafariWindowState& state = found->second;
    // All statements are applied in order, and the title is set once afterwards from the final
    // current tab.
    for (const ScriptRequest::Statement& statement : request.statements) {
        if (statement.what == ScriptRequest::Statement::What::SetCurrentTab) {
            state.tabs[state.currentTab] = statement.url;
        } else {
            state.tabs.push_back(statement.url);
            state.currentTab = state.tabs.size() - 1;
        }
    }
    if (SimWindow* window = m_desktop.window(found->first))
        window->title = state.tabs[state.currentTab];
    return printed("");
}

} // namespace kavelo::sim
