/*
 * Builds a simulated desktop from a JSON scene: trust settings, files and folders, displays and
 * their desktops, the dock, and applications with their installs, launch behaviour and windows.
 * The load() and loadFile() entry points wrap the desktop, an optional script host and the folder
 * that relative paths start from into a Target, then hand the text to loadScene(). loadScene()
 * reads the top-level keys in a fixed order, so displays exist before any window names one. Every
 * key is read through a Reader that knows its dotted path, such as
 * scene.applications[0].windows[1].frame. Each malformed value, and each std::invalid_argument the
 * desktop raises, ends the load as a Decoding dataCorrupted Error naming that path.
 */
#include "platform/sim/Scene.h"

#include "base/Error.h"
#include "base/JsonReader.h"
#include "platform/KnownIdentifiers.h"
#include "platform/sim/SimFileManager.h"
#include "platform/sim/SimLaunchServices.h"
#include "platform/sim/SimMissionControl.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace kavelo::sim::Scene {

namespace {

// Every scene error takes this form; `where` is a Reader path, so a message reads like "Scene
// scene.displays[0].frame: required".
[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw Error(Error::Domain::Decoding, Error::dataCorrupted, "Scene " + where + ": " + what);
}

// Gives typed, optional access to one JSON object's keys. An absent key gives nullopt or an empty
// result; a present key of the wrong type fails at once with its path. It holds a reference to the
// value, which must outlive the Reader.
class Reader {
public:
    Reader(const JsonValue& value, std::string where)
        : m_value(value)
        , m_where(std::move(where))
    {
        // The check is done here, so every accessor may assume an object. A list entry that is not
        // an object fails before any of its keys is read.
        if (!m_value.asObject())
            fail(m_where, "expected an object");
    }

    const JsonValue* find(const char* key) const { return m_value.find(key); }
    // Extends the path for messages: where "scene" and key "osVersion" give "scene.osVersion".
    std::string at(const char* key) const { return m_where + "." + key; }

    std::optional<bool> boolean(const char* key) const
    {
        const auto* v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->asBool())
            fail(at(key), "expected true or false");
        return *v->asBool();
    }

    std::optional<double> number(const char* key) const
    {
        const auto* v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->asDouble())
            fail(at(key), "expected a number");
        return *v->asDouble();
    }

    template <class T> std::optional<T> integer(const char* key) const
    {
        const auto* v = find(key);
        if (!v)
            return std::nullopt;
        // The upper bound is the type's maximum capped at int64's, since the value is read as
        // int64: for uint32_t the range is 0 to 4294967295, for size_t it is 0 to
        // 9223372036854775807. Anything integerStatus() does not report as InRange fails, so the
        // cast below cannot wrap.
        if (v->integerStatus(std::int64_t(std::numeric_limits<T>::min()),
                std::int64_t(std::min<std::uint64_t>(
                    std::numeric_limits<T>::max(), std::uint64_t(std::numeric_limits<std::int64_t>::max()))))
            != JsonValue::IntegerStatus::InRange)
            fail(at(key), "expected a whole number in range");
        return T(*v->asInt64());
    }

    std::optional<std::string> text(const char* key) const
    {
        const auto* v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->asString())
            fail(at(key), "expected a text");
        return *v->asString();
    }

    std::optional<Rect> rect(const char* key) const
    {
        const auto* v = find(key);
        if (!v)
            return std::nullopt;
        const auto* outer = v->asArray();
        // The lambda is defined before `outer` is checked but first called after that check, so
        // `*outer` is never null inside it.
        const auto pair = [&](std::size_t i) -> std::pair<double, double> {
            const auto* inner = (*outer)[i].asArray();
            if (!inner || inner->size() != 2 || !(*inner)[0].asDouble() || !(*inner)[1].asDouble())
                fail(at(key), "expected [[x, y], [width, height]]");
            return { *(*inner)[0].asDouble(), *(*inner)[1].asDouble() };
        };
        if (!outer || outer->size() != 2)
            fail(at(key), "expected [[x, y], [width, height]]");
        const auto [x, y] = pair(0);
        const auto [width, height] = pair(1);
        // For example, [[0, 25], [1440, 875]] gives x 0, y 25, width 1440 and height 875.
        return Rect(x, y, width, height);
    }

    std::optional<std::chrono::nanoseconds> duration(const char* key) const
    {
        const auto seconds = number(key);
        if (!seconds)
            return std::nullopt;
        // NaN and infinities are rejected before rounding. For example, 1.5 becomes 1500000000 ns
        // and 0.0000000004 rounds to 0; the 86400-second cap keeps the product well inside int64.
        if (!std::isfinite(*seconds) || *seconds < 0 || *seconds > 86400)
            fail(at(key), "expected seconds from 0 to 86400");
        return std::chrono::nanoseconds(std::int64_t(std::llround(*seconds * 1e9)));
    }

    // An absent key and an empty list both give an empty vector. Callers that must tell them apart
    // look the key up themselves, as tabList() does.
    std::vector<std::string> texts(const char* key) const
    {
        std::vector<std::string> out;
        const auto* v = find(key);
        if (!v)
            return out;
        if (!v->asArray())
            fail(at(key), "expected a list of texts");
        for (const auto& entry : *v->asArray()) {
            if (!entry.asString())
                fail(at(key), "expected a list of texts");
            out.push_back(*entry.asString());
        }
        return out;
    }

    const JsonValue& value() const { return m_value; }
    const std::string& where() const { return m_where; }

private:
    const JsonValue& m_value;
    std::string m_where;
};

// An absent key gives nullptr, so callers skip the whole section; a present key that is not a list
// fails.
const JsonValue::Array* list(const Reader& reader, const char* key)
{
    const auto* v = reader.find(key);
    if (!v)
        return nullptr;
    if (!v->asArray())
        fail(reader.at(key), "expected a list");
    return v->asArray();
}

void loadDisplay(SimDesktop& desktop, const Reader& r)
{
    SimDesktop::DisplaySetup setup;
    const auto frame = r.rect("frame");
    if (!frame)
        fail(r.at("frame"), "required");
    setup.frame = *frame;
    setup.visibleFrame = r.rect("visibleFrame");
    // Without a scale, the display gets 2.
    setup.scale = r.number("scale").value_or(2);
    setup.number = r.integer<std::uint32_t>("number");
    // A null uuid asks for a display with no UUID at all. That differs from an absent key, which
    // leaves the setup's default.
    if (const auto* uuid = r.find("uuid")) {
        if (uuid->isNull()) {
            setup.withoutUUID = true;
        } else {
            const auto parsed = uuid->asString() ? Uuid::parse(*uuid->asString()) : std::nullopt;
            if (!parsed)
                fail(r.at("uuid"), "expected a UUID or null");
            setup.uuid = parsed;
        }
    }
    std::vector<std::optional<std::string>> desktopUuids;
    // desktops is either a list of objects, each with an optional uuid, or a count from 1 to 16;
    // an absent key means one desktop. Any other value reaches integer<int> and fails there as not
    // a whole number in range.
    if (const auto* desktops = r.find("desktops")) {
        if (desktops->asArray()) {
            std::size_t i = 0;
            for (const auto& entry : *desktops->asArray()) {
                const Reader d(entry, r.at("desktops") + "[" + std::to_string(i++) + "]");
                desktopUuids.push_back(d.text("uuid"));
            }
            if (desktopUuids.empty())
                fail(r.at("desktops"), "a display has at least one desktop");
        } else {
            const auto count = r.integer<int>("desktops");
            if (*count < 1 || *count > 16)
                fail(r.at("desktops"), "expected 1 to 16");
            desktopUuids.resize(std::size_t(*count));
        }
    } else {
        desktopUuids.resize(1);
    }
    // The display is made with one desktop, which receives the first UUID afterwards. The others
    // are added in order, so desktopUuids[i] ends up on the i-th desktop of this display.
    setup.desktops = 1;
    auto& display = desktop.addDisplay(setup);
    const std::uint32_t number = display.number;
    if (desktopUuids.front())
        desktop.space(display.spaces.front())->uuid = desktopUuids.front();
    for (std::size_t i = 1; i < desktopUuids.size(); ++i)
        desktop.addDesktop(number, desktopUuids[i]);
    // This is a zero-based index into the desktops just made: with desktops 3, shownDesktop 2
    // shows the third and 3 fails.
    if (const auto shown = r.integer<std::size_t>("shownDesktop")) {
        if (*shown >= desktopUuids.size())
            fail(r.at("shownDesktop"), "no such desktop");
        desktop.showSpace(desktop.display(number)->spaces[*shown]);
    }
}

// Where a scene loads into.
struct Target {
    SimDesktop& desktop;
    SimScriptHost* host = nullptr; // none: no file-manager, browser or Safari windows
    std::filesystem::path base; // the folder relative paths start from
};

// A window as a scene describes it: the desktop window and what the script host keeps for it.
struct WindowEntry {
    SimDesktop::WindowSetup setup;
    // Makes the window (through the script host for its kinds); default SimDesktop::addWindow.
    std::function<SimWindow&(SimDesktop&, const SimDesktop::WindowSetup&)> make;
};

// Matches the text against the allowed names. An absent key gives the fallback; an unknown text
// fails and lists every name, e.g. "expected one of newWindow, nothing, newInstance".
template <class T>
T choice(const Reader& r, const char* key, std::initializer_list<std::pair<const char*, T>> names, T fallback)
{
    const auto text = r.text(key);
    if (!text)
        return fallback;
    std::string expected;
    for (const auto& [name, value] : names) {
        if (*text == name)
            return value;
        expected += expected.empty() ? name : std::string(", ") + name;
    }
    fail(r.at(key), "expected one of " + expected);
}

std::vector<std::string> tabList(const Reader& r)
{
    auto tabs = r.texts("tabs");
    // An explicit empty list is an error, while an absent list leaves the state's own tabs in
    // place.
    if (tabs.empty() && r.find("tabs"))
        fail(r.at("tabs"), "a window has at least one tab");
    return tabs;
}

std::size_t tabIndex(const Reader& r, const char* key, std::size_t count)
{
    const auto index = r.integer<std::size_t>(key).value_or(0);
    // With no tabs to count against, the index is taken as given.
    if (count > 0 && index >= count)
        fail(r.at(key), "no such tab");
    return index;
}

// The window's kind: at most one of "folder", "browser" and "safari".
std::function<SimWindow&(SimDesktop&, const SimDesktop::WindowSetup&)> windowMaker(
    const Target& target, const Reader& r)
{
    // This counts presence, not value, so "browser": null still counts as a browser kind.
    const int kinds
        = int(r.find("folder") != nullptr) + int(r.find("browser") != nullptr) + int(r.find("safari") != nullptr);
    if (kinds == 0)
        return {};
    if (kinds > 1)
        fail(r.where(), "a window is a folder, a browser or a Safari window, not several");
    // Checked after the kind count, so a desktop loaded without a script host rejects these
    // windows instead of making plain ones.
    if (!target.host)
        fail(r.where(), "folders, browser and Safari windows need the script host");
    SimScriptHost* host = target.host;
    if (const auto folder = r.text("folder")) {
        if (folder->empty() || folder->front() != '/')
            fail(r.at("folder"), "expected an absolute path");
        std::string path = *folder;
        // Trailing slashes are stripped but a lone '/' is kept: /Users/a// becomes /Users/a.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // The maker captures the host pointer and copies of the state, so it still works after the
        // JSON is gone, as it must for windows an application shows later.
        return [host, path](SimDesktop&, const SimDesktop::WindowSetup& setup) -> SimWindow& {
            return host->addFinderWindow(setup, FinderWindowState { path, true });
        };
    }
    if (r.find("folder"))
        fail(r.at("folder"), "expected a text");
    if (const auto* browser = r.find("browser")) {
        const Reader b(*browser, r.at("browser"));
        BrowserWindowState state;
        if (auto tabs = tabList(b); !tabs.empty())
            state.tabs = std::move(tabs);
        state.activeTab = tabIndex(b, "activeTab", state.tabs.size());
        state.mode = choice(b, "mode",
            { { "normal", BrowserMode::Normal }, { "incognito", BrowserMode::Incognito },
                { "unreadable", BrowserMode::Unreadable } },
            BrowserMode::Normal);
        return [host, state](SimDesktop&, const SimDesktop::WindowSetup& setup) -> SimWindow& {
            return host->addBrowserWindow(setup, state);
        };
    }
    // This is reached only when neither folder nor browser is present; with exactly one kind
    // counted, safari is there and find() is not null.
    const Reader safari(*r.find("safari"), r.at("safari"));
    SafariWindowState state;
    if (auto tabs = tabList(safari); !tabs.empty())
        state.tabs = std::move(tabs);
    state.currentTab = tabIndex(safari, "currentTab", state.tabs.size());
    const auto kind = choice(safari, "kind",
        { { "normal", SafariWindowKind::Normal }, { "private", SafariWindowKind::Private },
            { "locked", SafariWindowKind::Locked }, { "hiddenToolbar", SafariWindowKind::HiddenToolbar },
            { "otherLanguage", SafariWindowKind::OtherLanguage }, { "loading", SafariWindowKind::Loading } },
        SafariWindowKind::Normal);
    return [host, state, kind](SimDesktop&, const SimDesktop::WindowSetup& setup) -> SimWindow& {
        return host->addSafariWindow(setup, state, kind);
    };
}

// `placed`: the window is on the desktop now (not one an application shows later), so it may name
// its desktop, be minimized or be in full screen.
WindowEntry readWindow(const Target& target, const Reader& r, bool placed)
{
    SimDesktop& desktop = target.desktop;
    WindowEntry entry;
    auto& setup = entry.setup;
    const auto frame = r.rect("frame");
    if (!frame)
        fail(r.at("frame"), "required");
    setup.frame = *frame;
    setup.title = r.text("title");
    // A null subrole clears the default subrole, a text replaces it, and an absent key leaves the
    // setup's default.
    if (const auto* subrole = r.find("subrole"); subrole && subrole->isNull())
        setup.subrole = std::nullopt;
    else if (auto text = r.text("subrole"))
        setup.subrole = std::move(text);
    setup.document = r.text("document");
    // A window shown later is placed by its frame alone, so any key that pins it to a display,
    // desktop, number or state is refused.
    if (!placed) {
        for (const char* key : { "minimized", "fullscreen", "display", "desktop", "number" }) {
            if (r.find(key))
                fail(r.at(key), "a window an application shows later appears where its frame is");
        }
    }
    setup.minimized = r.boolean("minimized").value_or(false);
    setup.fullscreen = r.boolean("fullscreen").value_or(false);
    const auto displayIndex = r.integer<std::size_t>("display");
    const auto desktopIndex = r.integer<std::size_t>("desktop");
    // Either index alone implies 0 for the other, so desktop 1 alone means the second desktop of
    // display 0. A bad desktop index comes back from the desktop as std::invalid_argument and is
    // reported under this window's desktop key.
    if (displayIndex || desktopIndex) {
        const std::size_t d = displayIndex.value_or(0);
        if (!desktop.displayAt(d))
            fail(r.at("display"), "no such display");
        try {
            setup.space = desktop.desktop(d, desktopIndex.value_or(0));
        } catch (const std::invalid_argument&) {
            fail(r.at("desktop"), "no such desktop");
        }
    }
    setup.layer = r.integer<std::int32_t>("layer").value_or(0);
    // Absent tags and attributes take the standard masks, not zero.
    setup.tags = r.integer<std::int64_t>("tags").value_or(std::int64_t(masks::standardTags));
    setup.attributes = r.integer<std::int64_t>("attributes").value_or(std::int64_t(masks::standardAttributes));
    setup.number = r.integer<std::uint32_t>("number");
    setup.elementID = r.integer<std::int64_t>("elementID");
    // The kind is resolved last, so every plain window key is checked before the kind's own keys.
    entry.make = windowMaker(target, r);
    return entry;
}

void loadWindow(const Target& target, std::int32_t pid, const Reader& r)
{
    WindowEntry entry = readWindow(target, r, true);
    // The window belongs to the application just added and takes that application's pid, not a
    // value from its own entry.
    entry.setup.pid = pid;
    // Errors from making the window are re-raised under the window's path.
    try {
        if (entry.make)
            entry.make(target.desktop, entry.setup);
        else
            target.desktop.addWindow(entry.setup);
    } catch (const std::invalid_argument& error) {
        fail(r.where(), error.what());
    }
}

SimAppWindow readAppWindow(const Target& target, const Reader& r)
{
    WindowEntry entry = readWindow(target, r, false);
    SimAppWindow window;
    window.setup = entry.setup;
    window.make = entry.make;
    // after defaults to zero; closeAfter stays unset when absent.
    window.after = r.duration("after").value_or(std::chrono::nanoseconds(0));
    window.closeAfter = r.duration("closeAfter");
    return window;
}

platform::ActivationPolicy activationPolicy(const Reader& r)
{
    // The installed form and the running form share this reading, with regular as the default.
    return choice(r, "activationPolicy",
        { { "regular", platform::ActivationPolicy::Regular }, { "accessory", platform::ActivationPolicy::Accessory },
            { "prohibited", platform::ActivationPolicy::Prohibited } },
        platform::ActivationPolicy::Regular);
}

// Installs the application as its "installed" entry says; returns its location.
Url install(const Target& target, const Reader& app, const JsonValue& entry, const std::string& bundleIdentifier)
{
    SimInstalledApplication installed;
    installed.bundleIdentifier = bundleIdentifier;
    // The name defaults to the bundle identifier.
    installed.name = app.text("name").value_or(bundleIdentifier);
    if (const auto url = app.text("bundleURL")) {
        installed.location = Url::parse(*url);
        // Only a file URL is accepted here, unlike a running application's bundleURL, which only
        // has to parse.
        if (!installed.location || !installed.location->isFileUrl())
            fail(app.at("bundleURL"), "expected a file address");
    }
    installed.activationPolicy = activationPolicy(app);
    // The icon its bundle carries, a file beside the scene.
    if (const auto icon = app.text("icon")) {
        // A relative icon path starts from Target::base; an absolute one replaces the base, as
        // std::filesystem::path's operator/ does.
        const auto path = (target.base / *icon).lexically_normal();
        std::error_code error;
        // An empty icon would name the base folder itself, so it is refused along with missing
        // files. The error_code keeps a filesystem error from throwing.
        if (icon->empty() || !std::filesystem::is_regular_file(path, error))
            fail(app.at("icon"), "no icon file at " + path.string());
        installed.iconFile = path.string();
    }
    // true installs with the defaults. An object overrides them key by key, and each duration
    // falls back to the value `installed` already holds.
    if (entry.asObject()) {
        const Reader r(entry, app.at("installed"));
        installed.launchTime = r.duration("launchTime").value_or(installed.launchTime);
        if (const auto* windows = list(r, "launchWindows")) {
            std::size_t i = 0;
            for (const auto& window : *windows)
                installed.windows.push_back(
                    readAppWindow(target, Reader(window, r.at("launchWindows") + "[" + std::to_string(i++) + "]")));
        }
        installed.reopen = choice(r, "reopen",
            { { "newWindow", SimReopen::NewWindow }, { "nothing", SimReopen::Nothing },
                { "newInstance", SimReopen::NewInstance } },
            SimReopen::NewWindow);
        installed.reopenTime = r.duration("reopenTime").value_or(installed.reopenTime);
        if (const auto* window = r.find("reopenWindow"))
            installed.reopenWindow = readAppWindow(target, Reader(*window, r.at("reopenWindow")));
        installed.documentTime = r.duration("documentTime").value_or(installed.documentTime);
        installed.quit = choice(r, "quit",
            { { "quits", SimQuit::Quits }, { "refuses", SimQuit::Refuses },
                { "staysWithUnsavedChanges", SimQuit::StaysWithUnsavedChanges } },
            SimQuit::Quits);
        installed.quitTime = r.duration("quitTime").value_or(installed.quitTime);
        // Unless the scene says otherwise, the application agrees to be hidden.
        installed.refusesHide = r.boolean("refusesHide").value_or(false);
    } else if (!entry.asBool()) {
        fail(app.at("installed"), "expected true, false or an object");
    }
    // The file manager shows a folder it is asked to open in a window of its own.
    if (bundleIdentifier == platform::finderBundleIdentifier && target.host) {
        SimScriptHost* host = target.host;
        installed.makeDocumentWindow
            = [host](SimDesktop&, const SimDesktop::WindowSetup& setup, const Url& url) -> SimWindow& {
            std::string path = url.path();
            while (path.size() > 1 && path.back() == '/')
                path.pop_back();
            return host->addFinderWindow(setup, FinderWindowState { path, true });
        };
    }
    // The location is read back from what launch services stored, and it becomes the running
    // application's default bundleURL.
    return *target.desktop.launchServices().install(std::move(installed)).location;
}

void loadApplication(const Target& target, const Reader& r)
{
    SimDesktop& desktop = target.desktop;
    const auto bundleIdentifier = r.text("bundleIdentifier");
    std::optional<Url> location;
    // "installed": false counts as absent. Any other value installs, including an invalid one,
    // which install() then rejects.
    if (const auto* installed = r.find("installed"); installed && !(installed->asBool() && !*installed->asBool())) {
        if (!bundleIdentifier)
            fail(r.at("installed"), "an installed application needs a bundle identifier");
        location = install(target, r, *installed, *bundleIdentifier);
    } else if (r.find("icon")) {
        fail(r.at("icon"), "the icon is the installed application's: the application needs \"installed\"");
    }
    // An application that is not running exists only as an install, so keys that belong to a
    // running one are refused.
    if (!r.boolean("running").value_or(true)) {
        if (!location)
            fail(r.at("running"), "an application that does not run is installed");
        for (const char* key : { "pid", "launchDate", "responsive", "windows" }) {
            if (r.find(key))
                fail(r.at(key), "only a running application has it");
        }
        return;
    }

    SimDesktop::ApplicationSetup setup;
    // An absent pid is passed on as unset.
    setup.pid = r.integer<std::int32_t>("pid");
    setup.bundleIdentifier = bundleIdentifier;
    setup.name = r.text("name");
    setup.bundleURL = location;
    // A running bundleURL overrides the installed location and only has to parse; it need not be a
    // file URL.
    if (const auto url = r.text("bundleURL")) {
        setup.bundleURL = Url::parse(*url);
        if (!setup.bundleURL)
            fail(r.at("bundleURL"), "expected an absolute address");
    }
    setup.activationPolicy = activationPolicy(r);
    if (const auto date = r.text("launchDate")) {
        setup.launchDate = Timestamp::parseIso8601(*date);
        if (!setup.launchDate)
            fail(r.at("launchDate"), "expected an ISO 8601 time");
    }
    SimApplication* app = nullptr;
    try {
        app = &desktop.addApplication(setup);
    } catch (const std::invalid_argument& error) {
        fail(r.where(), error.what());
    }
    // The pid is read from the added application, since the scene may leave it out.
    const std::int32_t pid = app->pid;
    app->responsive = r.boolean("responsive").value_or(true);
    if (const auto* windows = list(r, "windows")) {
        std::size_t i = 0;
        for (const auto& entry : *windows) {
            const Reader w(entry, r.at("windows") + "[" + std::to_string(i++) + "]");
            loadWindow(target, pid, w);
        }
    }
}

void loadScene(const Target& target, std::string_view json)
{
    SimDesktop& desktop = target.desktop;
    const auto parsed = JsonReader::parse(json);
    if (!parsed.value)
        fail("text", "not JSON (" + parsed.error.message + " at byte " + std::to_string(parsed.error.offset) + ")");
    const Reader scene(*parsed.value, "scene");

    // Trust settings and display naming are applied before any display or application is added.
    if (const auto trusted = scene.boolean("trusted"))
        desktop.setTrusted(*trusted);
    if (const auto after = scene.duration("trustPromptGrantsAfter"))
        desktop.setTrustPromptGrantsAfter(after);
    if (const auto name = scene.text("primaryDisplayName")) {
        if (*name == "Main")
            desktop.setPrimaryDisplayName(PrimaryDisplayName::Main);
        else if (*name == "uuid")
            desktop.setPrimaryDisplayName(PrimaryDisplayName::Uuid);
        else
            fail(scene.at("primaryDisplayName"), "expected Main or uuid");
    }
    if (const auto* version = list(scene, "osVersion")) {
        // Each part must read as an int64, e.g. [14, 2, 1].
        if (version->size() != 3 || !(*version)[0].asInt64() || !(*version)[1].asInt64() || !(*version)[2].asInt64())
            fail(scene.at("osVersion"), "expected [major, minor, patch]");
        desktop.options().osVersion = { *(*version)[0].asInt64(), *(*version)[1].asInt64(), *(*version)[2].asInt64() };
    }
    // Files are added before folders, each list in its own order. A path the simulated file
    // manager refuses fails under scene.files or scene.folders.
    for (const auto& [key, folder] : { std::pair { "files", false }, std::pair { "folders", true } }) {
        for (const auto& path : scene.texts(key)) {
            try {
                if (folder)
                    desktop.files().addFolder(path);
                else
                    desktop.files().addFile(path);
            } catch (const std::invalid_argument& error) {
                fail(scene.at(key), error.what());
            }
        }
    }
    // Displays come before applications, because a window's display and desktop indices are
    // checked against what exists at that moment.
    if (const auto* displays = list(scene, "displays")) {
        std::size_t i = 0;
        for (const auto& entry : *displays) {
            const Reader d(entry, scene.at("displays") + "[" + std::to_string(i++) + "]");
            try {
                loadDisplay(desktop, d);
            } catch (const std::invalid_argument& error) {
                fail(d.where(), error.what());
            }
        }
    }
    // The dock is added only when asked for; an absent key means none.
    if (scene.boolean("dock").value_or(false))
        desktop.missionControl().addDock();
    if (const auto* applications = list(scene, "applications")) {
        std::size_t i = 0;
        for (const auto& entry : *applications) {
            const Reader a(entry, scene.at("applications") + "[" + std::to_string(i++) + "]");
            loadApplication(target, a);
        }
    }
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // An unreadable file is a File-domain error, unlike the Decoding errors raised for bad
    // content.
    if (!file)
        throw Error(Error::Domain::File, Error::fileNoSuchFileCode, "The scene file " + path + " cannot be read.");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string folderOf(const std::string& path)
{
    // A bare file name has no parent, so relative paths start from the working directory:
    // scene.json gives ".", and /a/b/scene.json gives /a/b.
    const auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

} // namespace

void load(SimDesktop& desktop, std::string_view json, const std::string& baseDirectory)
{
    // Without a script host, folder, browser and Safari windows fail, and the file manager gets no
    // document windows.
    loadScene(Target { desktop, nullptr, baseDirectory }, json);
}

void loadFile(SimDesktop& desktop, const std::string& path)
{
    load(desktop, readFile(path), folderOf(path));
}

void load(SimScriptHost& host, std::string_view json, const std::string& baseDirectory)
{
    // Loads into the host's own desktop, with the host making its window kinds.
    loadScene(Target { host.desktop(), &host, baseDirectory }, json);
}

void loadFile(SimScriptHost& host, const std::string& path)
{
    load(host, readFile(path), folderOf(path));
}

} // namespace kavelo::sim::Scene
