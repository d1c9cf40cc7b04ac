#include "platform/sim/SimScriptHost.h"

#include "platform/KnownIdentifiers.h"
#include "platform/sim/SimFileManager.h"
#include "platform/sim/SimScriptRunner.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace kavelo::sim {

namespace {

constexpr std::string_view finderBundle = platform::finderBundleIdentifier;
constexpr std::string_view safariBundle = "com.apple.Safari";
constexpr std::string_view privateMarker = "__KAVELO_PRIVATE_WINDOW__";

// Scripting name to bundle identifier.
std::optional<std::string> bundleOf(std::string_view scriptingName)
{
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

bool isBrowserName(std::string_view name)
{
    return name == "Google Chrome" || name == "Brave Browser" || name == "Microsoft Edge" || name == "Arc";
}

const std::string joinListHandler = "on joinList(lst, delim)\n"
                                    "    set {tid, AppleScript's text item delimiters} to {AppleScript's text item "
                                    "delimiters, delim}\n"
                                    "    set out to lst as text\n"
                                    "    set AppleScript's text item delimiters to tid\n"
                                    "    return out\n"
                                    "end joinList\n";

std::string boundsLines(std::string_view reference)
{
    return "        set b to \"@\"\n"
           "        try\n"
           "            set {x1, y1, x2, y2} to bounds of "
        + std::string(reference)
        + "\n"
          "            set b to \"@\" & x1 & \",\" & y1 & \",\" & x2 & \",\" & y2\n"
          "        end try\n";
}

const std::string finderCaptureBody = "    set out to {}\n"
                                      "    repeat with i from 1 to (count of Finder windows)\n"
    + boundsLines("Finder window i")
    + "        set p to \"\"\n"
      "        try\n"
      "            set p to URL of (target of Finder window i)\n"
      "        end try\n"
      "        set end of out to b & (ASCII character 9) & p\n"
      "    end repeat\n"
      "end tell\n"
      "return my joinList(out, linefeed)";

const std::string browserCaptureBody = "    set out to {}\n"
                                       "    repeat with w in windows\n"
    + boundsLines("w")
    + "        set m to \"\"\n"
      "        try\n"
      "            set m to mode of w\n"
      "        end try\n"
      "        if m is \"normal\" then\n"
      "            try\n"
      "                set end of out to b & (ASCII character 9) & my joinList(URL of every tab of w, ASCII "
      "character 9)\n"
      "            on error\n"
      "                set end of out to b\n"
      "            end try\n"
      "        else\n"
      "            set end of out to b & (ASCII character 9) & \""
    + std::string(privateMarker)
    + "\"\n"
      "        end if\n"
      "    end repeat\n"
      "end tell\n"
      "return my joinList(out, linefeed)";

const std::string safariCaptureBody = "    set out to {}\n"
                                      "    repeat with w in windows\n"
                                      "        if (id of w) is in allowedIDs then\n"
                                      "            try\n"
                                      "                set end of out to ((id of w) as text) & (ASCII character 9) & "
                                      "my joinList(URL of every tab of w, ASCII character 9)\n"
                                      "            end try\n"
                                      "        end if\n"
                                      "    end repeat\n"
                                      "end tell\n"
                                      "return my joinList(out, linefeed)";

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
    return ScriptOutcome { 0, std::move(result) + "\n", {} };
}

ScriptOutcome executionError(std::string_view message, int number)
{
    return ScriptOutcome { 1, {},
        "0:0: execution error: " + std::string(message) + " (" + std::to_string(number) + ")\n" };
}

std::string boundsField(const SimWindow& window, bool readable)
{
    if (!readable)
        return "@";
    const Rect frame = window.frame.standardized();
    const auto whole = [](double value) { return std::to_string(std::llround(value)); };
    return "@" + whole(frame.minX()) + "," + whole(frame.minY()) + "," + whole(frame.maxX()) + ","
        + whole(frame.maxY());
}

std::string lastComponent(const std::string& path)
{
    if (path == "/")
        return "Macintosh HD";
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// MARK: Parsing

struct SimScriptHost::Program {
    enum class Kind {
        FinderCapture,
        FinderRestore,
        BrowserCapture,
        BrowserRestore,
        SafariCapture,
        SafariNewWindow,
        SafariTabs
    };
    struct Statement {
        enum class What { NewWindow, SetActiveTab, NewTab, SetCurrentTab };
        What what = What::NewWindow;
        std::int64_t window = 0; // 1-based, for the browser's statements
        std::string url;
    };

    Kind kind = Kind::FinderCapture;
    std::string application; // the scripting name
    std::string folder; // the file manager's restore
    std::vector<std::int64_t> allowedIDs; // Safari's capture
    std::string url; // Safari's new window
    std::int64_t windowID = 0; // Safari's tabs
    std::vector<Statement> statements;
};

// A cursor over the script. Every match either consumes exactly what it names or fails, and the
// furthest position any attempt reached is kept for the error message.
class SimScriptHost::Parser {
public:
    explicit Parser(std::string_view text)
        : m_text(text)
    {
    }

    std::size_t position() const { return m_position; }
    void reset(std::size_t position) { m_position = position; }
    std::size_t furthest() const { return m_furthest; }
    bool atEnd() const { return m_position == m_text.size(); }

    bool take(std::string_view expected)
    {
        const std::string_view rest = m_text.substr(m_position);
        std::size_t common = 0;
        while (common < expected.size() && common < rest.size() && rest[common] == expected[common])
            ++common;
        reach(m_position + common);
        if (common != expected.size())
            return false;
        m_position += common;
        return true;
    }

    // A text literal: a double quote, then anything up to the first double quote that no
    // backslash escapes. Escapes: \" \\ \n \r \t; any other is an error.
    std::optional<std::string> literal()
    {
        if (m_position >= m_text.size() || m_text[m_position] != '"') {
            reach(m_position);
            return std::nullopt;
        }
        std::string value;
        std::size_t at = m_position + 1;
        while (at < m_text.size()) {
            const char c = m_text[at];
            if (c == '"') {
                m_position = at + 1;
                reach(m_position);
                return value;
            }
            if (c == '\\') {
                if (at + 1 >= m_text.size())
                    break;
                const char escaped = m_text[at + 1];
                switch (escaped) {
                case '"':
                case '\\':
                    value += escaped;
                    break;
                case 'n':
                    value += '\n';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case 't':
                    value += '\t';
                    break;
                default:
                    reach(at);
                    return std::nullopt;
                }
                at += 2;
                continue;
            }
            value += c;
            ++at;
        }
        reach(m_text.size());
        return std::nullopt; // never closed
    }

    // Decimal digits, as a number that fits 32 bits unsigned.
    std::optional<std::int64_t> integer()
    {
        std::size_t at = m_position;
        std::int64_t value = 0;
        while (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9' && at - m_position < 10) {
            value = value * 10 + (m_text[at] - '0');
            ++at;
        }
        reach(at);
        if (at == m_position || value > 0xFFFFFFFFll || (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9'))
            return std::nullopt;
        m_position = at;
        return value;
    }

private:
    void reach(std::size_t position) { m_furthest = std::max(m_furthest, position); }

    std::string_view m_text;
    std::size_t m_position = 0;
    std::size_t m_furthest = 0;
};

// MARK: Host

SimScriptHost::SimScriptHost(SimDesktop& desktop)
    : m_desktop(desktop)
    , m_folderExists([&desktop](const std::string& path) { return desktop.files().isFolder(path); })
    , m_runner(std::make_shared<SimScriptRunner>(*this))
{
    m_previousRunner = m_desktop.setScriptRunner(m_runner);
}

SimScriptHost::~SimScriptHost()
{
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
    if (state.tabs.empty())
        state.tabs.push_back("favorites://");
    state.currentTab = std::min(state.currentTab, state.tabs.size() - 1);
    SimWindow& window = m_desktop.addWindow(setup);
    window.children = safariWindowTree(kind);
    m_safariWindows[window.number] = std::move(state);
    return window;
}

template <class State> void SimScriptHost::prune(std::map<CGWindowID, State>& states)
{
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
    const auto scriptable = [&](const SimWindow& window) {
        if (window.pid != app->pid)
            return false;
        return m_finderWindows.contains(window.number) || m_browserWindows.contains(window.number)
            || m_safariWindows.contains(window.number);
    };
    std::vector<CGWindowID> order;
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

// One branch per script shape the host understands, each a few lines of matching; a parser per
// shape is the way to shorten it. NOLINTNEXTLINE(readability-function-cognitive-complexity)
ScriptRun SimScriptHost::begin(std::string script)
{
    const std::size_t call = m_scripts.size();
    m_scripts.push_back(script);
    m_desktop.settle();

    Parser parser(script);
    std::optional<Program> program;
    const auto attempt = [&](auto&& shape) {
        if (program)
            return;
        parser.reset(0);
        program = shape(parser);
    };

    // The capture scripts start with the list-joining handler.
    attempt([&](Parser& p) -> std::optional<Program> {
        if (!p.take(joinListHandler) || !p.take("tell application "))
            return std::nullopt;
        const auto name = p.literal();
        if (!name || !p.take("\n"))
            return std::nullopt;
        Program result;
        result.application = *name;
        if (*name == "Finder") {
            result.kind = Program::Kind::FinderCapture;
            if (!p.take(finderCaptureBody))
                return std::nullopt;
        } else if (*name == "Safari") {
            result.kind = Program::Kind::SafariCapture;
            if (!p.take("    set allowedIDs to {"))
                return std::nullopt;
            if (!p.take("}")) {
                while (true) {
                    const auto id = p.integer();
                    if (!id)
                        return std::nullopt;
                    result.allowedIDs.push_back(*id);
                    if (p.take("}"))
                        break;
                    if (!p.take(","))
                        return std::nullopt;
                }
            }
            if (!p.take("\n") || !p.take(safariCaptureBody))
                return std::nullopt;
        } else {
            result.kind = Program::Kind::BrowserCapture;
            if (!p.take(browserCaptureBody))
                return std::nullopt;
        }
        if (!p.atEnd())
            return std::nullopt;
        return result;
    });

    const auto tellLine = [](Parser& p) -> std::optional<std::string> {
        if (!p.take("tell application "))
            return std::nullopt;
        auto name = p.literal();
        if (!name || !p.take("\n"))
            return std::nullopt;
        return name;
    };

    attempt([&](Parser& p) -> std::optional<Program> {
        const auto name = tellLine(p);
        if (name != std::optional<std::string>("Finder"))
            return std::nullopt;
        Program result;
        result.kind = Program::Kind::FinderRestore;
        result.application = *name;
        if (!p.take("    set target of (make new Finder window) to (POSIX file "))
            return std::nullopt;
        const auto folder = p.literal();
        if (!folder || !p.take(" as alias)\nend tell") || !p.atEnd())
            return std::nullopt;
        result.folder = *folder;
        return result;
    });

    attempt([&](Parser& p) -> std::optional<Program> {
        const auto name = tellLine(p);
        if (name != std::optional<std::string>("Safari"))
            return std::nullopt;
        Program result;
        result.application = *name;
        const std::size_t body = p.position();
        if (p.take("    make new document with properties {URL:")) {
            result.kind = Program::Kind::SafariNewWindow;
            const auto url = p.literal();
            if (!url || !p.take("}\n    return id of front window\nend tell") || !p.atEnd())
                return std::nullopt;
            result.url = *url;
            return result;
        }
        p.reset(body);
        result.kind = Program::Kind::SafariTabs;
        if (!p.take("set targetWindow to first window whose id is "))
            return std::nullopt;
        const auto id = p.integer();
        if (!id || !p.take("\n"))
            return std::nullopt;
        result.windowID = *id;
        while (!p.take("end tell")) {
            using What = Program::Statement::What;
            Program::Statement statement;
            const std::size_t at = p.position();
            if (result.statements.empty() && p.take("set URL of current tab of targetWindow to ")) {
                statement.what = What::SetCurrentTab;
                const auto url = p.literal();
                if (!url || !p.take("\n"))
                    return std::nullopt;
                statement.url = *url;
            } else {
                p.reset(at);
                if (!p.take("make new tab at end of tabs of targetWindow with properties {URL:"))
                    return std::nullopt;
                statement.what = What::NewTab;
                const auto url = p.literal();
                if (!url || !p.take("}\n"))
                    return std::nullopt;
                statement.url = *url;
            }
            result.statements.push_back(std::move(statement));
        }
        if (!p.atEnd())
            return std::nullopt;
        return result;
    });

    attempt([&](Parser& p) -> std::optional<Program> {
        const auto name = tellLine(p);
        if (!name || !isBrowserName(*name))
            return std::nullopt;
        Program result;
        result.kind = Program::Kind::BrowserRestore;
        result.application = *name;
        while (!p.take("end tell")) {
            using What = Program::Statement::What;
            Program::Statement statement;
            const std::size_t at = p.position();
            if (p.take("make new window\n")) {
                statement.what = What::NewWindow;
            } else if (p.reset(at), p.take("set URL of active tab of window ")) {
                statement.what = What::SetActiveTab;
                const auto window = p.integer();
                if (!window || !p.take(" to "))
                    return std::nullopt;
                const auto url = p.literal();
                if (!url || !p.take("\n"))
                    return std::nullopt;
                statement.window = *window;
                statement.url = *url;
            } else if (p.reset(at), p.take("make new tab at end of tabs of window ")) {
                statement.what = What::NewTab;
                const auto window = p.integer();
                if (!window || !p.take(" with properties {URL:"))
                    return std::nullopt;
                const auto url = p.literal();
                if (!url || !p.take("}\n"))
                    return std::nullopt;
                statement.window = *window;
                statement.url = *url;
            } else {
                return std::nullopt;
            }
            result.statements.push_back(std::move(statement));
        }
        if (!p.atEnd())
            return std::nullopt;
        return result;
    });

    if (!program) {
        const std::string at = std::to_string(parser.furthest());
        const ScriptOutcome error { 1, {},
            at + ":" + at + ": syntax error: Expected end of line, etc. but found unknown token. (-2741)\n" };
        return ScriptRun { std::chrono::milliseconds(1), [error] { return error; } };
    }

    const auto bundle = bundleOf(program->application);
    const AppSettings& appSettings = settings(bundle.value_or(""));
    const std::chrono::nanoseconds replyTime = appSettings.replyTime.value_or(m_defaultReplyTime);
    if (const auto fault = m_faults.find(call); fault != m_faults.end()) {
        if (fault->second.first == Fault::Hang)
            return ScriptRun { std::nullopt, {} };
        if (fault->second.first == Fault::Reply) {
            const ScriptOutcome reply { 0, fault->second.second, {} };
            return ScriptRun { replyTime, [reply] { return reply; } };
        }
        const ScriptOutcome error
            = executionError(program->application + " got an error: " + fault->second.second, -10000);
        return ScriptRun { replyTime, [error] { return error; } };
    }
    if (bundle) {
        const SimApplication* app = m_desktop.applicationWithBundleIdentifier(*bundle);
        if (app && !app->isTerminated && (appSettings.hung || !app->responsive))
            return ScriptRun { std::nullopt, {} };
    }
    return ScriptRun { replyTime, [this, program = *program] { return execute(program); } };
}

ScriptOutcome SimScriptHost::execute(const Program& program)
{
    m_desktop.settle();
    const auto bundle = bundleOf(program.application);
    if (!bundle)
        return executionError("Can't get application \"" + program.application + "\".", -1728);
    const SimApplication* app = m_desktop.applicationWithBundleIdentifier(*bundle);
    if (!app || app->isTerminated)
        return executionError(program.application + " got an error: Application isn't running.", -600);
    if (!settings(*bundle).automationAllowed)
        return executionError("Not authorized to send Apple events to " + program.application + ".", -1743);

    switch (program.kind) {
    case Program::Kind::FinderCapture:
        return runFinderCapture(*app);
    case Program::Kind::FinderRestore:
        return runFinderRestore(*app, program);
    case Program::Kind::BrowserCapture:
        return runBrowserCapture(*app);
    case Program::Kind::BrowserRestore:
        return runBrowserRestore(*app, program);
    case Program::Kind::SafariCapture:
        return runSafariCapture(*app, program);
    case Program::Kind::SafariNewWindow:
        return runSafariNewWindow(*app, program);
    case Program::Kind::SafariTabs:
        return runSafariTabs(*app, program);
    }
    return executionError("Unknown script.", -2700);
}

ScriptOutcome SimScriptHost::runFinderCapture(const SimApplication&)
{
    std::vector<std::string> lines;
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

ScriptOutcome SimScriptHost::runFinderRestore(const SimApplication& app, const Program& program)
{
    std::string folder = program.folder;
    if (folder.empty() || folder.front() != '/' || !m_folderExists(folder))
        return executionError("Finder got an error: Can't make file \"" + folder + "\" into type alias.", -1700);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    SimDesktop::WindowSetup setup;
    setup.pid = app.pid;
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
        if (state->second.mode != BrowserMode::Normal)
            lines.push_back(bounds + "\t" + std::string(privateMarker));
        else if (!state->second.tabsReadable)
            lines.push_back(bounds);
        else
            lines.push_back(bounds + "\t" + joined(state->second.tabs, '\t'));
    }
    return printed(joined(lines, '\n'));
}

ScriptOutcome SimScriptHost::runBrowserRestore(const SimApplication& app, const Program& program)
{
    using What = Program::Statement::What;
    for (const Program::Statement& statement : program.statements) {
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
        const std::vector<CGWindowID> windows = scriptingWindows(*app.bundleIdentifier);
        const auto found = statement.window < 1 || statement.window > static_cast<std::int64_t>(windows.size())
            ? m_browserWindows.end()
            : m_browserWindows.find(windows[static_cast<std::size_t>(statement.window - 1)]);
        if (found == m_browserWindows.end())
            return executionError(program.application + " got an error: Can't get window "
                    + std::to_string(statement.window) + ". Invalid index.",
                -1719);
        const CGWindowID number = found->first;
        BrowserWindowState& state = found->second;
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

ScriptOutcome SimScriptHost::runSafariCapture(const SimApplication& app, const Program& program)
{
    std::vector<std::string> lines;
    for (const CGWindowID number : scriptingWindows(*app.bundleIdentifier)) {
        const auto state = m_safariWindows.find(number);
        if (state == m_safariWindows.end())
            continue;
        if (std::find(program.allowedIDs.begin(), program.allowedIDs.end(), std::int64_t(number))
            == program.allowedIDs.end())
            continue;
        if (!state->second.tabsReadable)
            continue;
        lines.push_back(std::to_string(number) + "\t" + joined(state->second.tabs, '\t'));
    }
    return printed(joined(lines, '\n'));
}

ScriptOutcome SimScriptHost::runSafariNewWindow(const SimApplication& app, const Program& program)
{
    SimDesktop::WindowSetup setup;
    setup.pid = app.pid;
    setup.frame = m_desktop.cascadedFrame(app.pid, Size { 900, 600 });
    setup.title = program.url;
    const bool immediate = m_newSafariWindowDelay.count() <= 0;
    SimWindow& window = addSafariWindow(setup, SafariWindowState { { program.url }, 0, true },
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
    return printed(std::to_string(window.number));
}

ScriptOutcome SimScriptHost::runSafariTabs(const SimApplication& app, const Program& program)
{
    const std::vector<CGWindowID> windows = scriptingWindows(*app.bundleIdentifier);
    const bool listed
        = std::find(windows.begin(), windows.end(), static_cast<CGWindowID>(program.windowID)) != windows.end();
    const auto found = listed ? m_safariWindows.find(static_cast<CGWindowID>(program.windowID)) : m_safariWindows.end();
    if (found == m_safariWindows.end())
        return executionError("Safari got an error: Can't get window 1 whose id = " + std::to_string(program.windowID)
                + ". Invalid index.",
            -1719);
    SafariWindowState& state = found->second;
    for (const Program::Statement& statement : program.statements) {
        if (statement.what == Program::Statement::What::SetCurrentTab) {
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
