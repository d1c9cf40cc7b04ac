#pragma once

#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimModel.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo::sim {

struct ScriptRequest;

// What one Finder window shows.
struct FinderWindowState {
    // The POSIX path of the folder it shows (without a trailing "/", except the root); none when
    // its target is no folder (Recents, a search).
    std::optional<std::string> folder;
    bool boundsReadable = true;
};

enum class BrowserMode { Normal, Incognito, Unreadable };

// One window of a Chromium-family browser.
struct BrowserWindowState {
    BrowserMode mode = BrowserMode::Normal;
    std::vector<std::string> tabs { "chrome://newtab/" }; // addresses in tab order; never empty
    std::size_t activeTab = 0;
    bool tabsReadable = true; // false: reading its tabs fails
    bool boundsReadable = true;
};

// What Safari's accessibility tree shows for a window: a normal window has a toolbar holding the
// address field of normal browsing; the others lack it in their own way.
enum class SafariWindowKind {
    Normal,
    Private, // the address field carries another description
    Locked, // no toolbar, a locked-window group instead
    HiddenToolbar, // no toolbar
    OtherLanguage, // the field's description in another language
    Loading, // not yet built: no children at all
};

// One Safari window. Its scripting id is its window-server number; what its accessibility tree
// shows is the window's `children` (see SimScriptHost::safariWindowTree).
struct SafariWindowState {
    std::vector<std::string> tabs { "favorites://" };
    std::size_t currentTab = 0;
    bool tabsReadable = true;
};

// What the host printed when a script ended, as the system's script host does: the result on its
// output with a final line feed, or an error message on its error output with status 1.
struct ScriptOutcome {
    int status = 0;
    std::string output;
    std::string errorOutput;

    friend bool operator==(const ScriptOutcome&, const ScriptOutcome&) = default;
};

// One script handed to the host: how long it takes, and what it does at its end.
struct ScriptRun {
    // None: the application never answers (the caller's time-out ends the wait).
    std::optional<std::chrono::nanoseconds> duration;
    // Carries the script out against the scene as it is at that moment; called at most once, at
    // the end of `duration`, and never when the caller gave up first.
    std::function<ScriptOutcome()> finish;
};

// The simulated desktop's script host: the application side of automation. It keeps, per
// application, what the scripting interfaces of the file manager, the four Chromium-family
// browsers and Safari report (folders, modes, tabs), beside the desktop's own windows, and
// answers exactly the scripts the integrations send:
//
//   the file-manager capture and restore (one folder per script);
//   the browser capture and restore ("tell application <name>" for Google Chrome, Brave Browser,
//   Microsoft Edge and Arc);
//   Safari's capture, new window and tabs.
//
// It parses strictly: a text literal ends only at a double quote that no backslash escapes (the
// escapes are \" \\ \n \r \t; line breaks may stand in a literal as they are), and any other text
// is a syntax error with the host's message and number (-2741). Each script's reply is what the
// application shows when the script ends; its effects (new windows, tabs, folders) happen then.
//
// Applications are addressed by their scripting names. A script addressed to an application that
// is not running fails (-600); automation can be refused per application (-1743); an application
// can be slow (reply time, on the desktop's clock), hung (never answers), or not answer because
// it does not respond at all. Faults can be injected by call number.
//
// A host is the desktop's script runner while it exists: its constructor installs a
// SimScriptRunner over it (SimDesktop::setScriptRunner), its destructor takes it out again.
class SimScriptHost {
public:
    explicit SimScriptHost(SimDesktop& desktop);
    ~SimScriptHost();
    SimScriptHost(const SimScriptHost&) = delete;
    SimScriptHost& operator=(const SimScriptHost&) = delete;

    SimDesktop& desktop() { return m_desktop; }

    // Building the scene: each adds a desktop window (see SimDesktop::addWindow) that the
    // application's scripting interface also lists. Safari windows get the accessibility tree of
    // their kind.
    SimWindow& addFinderWindow(const SimDesktop::WindowSetup& setup, FinderWindowState state);
    SimWindow& addBrowserWindow(const SimDesktop::WindowSetup& setup, BrowserWindowState state);
    SimWindow& addSafariWindow(const SimDesktop::WindowSetup& setup, SafariWindowState state,
        SafariWindowKind kind = SafariWindowKind::Normal);

    // The application-side state of a window (nullptr when it has none or was closed).
    FinderWindowState* finderWindow(CGWindowID window);
    BrowserWindowState* browserWindow(CGWindowID window);
    SafariWindowState* safariWindow(CGWindowID window);
    // Changes what Safari's accessibility tree shows for the window.
    void setSafariWindowKind(CGWindowID window, SafariWindowKind kind);
    static std::vector<SimElement> safariWindowTree(SafariWindowKind kind);

    // The application's scriptable windows in its scripting order: the order set with
    // setScriptingOrder first, then the others front to back.
    std::vector<CGWindowID> scriptingWindows(std::string_view bundleIdentifier);
    void setScriptingOrder(std::string_view bundleIdentifier, std::vector<CGWindowID> order);

    // Per application, by bundle identifier.
    void setAutomationAllowed(std::string_view bundleIdentifier, bool allowed); // default allowed
    void setReplyTime(std::string_view bundleIdentifier, std::chrono::nanoseconds time);
    void setHung(std::string_view bundleIdentifier, bool hung);
    // Every application's reply time unless set on its own (default 20 ms).
    void setDefaultReplyTime(std::chrono::nanoseconds time) { m_defaultReplyTime = time; }

    // How long a window that Safari opens takes to build its toolbar (default 300 ms); until
    // then it shows no toolbar and is not verified.
    void setNewSafariWindowDelay(std::chrono::nanoseconds delay) { m_newSafariWindowDelay = delay; }
    // Which folders exist, for the file manager's restore (default: the simulated computer's folders,
    // SimFileManager::isFolder).
    void setFolderExists(std::function<bool(const std::string&)> exists) { m_folderExists = std::move(exists); }

    // Makes the call with this 0-based number (counting every script the host was given) fail
    // with an execution error, or never answer.
    void failCall(std::size_t call, std::string message = "The simulated automation failed.");
    void hangCall(std::size_t call);
    // Makes that call succeed with `output` as the host's printed output, doing nothing else.
    void replyToCall(std::size_t call, std::string output);

    // Starts one script.
    ScriptRun begin(std::string script);

    // Every script given so far, in order.
    const std::vector<std::string>& scripts() const { return m_scripts; }
    std::size_t callCount() const { return m_scripts.size(); }

private:
    struct AppSettings {
        bool automationAllowed = true;
        std::optional<std::chrono::nanoseconds> replyTime;
        bool hung = false;
        std::vector<CGWindowID> scriptingOrder;
    };
    enum class Fault { Fail, Hang, Reply };

    AppSettings& settings(std::string_view bundleIdentifier);
    // The run of a parsed script: its faults by call number, its application's reply time.
    ScriptRun start(std::size_t call, ScriptRequest request);
    ScriptOutcome execute(const ScriptRequest& request);
    ScriptOutcome runFinderCapture(const SimApplication& app);
    ScriptOutcome runFinderRestore(const SimApplication& app, const ScriptRequest& request);
    ScriptOutcome runBrowserCapture(const SimApplication& app);
    ScriptOutcome runBrowserRestore(const SimApplication& app, const ScriptRequest& request);
    ScriptOutcome runSafariCapture(const SimApplication& app, const ScriptRequest& request);
    ScriptOutcome runSafariNewWindow(const SimApplication& app, const ScriptRequest& request);
    ScriptOutcome runSafariTabs(const SimApplication& app, const ScriptRequest& request);
    template <class State> void prune(std::map<CGWindowID, State>& states);

    SimDesktop& m_desktop;
    std::map<CGWindowID, FinderWindowState> m_finderWindows;
    std::map<CGWindowID, BrowserWindowState> m_browserWindows;
    std::map<CGWindowID, SafariWindowState> m_safariWindows;
    std::map<std::string, AppSettings, std::less<>> m_settings;
    std::map<std::size_t, std::pair<Fault, std::string>> m_faults;
    std::chrono::nanoseconds m_defaultReplyTime { std::chrono::milliseconds(20) };
    std::chrono::nanoseconds m_newSafariWindowDelay { std::chrono::milliseconds(300) };
    std::function<bool(const std::string&)> m_folderExists;
    std::vector<std::string> m_scripts;
    std::shared_ptr<platform::ScriptRunner> m_runner;
    std::shared_ptr<platform::ScriptRunner> m_previousRunner;
};

} // namespace kavelo::sim
