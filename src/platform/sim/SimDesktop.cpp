/*
 * Implements the simulated desktop: a scene of displays, spaces, applications and windows kept in
 * ordered maps, with small private classes that serve the platform facilities over that scene.
 * Each facility holds a reference to the desktop and reads or counts through its members directly.
 * Most query calls first run settle(), which applies every scheduled change whose instant has
 * come, so changes appear exactly when the scene is next read. The building methods hand out
 * display numbers, space ids, process identifiers and window numbers from counters that always
 * move past any explicit value. Fault switches store per-window or per-application overrides for
 * the facilities to answer with.
 */
#include "platform/sim/SimDesktop.h"

#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimFileManager.h"
#include "platform/sim/SimLaunchServices.h"
#include "platform/sim/SimMissionControl.h"
#include "platform/sim/SimObjectRuntime.h"
#include "platform/sim/SimSpaceMoves.h"
#include "platform/sim/SimWindowServer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace kavelo::sim {

using platform::AXError;
using platform::CFValue;

namespace {

// Builds a UUID that depends only on `kind` and `number`: the fixed leading bytes, `kind` in byte
// 5, and the low 48 bits of `number` big-endian in bytes 10 to 15. For example, number 2 sets byte
// 15 to 2 and leaves bytes 10 to 14 zero. Numbers that agree in their low 48 bits give the same
// UUID.
Uuid derivedUuid(std::uint8_t kind, std::uint64_t number)
{
    Uuid::Bytes bytes { 0x5A, 0x1D, 0xE5, 0x70, 0x00, kind, 0x40, 0x00, 0x80, 0x00 };
    for (int i = 0; i < 6; ++i)
        bytes[15 - i] = std::uint8_t(number >> (8 * i));
    return Uuid(bytes);
}

} // namespace

// Uses the map's transparent comparator to look up the name without building a string; a name
// never called gives 0.
int CallCounters::privateCallsOf(std::string_view name) const
{
    const auto it = privateCallsByName.find(name);
    return it == privateCallsByName.end() ? 0 : it->second;
}

// MARK: Loader

class SimDesktop::Loader final : public platform::DynamicLoader {
public:
    explicit Loader(SimDesktop& desktop)
        : d(desktop)
    {
    }

    // Counts every open, failed ones included; the mode flags are ignored. An unknown path or a
    // framework switched off with setFrameworkAvailable gives no handle.
    std::optional<platform::DLHandle> dlopen(std::string_view path, int) override
    {
        ++d.m_counters.frameworkOpens;
        const auto it = d.m_frameworks.find(path);
        if (it == d.m_frameworks.end() || !it->second.available)
            return std::nullopt;
        return platform::DLHandle { it->second.handle };
    }

    // Finds the framework by handle with a linear scan. A framework switched off after its handle
    // was handed out answers nothing, and an unknown symbol gives an empty std::any.
    std::any dlsym(platform::DLHandle handle, std::string_view name) override
    {
        ++d.m_counters.symbolLookups;
        for (const auto& [path, framework] : d.m_frameworks) {
            if (framework.handle != handle.value || !framework.available)
                continue;
            const auto it = framework.symbols.find(name);
            return it == framework.symbols.end() ? std::any() : it->second;
        }
        return {};
    }

private:
    SimDesktop& d;
};

// MARK: Screens

class SimDesktop::ScreenList final : public platform::Screens {
public:
    explicit ScreenList(SimDesktop& desktop)
        : d(desktop)
    {
    }

    // Settles first so that scheduled display changes are seen, then converts each display from
    // the scene's top-left coordinates.
    std::vector<platform::Screen> screens() override
    {
        d.settle();
        ++d.m_counters.screenQueries;
        std::vector<platform::Screen> out;
        const auto all = d.displays();
        if (all.empty())
            return out;
        // The platform's coordinates: origin at the bottom left of the primary, y upwards.
        const double top = all.front()->frame.maxY();
        const auto flip = [top](const Rect& r) {
            const Rect s = r.standardized();
            return Rect(s.minX(), top - s.maxY(), s.width(), s.height());
        };
        for (const auto* display : all) {
            platform::Screen screen;
            screen.object = display->screenObject;
            screen.frame = flip(display->frame);
            screen.visibleFrame = flip(display->visibleFrame);
            screen.backingScaleFactor = display->scale;
            screen.deviceDescription = CFValue::dictionary();
            screen.deviceDescription.set("NSDeviceSize",
                CFValue::dictionary({ { "width", display->frame.width() }, { "height", display->frame.height() } }));
            // No override reports the display number; an override holding null leaves the key out;
            // any other override is reported in place of the number.
            if (!display->screenNumberOverride)
                screen.deviceDescription.set("NSScreenNumber", CFValue(display->number));
            else if (!display->screenNumberOverride->isNull())
                screen.deviceDescription.set("NSScreenNumber", *display->screenNumberOverride);
            out.push_back(std::move(screen));
        }
        return out;
    }

private:
    SimDesktop& d;
};

// MARK: Running applications

class SimDesktop::Applications final : public platform::RunningApplications {
public:
    explicit Applications(SimDesktop& desktop)
        : d(desktop)
    {
    }

    static platform::RunningApplication record(const SimApplication& app)
    {
        return { app.pid, app.bundleIdentifier, app.name, app.bundleURL, app.activationPolicy, app.launchDate,
            app.isTerminated };
    }

    // Lists in m_appOrder order. at() relies on m_appOrder and m_apps holding the same process
    // identifiers, which addApplication and quitApplication keep in step.
    std::vector<platform::RunningApplication> runningApplications() override
    {
        d.settle();
        ++d.m_counters.applicationQueries;
        std::vector<platform::RunningApplication> out;
        for (const auto pid : d.m_appOrder)
            out.push_back(record(d.m_apps.at(pid)));
        return out;
    }

    std::optional<platform::RunningApplication> runningApplication(std::int32_t pid) override
    {
        d.settle();
        ++d.m_counters.applicationQueries;
        const auto* app = d.application(pid);
        if (!app)
            return std::nullopt;
        return record(*app);
    }

    // An application without a bundle identifier never matches. Terminated applications are still
    // listed.
    std::vector<platform::RunningApplication> runningApplications(std::string_view bundleIdentifier) override
    {
        d.settle();
        ++d.m_counters.applicationQueries;
        std::vector<platform::RunningApplication> out;
        for (const auto pid : d.m_appOrder) {
            const auto& app = d.m_apps.at(pid);
            if (app.bundleIdentifier && *app.bundleIdentifier == bundleIdentifier)
                out.push_back(record(app));
        }
        return out;
    }

    bool hide(std::int32_t pid) override { return d.m_launchServices->hide(pid); }
    bool terminate(std::int32_t pid) override { return d.m_launchServices->terminate(pid); }

private:
    SimDesktop& d;
};

class SimDesktop::Process final : public platform::ProcessInfo {
public:
    explicit Process(SimDesktop& desktop)
        : d(desktop)
    {
    }
    platform::OperatingSystemVersion operatingSystemVersion() override { return d.m_options.osVersion; }

private:
    SimDesktop& d;
};

class SimDesktop::Log final : public platform::LogSink {
public:
    explicit Log(SimDesktop& desktop)
        : d(desktop)
    {
    }
    void write(const platform::LogRecord& record) override
    {
        // Every record is kept for tests; echoing to standard error only adds to that.
        d.m_logRecords.push_back(record);
        if (d.m_options.echoLog)
            platform::StandardErrorLogSink().write(record);
    }

private:
    SimDesktop& d;
};

// MARK: SimDesktop

SimDesktop::SimDesktop()
    : SimDesktop(Options {})
{
}

// The facilities built in the initializer list keep a reference to *this. The rest are built in
// the body because they need the frameworks and registered functions to exist first. m_files takes
// the launch services and must follow it.
SimDesktop::SimDesktop(Options options)
    : m_options(options)
    , m_accessibility(std::make_unique<Accessibility>(*this))
    , m_loader(std::make_unique<Loader>(*this))
    , m_windowServer(std::make_unique<WindowServer>(*this))
    , m_screens(std::make_unique<ScreenList>(*this))
    , m_applications(std::make_unique<Applications>(*this))
    , m_process(std::make_unique<Process>(*this))
    , m_log(std::make_unique<Log>(*this))
{
    // The two built-in frameworks get fixed non-zero handles before anything registers into them,
    // so registerSymbol keeps those handles.
    m_frameworks[std::string(skyLightPath)].handle = 0x51;
    m_frameworks[std::string(hiServicesPath)].handle = 0x48;
    registerPrivateFunctions();
    m_objects = std::make_unique<SimObjectRuntime>(*this);
    m_spaceMoves = std::make_unique<SimSpaceMoves>(*this);
    m_missionControl = std::make_unique<SimMissionControl>(*this);
    m_launchServices = std::make_unique<SimLaunchServices>(*this);
    m_files = std::make_unique<SimFileManager>(*m_launchServices);
}

SimDesktop::~SimDesktop() = default;

platform::AccessibilityAPI& SimDesktop::accessibility()
{
    return *m_accessibility;
}
platform::DynamicLoader& SimDesktop::loader()
{
    return *m_loader;
}
platform::CoreGraphics& SimDesktop::coreGraphics()
{
    return *m_windowServer;
}
platform::Screens& SimDesktop::screens()
{
    return *m_screens;
}
platform::RunningApplications& SimDesktop::applications()
{
    return *m_applications;
}
platform::ProcessInfo& SimDesktop::processInfo()
{
    return *m_process;
}
platform::LogSink& SimDesktop::log()
{
    return *m_log;
}
platform::ObjectRuntime& SimDesktop::objectRuntime()
{
    return *m_objects;
}
SimObjectRuntime& SimDesktop::objects()
{
    return *m_objects;
}
SimSpaceMoves& SimDesktop::spaceMoves()
{
    return *m_spaceMoves;
}
SimMissionControl& SimDesktop::missionControl()
{
    return *m_missionControl;
}
platform::Launching& SimDesktop::launching()
{
    return *m_launchServices;
}
std::shared_ptr<platform::ScriptRunner> SimDesktop::scriptRunner()
{
    // An installed runner wins; otherwise the base platform's default is returned.
    return m_scriptRunner ? m_scriptRunner : Platform::scriptRunner();
}

std::shared_ptr<platform::ScriptRunner> SimDesktop::setScriptRunner(std::shared_ptr<platform::ScriptRunner> runner)
{
    // Returns the runner it replaces; passing none restores the default.
    return std::exchange(m_scriptRunner, std::move(runner));
}

platform::FileManager& SimDesktop::fileManager()
{
    return *m_files;
}
SimLaunchServices& SimDesktop::launchServices()
{
    return *m_launchServices;
}
SimFileManager& SimDesktop::files()
{
    return *m_files;
}

void SimDesktop::countPrivateCall(std::string_view name)
{
    // Counts in both the total and the per-name map, so the per-name counts add up to privateCalls
    // minus any counts made elsewhere.
    ++m_counters.privateCalls;
    ++m_counters.privateCallsByName[std::string(name)];
}

// MARK: Building

namespace {

// Returns the first display, in screen order, whose frame contains the point. A point on no
// display falls back to the first display, and an empty list gives 0.
std::uint32_t displayHoldingPoint(const std::vector<SimDisplay*>& displays, Point point)
{
    for (const auto* display : displays) {
        if (display->frame.contains(point))
            return display->number;
    }
    return displays.empty() ? 0 : displays.front()->number;
}

} // namespace

SimDisplay& SimDesktop::addDisplay(const DisplaySetup& setup)
{
    // An explicit number moves the counter past it: after an explicit 5, the next default display
    // is 6. Duplicates throw before anything changes.
    const std::uint32_t number = setup.number.value_or(m_nextDisplayNumber);
    if (m_displays.contains(number))
        throw std::invalid_argument("a display with this number exists");
    m_nextDisplayNumber = std::max(m_nextDisplayNumber, number + 1);

    // The first display added is the primary, which alone gets room for a Dock below.
    const bool isPrimary = m_displayOrder.empty();
    SimDisplay display;
    display.number = number;
    if (!setup.withoutUUID)
        display.uuid = setup.uuid.value_or(derivedUuid(0xD1, number));
    display.frame = setup.frame;
    if (setup.visibleFrame) {
        display.visibleFrame = *setup.visibleFrame;
    } else {
        // For a 1440×900 primary at (0, 0), the default is (0, 25, 1440, 805); a secondary
        // 1920×1080 loses only the 25-point menu bar. Heights below the bars clamp to 0.
        const Rect f = setup.frame.standardized();
        const double menuBar = 25;
        const double dock = isPrimary ? 70 : 0;
        display.visibleFrame
            = Rect(f.minX(), f.minY() + menuBar, f.width(), std::max(0.0, f.height() - menuBar - dock));
    }
    display.scale = setup.scale;
    display.screenObject = m_nextScreenObject++;
    m_displays[number] = display;
    m_displayOrder.push_back(number);
    // Creates at least one desktop even when `setup.desktops` is zero or negative.
    for (int i = 0; i < std::max(1, setup.desktops); ++i)
        addDesktop(number);
    // Re-reads the map entry because addDesktop changed that entry, not the local copy. The shown
    // space is then forced to the first desktop.
    auto& added = m_displays.at(number);
    added.currentSpace = added.spaces.front();
    return added;
}

// Type 0 marks a user desktop; the lookups below treat any other type as not a desktop. The space
// becomes shown only when its display shows none yet.
SpaceID SimDesktop::addDesktop(std::uint32_t displayNumber, std::optional<std::string> uuid)
{
    auto* d = display(displayNumber);
    if (!d)
        throw std::invalid_argument("no display with this number");
    const SpaceID id = m_nextSpace++;
    m_spaces[id] = SimSpace { id, 0, uuid ? std::move(uuid) : derivedUuid(0x5C, id).toString(), displayNumber };
    d->spaces.push_back(id);
    if (!d->currentSpace)
        d->currentSpace = id;
    return id;
}

// Type 4 is used for full-screen spaces. The new space is not made shown here.
SpaceID SimDesktop::addFullscreenSpace(std::uint32_t displayNumber)
{
    auto* d = display(displayNumber);
    if (!d)
        throw std::invalid_argument("no display with this number");
    const SpaceID id = m_nextSpace++;
    m_spaces[id] = SimSpace { id, 4, derivedUuid(0xF5, id).toString(), displayNumber };
    d->spaces.push_back(id);
    return id;
}

// Throws for an unknown space. It assumes the space's display still exists.
void SimDesktop::showSpace(SpaceID id)
{
    auto* s = space(id);
    if (!s)
        throw std::invalid_argument("no such space");
    display(s->display)->currentSpace = id;
}

// The process identifier must be unused; the counter moves past explicit identifiers as display
// numbers do. withoutLaunchDate leaves the launch date empty.
SimApplication& SimDesktop::addApplication(const ApplicationSetup& setup)
{
    const std::int32_t pid = setup.pid.value_or(m_nextPid);
    if (m_apps.contains(pid))
        throw std::invalid_argument("an application with this process identifier runs");
    m_nextPid = std::max(m_nextPid, pid + 1);
    SimApplication app;
    app.pid = pid;
    app.bundleIdentifier = setup.bundleIdentifier;
    app.name = setup.name;
    app.bundleURL = setup.bundleURL;
    app.activationPolicy = setup.activationPolicy;
    if (!setup.withoutLaunchDate)
        app.launchDate = setup.launchDate.value_or(Clock::current().wallNow());
    m_apps[pid] = std::move(app);
    m_appOrder.push_back(pid);
    return m_apps.at(pid);
}

SimWindow& SimDesktop::addWindow(const WindowSetup& setup)
{
    auto* app = application(setup.pid);
    if (!app)
        throw std::invalid_argument("no application with this process identifier");
    const CGWindowID number = setup.number.value_or(m_nextWindow);
    if (m_windows.contains(number))
        throw std::invalid_argument("a window with this number exists");
    m_nextWindow = std::max(m_nextWindow, number + 1);

    SimWindow window;
    window.number = number;
    window.pid = setup.pid;
    window.layer = setup.layer;
    window.frame = setup.frame;
    window.tags = setup.tags;
    window.attributes = setup.attributes;
    window.title = setup.title;
    window.subrole = setup.subrole;
    window.document = setup.document;
    window.minimized = setup.minimized;
    window.fullscreen = setup.fullscreen;
    // Element ids are counted per application, and an explicit id moves the application's counter
    // past it.
    window.elementID = setup.elementID.value_or(app->nextElementID);
    app->nextElementID = std::max(app->nextElementID, window.elementID + 1);

    // With no displays the window gets no space. An existing explicit space decides the display;
    // otherwise the display holding the frame's centre does.
    const auto all = displays();
    if (!all.empty()) {
        const std::uint32_t holder = setup.space && space(*setup.space)
            ? space(*setup.space)->display
            : displayHoldingPoint(all, Point { setup.frame.midX(), setup.frame.midY() });
        auto& d = *display(holder);
        if (setup.fullscreen) {
            window.spaces = { addFullscreenSpace(holder) };
            // Fullscreen windows get a new full-screen space and take the whole display frame,
            // whatever frame was asked for.
            window.frame = d.frame;
        } else if (setup.space) {
            window.spaces = { *setup.space };
        } else {
            // When the shown space is a full-screen one, the window goes to the display's first
            // user desktop instead. If the display has no user desktop, it stays on the shown
            // space.
            SpaceID chosen = d.currentSpace;
            if (space(chosen) && space(chosen)->type != 0) {
                for (const auto id : d.spaces) {
                    if (space(id)->type == 0) {
                        chosen = id;
                        break;
                    }
                }
            }
            window.spaces = { chosen };
        }
    }
    window.element = newElement({ setup.pid, number });
    // The map node's address stays put, so the stack can keep a pointer to it; a new window is
    // always frontmost.
    SimWindow& added = m_windows[number] = std::move(window);
    m_stack.insert(m_stack.begin(), &added);
    return added;
}

void SimDesktop::closeWindow(CGWindowID number)
{
    const auto it = m_windows.find(number);
    if (it == m_windows.end())
        return;
    // Copies the spaces before the record is erased, and removes the stack pointer first so it
    // never dangles. An unknown number does nothing.
    const auto spaces = it->second.spaces;
    std::erase(m_stack, &it->second);
    m_windows.erase(it);
    // A full-screen space ends with its last window.
    dropUnusedFullscreenSpaces(spaces);
}

void SimDesktop::quitApplication(std::int32_t pid)
{
    // Collects the numbers first because closeWindow erases from m_windows, which would break this
    // loop. The application's attribute faults go with it.
    std::vector<CGWindowID> owned;
    for (const auto& [number, window] : m_windows) {
        if (window.pid == pid)
            owned.push_back(number);
    }
    for (const auto number : owned)
        closeWindow(number);
    m_apps.erase(pid);
    std::erase(m_appOrder, pid);
    m_applicationFaults.erase(pid);
}

void SimDesktop::markTerminated(std::int32_t pid)
{
    if (auto* app = application(pid))
        app->isTerminated = true;
}

void SimDesktop::raiseWindow(CGWindowID number)
{
    SimWindow* raised = window(number);
    if (!raised)
        return;
    // Unknown numbers are ignored; raising the frontmost window leaves the order unchanged.
    std::erase(m_stack, raised);
    m_stack.insert(m_stack.begin(), raised);
}

// MARK: Lookups

SimDisplay* SimDesktop::display(std::uint32_t number)
{
    const auto it = m_displays.find(number);
    return it == m_displays.end() ? nullptr : &it->second;
}

SimDisplay* SimDesktop::displayAt(std::size_t index)
{
    return index < m_displayOrder.size() ? display(m_displayOrder[index]) : nullptr;
}

std::vector<SimDisplay*> SimDesktop::displays()
{
    std::vector<SimDisplay*> out;
    for (const auto number : m_displayOrder)
        out.push_back(&m_displays.at(number));
    return out;
}

SimSpace* SimDesktop::space(SpaceID id)
{
    const auto it = m_spaces.find(id);
    return it == m_spaces.end() ? nullptr : &it->second;
}

SimApplication* SimDesktop::application(std::int32_t pid)
{
    const auto it = m_apps.find(pid);
    return it == m_apps.end() ? nullptr : &it->second;
}

SimApplication* SimDesktop::applicationWithBundleIdentifier(std::string_view bundleIdentifier)
{
    for (const auto pid : m_appOrder) {
        auto& app = m_apps.at(pid);
        if (app.bundleIdentifier && *app.bundleIdentifier == bundleIdentifier)
            return &app;
    }
    return nullptr;
}

SimWindow* SimDesktop::window(CGWindowID number)
{
    const auto it = m_windows.find(number);
    return it == m_windows.end() ? nullptr : &it->second;
}

// Counts only user desktops. With spaces [1 user, 7 full-screen, 2 user], desktopIndex 1 gives 2.
// Throws when either index is out of range.
SpaceID SimDesktop::desktop(std::size_t displayIndex, std::size_t desktopIndex)
{
    auto* d = displayAt(displayIndex);
    if (!d)
        throw std::invalid_argument("no display at this index");
    std::size_t index = 0;
    for (const auto id : d->spaces) {
        if (space(id)->type != 0)
            continue;
        if (index++ == desktopIndex)
            return id;
    }
    throw std::invalid_argument("no desktop at this index");
}

// Space ids that no longer exist are skipped; a window on no space is never shown.
bool SimDesktop::isOnShownSpace(const SimWindow& window) const
{
    for (const auto id : window.spaces) {
        const auto it = m_spaces.find(id);
        if (it == m_spaces.end())
            continue;
        const auto d = m_displays.find(it->second.display);
        if (d != m_displays.end() && d->second.currentSpace == id)
            return true;
    }
    return false;
}

// Goes in display-number order, not screen order, and only counts a current space that exists and
// belongs to that display.
std::vector<SpaceID> SimDesktop::shownSpaces() const
{
    std::vector<SpaceID> shown;
    for (const auto& [number, display] : m_displays) {
        const auto it = m_spaces.find(display.currentSpace);
        if (it != m_spaces.end() && it->second.display == number)
            shown.push_back(display.currentSpace);
    }
    return shown;
}

std::vector<SimWindow*> SimDesktop::windowsInOrder()
{
    return m_stack;
}

// Example: a process with two windows on a primary visible frame (0, 25, 1440, 805), asking for
// 800×600. The offset is 40 + 48 = 88, giving x 88 and y 113. The offset cycles every ten windows.
// A size larger than the area is cut to it, and the offset then drops to 0.
Rect SimDesktop::cascadedFrame(std::int32_t pid, Size preferred)
{
    const auto count = static_cast<std::size_t>(
        std::count_if(m_stack.begin(), m_stack.end(), [pid](const SimWindow* w) { return w->pid == pid; }));
    const SimDisplay* primary = displayAt(0);
    const Rect area = primary ? primary->visibleFrame : Rect(0, 25, 1440, 805);
    const double offset = 40.0 + 24.0 * static_cast<double>(count % 10);
    const double width = std::min(preferred.width, area.width());
    const double height = std::min(preferred.height, area.height());
    return Rect(area.minX() + std::min(offset, area.width() - width),
        area.minY() + std::min(offset, area.height() - height), width, height);
}

// MARK: Faults and switches

void SimDesktop::setResponsive(std::int32_t pid, bool responsive)
{
    if (auto* app = application(pid))
        app->responsive = responsive;
}

// Replaces any earlier fault on the same attribute; an unknown window is ignored. The three
// setters differ only in which AttributeFault field they set.
void SimDesktop::failAttribute(CGWindowID number, std::string attribute, AXError error)
{
    if (auto* w = window(number))
        w->faults[std::move(attribute)] = AttributeFault { error, false, false };
}

void SimDesktop::answerWrongType(CGWindowID number, std::string attribute)
{
    if (auto* w = window(number))
        w->faults[std::move(attribute)] = AttributeFault { AXError::Success, true, false };
}

void SimDesktop::answerNoValue(CGWindowID number, std::string attribute)
{
    if (auto* w = window(number))
        w->faults[std::move(attribute)] = AttributeFault { AXError::Success, false, true };
}

// Stored even for a process that is not running yet.
void SimDesktop::failApplicationAttribute(std::int32_t pid, std::string attribute, AttributeFault fault)
{
    m_applicationFaults[pid][std::move(attribute)] = fault;
}

// An unknown path is ignored rather than creating a framework.
void SimDesktop::setFrameworkAvailable(std::string_view path, bool available)
{
    const auto it = m_frameworks.find(path);
    if (it != m_frameworks.end())
        it->second.available = available;
}

// Removes the name from every framework that holds it.
void SimDesktop::removeSymbol(std::string_view name)
{
    for (auto& [path, framework] : m_frameworks) {
        if (const auto it = framework.symbols.find(name); it != framework.symbols.end())
            framework.symbols.erase(it);
    }
}

void SimDesktop::registerSymbol(std::string_view path, std::string_view name, std::any function)
{
    // A new framework gets 0x100 plus the map size, counting itself. With the two built-in
    // frameworks, the first new path gets 0x103. An existing handle is kept.
    auto& framework = m_frameworks[std::string(path)];
    if (!framework.handle)
        framework.handle = 0x100 + m_frameworks.size();
    framework.symbols[std::string(name)] = std::move(function);
}

void SimDesktop::setDisplayAnimating(std::uint32_t number, bool animating)
{
    if (auto* d = display(number))
        d->animating = animating;
}

void SimDesktop::overrideWindowListEntry(CGWindowID number, std::string key, std::optional<CFValue> value)
{
    // Stores the value as given, an empty optional included; an unknown window is ignored.
    if (auto* w = window(number))
        w->listEntryOverrides[std::move(key)] = std::move(value);
}

// MARK: Time

MonotonicTime SimDesktop::now() const
{
    // While settle() applies a change, this returns that change's instant; otherwise it returns
    // the clock's time.
    return m_changeTime ? *m_changeTime : Clock::current().monotonicNow();
}

void SimDesktop::block(std::chrono::nanoseconds duration)
{
    // Zero or negative durations neither advance the clock nor sleep.
    if (duration.count() <= 0)
        return;
    if (m_options.clock)
        m_options.clock->advance(duration);
    else
        std::this_thread::sleep_for(duration);
}

void SimDesktop::schedule(std::chrono::nanoseconds after, std::function<void(SimDesktop&)> change)
{
    // Measured from now(), so inside a change a delay counts from that change's instant.
    scheduleAt(now() + after, std::move(change));
}

void SimDesktop::scheduleAt(MonotonicTime at, std::function<void(SimDesktop&)> change)
{
    // The sequence number breaks ties, so changes for the same instant run in the order they were
    // scheduled.
    m_scheduled.push_back({ at, m_nextSequence++, std::move(change) });
}

void SimDesktop::settle()
{
    // Prevents re-entry when a change calls a facility that settles; that facility then sees the
    // scene mid-settle.
    if (m_settling)
        return;
    // Cleared however a change ends, so that a change that throws leaves the desktop usable.
    struct Settling {
        SimDesktop& desktop;
        explicit Settling(SimDesktop& d)
            : desktop(d)
        {
            desktop.m_settling = true;
        }
        ~Settling()
        {
            desktop.m_settling = false;
            desktop.m_changeTime.reset();
        }
    } settling(*this);
    for (;;) {
        // Re-read each pass, because a change may advance the clock or schedule more changes that
        // are already due; both run within this same settle.
        const auto due = Clock::current().monotonicNow();
        auto next = m_scheduled.end();
        for (auto it = m_scheduled.begin(); it != m_scheduled.end(); ++it) {
            if (it->at > due)
                continue;
            if (next == m_scheduled.end() || it->at < next->at || (it->at == next->at && it->sequence < next->sequence))
                next = it;
        }
        if (next == m_scheduled.end())
            break;
        // Moves the change out and erases its entry before calling it, because a change that
        // schedules more can reallocate m_scheduled and invalidate `next`.
        auto change = std::move(next->change);
        m_changeTime = next->at;
        m_scheduled.erase(next);
        change(*this);
    }
}

} // namespace kavelo::sim
