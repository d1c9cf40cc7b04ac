#pragma once

#include "base/Clock.h"
#include "platform/KnownIdentifiers.h"
#include "platform/Platform.h"
#include "platform/sim/SimModel.h"

#include <any>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavelo::sim {

class SimElementProvider;
class SimFileManager;
class SimLaunchServices;
class SimMissionControl;
class SimObjectRuntime;
class SimSpaceMoves;

// Paths of the private frameworks the simulated desktop serves.
using platform::hiServicesPath;
using platform::skyLightPath;

// How the primary display is named in the managed-display-spaces answer.
enum class PrimaryDisplayName { Main, Uuid };

// What SLSCopyManagedDisplaySpaces answers.
enum class ManagedSpacesAnswer {
    Normal,
    Nothing, // none
    NotAnArray, // a dictionary
    ArrayOfNonDictionaries, // an array of numbers
};

// Platform calls made, by kind. Tests read them to assert what an operation costs.
struct CallCounters {
    int trustChecks = 0;
    int applicationElements = 0; // createApplication
    int attributeReads = 0; // copyAttributeValue
    int attributeWrites = 0; // setAttributeValue
    int actions = 0; // performAction
    int messagingTimeouts = 0; // setMessagingTimeout
    int windowListQueries = 0; // CGWindowListCopyWindowInfo
    int displayUUIDQueries = 0; // CGDisplayCreateUUIDFromDisplayID
    int screenQueries = 0;
    int applicationQueries = 0; // running-application lists and lookups
    int frameworkOpens = 0; // dlopen
    int symbolLookups = 0; // dlsym
    int privateCalls = 0; // every private function call, remote-token probes included
    int remoteTokenProbes = 0; // _AXUIElementCreateWithRemoteToken
    std::map<std::string, int, std::less<>> privateCallsByName;

    int privateCallsOf(std::string_view name) const;
};

// The simulated desktop: a whole computer's desktop behind every facility of the seam.
//
// Scenes are built with the add... methods (or loaded from JSON, see Scene::load in Scene.h) and changed
// between calls with the mutators or by editing the records directly. All time is read from
// Clock::current(); a call that blocks (an application that does not answer, a configured call
// cost) advances the ManualClock given in Options, or really waits when none was given.
//
// Delayed effects: schedule() records a change for a future instant; every facility call first
// applies, in time order, every change whose instant has come (settle()). No executor is needed:
// the changes happen exactly when the simulated world is next looked at, each at its own instant
// as far as the changes it schedules are concerned.
class SimDesktop final : public platform::Platform {
public:
    struct Options {
        // Advanced by blocking calls; none: blocking calls really sleep.
        ManualClock* clock = nullptr;
        platform::OperatingSystemVersion osVersion { 15, 0, 0 };
        // The messaging time-out of an element that has none of its own (the platform's default).
        float defaultMessagingTimeout = 6.0f;
        // Time every answered accessibility call takes (window-number lookups included).
        std::chrono::nanoseconds accessibilityCallTime { 0 };
        // Also echo log records to the standard error stream.
        bool echoLog = false;
        // What the trust prompt leads to, as a person answering it would: none, the person never
        // grants trust; otherwise trust is granted this long after the prompt was shown (0: by the
        // next call).
        std::optional<std::chrono::nanoseconds> trustPromptGrantsAfter {};
    };

    struct DisplaySetup {
        Rect frame {}; // global top-left points; the first display added is the primary at (0, 0)
        std::optional<Rect> visibleFrame {}; // default: a 25 pt menu bar, and a 70 pt Dock on the primary
        double scale = 2;
        std::optional<Uuid> uuid {}; // default: one derived from the display number
        bool withoutUUID = false;
        int desktops = 1; // user desktops created with it; the first is shown
        std::optional<std::uint32_t> number {}; // default: 1, 2, 3, ...
    };

    struct ApplicationSetup {
        std::optional<std::int32_t> pid {}; // default: 501, 502, ...
        std::optional<std::string> bundleIdentifier {};
        std::optional<std::string> name {};
        std::optional<Url> bundleURL {};
        platform::ActivationPolicy activationPolicy = platform::ActivationPolicy::Regular;
        std::optional<Timestamp> launchDate {}; // default: now
        bool withoutLaunchDate = false;
    };

    struct WindowSetup {
        std::int32_t pid = 0;
        Rect frame {};
        std::optional<std::string> title {};
        std::optional<std::string> subrole = std::string("AXStandardWindow");
        std::optional<std::string> document {};
        bool minimized = false;
        // Puts the window on a new full-screen space of its display, filling the display.
        bool fullscreen = false;
        // Default: the space shown on the display that holds the frame's centre.
        std::optional<SpaceID> space {};
        std::int32_t layer = 0;
        std::uint64_t tags = masks::standardTags;
        std::uint64_t attributes = masks::standardAttributes;
        std::optional<CGWindowID> number {}; // default: 100, 101, ...
        std::optional<std::uint64_t> elementID {}; // default: the application's next
    };

    SimDesktop();
    explicit SimDesktop(Options options);
    ~SimDesktop() override;
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    // platform::Platform
    platform::AccessibilityAPI& accessibility() override;
    platform::DynamicLoader& loader() override;
    platform::CoreGraphics& coreGraphics() override;
    platform::Screens& screens() override;
    platform::RunningApplications& applications() override;
    platform::ProcessInfo& processInfo() override;
    platform::LogSink& log() override;
    platform::ObjectRuntime& objectRuntime() override;
    platform::Launching& launching() override; // launchServices()
    platform::FileManager& fileManager() override; // files()
    // The installed runner (see setScriptRunner), or the platform's default when none is.
    std::shared_ptr<platform::ScriptRunner> scriptRunner() override;

    // Installs the script runner for the scripts that start from now on (a SimScriptHost installs
    // its own while it exists) and returns the one it replaces; none goes back to the default.
    std::shared_ptr<platform::ScriptRunner> setScriptRunner(std::shared_ptr<platform::ScriptRunner> runner);
    const std::shared_ptr<platform::ScriptRunner>& installedScriptRunner() const { return m_scriptRunner; }

    // Building and changing the scene.
    SimDisplay& addDisplay(const DisplaySetup& setup);
    SpaceID addDesktop(std::uint32_t displayNumber, std::optional<std::string> uuid = std::nullopt);
    SpaceID addFullscreenSpace(std::uint32_t displayNumber);
    void showSpace(SpaceID space); // makes it the shown space of its display
    SimApplication& addApplication(const ApplicationSetup& setup);
    SimWindow& addWindow(const WindowSetup& setup);
    void closeWindow(CGWindowID number);
    // Removes the application and its windows: lookups by its process identifier find nothing.
    void quitApplication(std::int32_t pid);
    // Keeps the application listed, reporting it terminated.
    void markTerminated(std::int32_t pid);
    // Moves the window to the front of the window server's list.
    void raiseWindow(CGWindowID number);

    // Lookups (nullptr when absent).
    SimDisplay* display(std::uint32_t number);
    SimDisplay* displayAt(std::size_t index); // in screen order
    std::vector<SimDisplay*> displays(); // in screen order
    SimSpace* space(SpaceID id);
    SimApplication* application(std::int32_t pid);
    // The first application listed with this bundle identifier, terminated or not.
    SimApplication* applicationWithBundleIdentifier(std::string_view bundleIdentifier);
    SimWindow* window(CGWindowID number);
    // The id of the `desktopIndex`-th user desktop of the `displayIndex`-th display (0-based).
    SpaceID desktop(std::size_t displayIndex, std::size_t desktopIndex);
    // The number of the display that holds the window: the display of its first space, else the
    // one that holds its frame's centre, else the first display.
    std::optional<std::uint32_t> displayOf(const SimWindow& window);
    // Whether the window sits on a space shown on some display.
    bool isOnShownSpace(const SimWindow& window) const;
    // Windows front to back.
    std::vector<SimWindow*> windowsInOrder();
    // Where an application puts a window it opens without being told where: the preferred size
    // (fitted into the area), cascaded from the top left of the primary display's visible frame by
    // the number of windows the process has.
    Rect cascadedFrame(std::int32_t pid, Size preferred);

    // Faults and switches.
    void setTrusted(bool trusted) { m_trusted = trusted; }
    bool isTrusted() const { return m_trusted; }
    bool trustPromptShown() const { return m_trustPromptShown; }
    // How many times the prompt was shown.
    int trustPrompts() const { return m_trustPrompts; }
    // System Settings shows its accessibility privacy page (the launching facility opened its
    // address): the person turns trust on there as they answer the prompt
    // (trustPromptGrantsAfter), and never when they leave the prompt unanswered.
    void showTrustSettings();
    // How many times the page was shown.
    int trustSettingsShown() const { return m_trustSettingsShown; }
    // What the person does when the trust prompt shows: none (default) leaves it unanswered; a
    // duration grants trust that long after the prompt first showed (zero: before the query answers).
    // The same setting as Options::trustPromptGrantsAfter.
    void setTrustPromptGrantsAfter(std::optional<std::chrono::nanoseconds> after)
    {
        m_options.trustPromptGrantsAfter = after;
    }
    std::optional<std::chrono::nanoseconds> trustPromptGrantsAfter() const { return m_options.trustPromptGrantsAfter; }
    void setResponsive(std::int32_t pid, bool responsive);
    void failAttribute(CGWindowID window, std::string attribute, platform::AXError error);
    void answerWrongType(CGWindowID window, std::string attribute);
    void answerNoValue(CGWindowID window, std::string attribute);
    void failApplicationAttribute(std::int32_t pid, std::string attribute, AttributeFault fault);
    void setFrameworkAvailable(std::string_view path, bool available);
    void removeSymbol(std::string_view name); // from whichever framework holds it
    // Registers (or replaces) a symbol; `function` is a std::function of its signature (or, to
    // test signature checks, anything else).
    void registerSymbol(std::string_view path, std::string_view name, std::any function);
    void setManagedSpacesAnswer(ManagedSpacesAnswer answer) { m_managedSpacesAnswer = answer; }
    void setPrimaryDisplayName(PrimaryDisplayName name) { m_primaryDisplayName = name; }
    void setWindowListAvailable(bool available) { m_windowListAvailable = available; }
    void setDisplayAnimating(std::uint32_t displayNumber, bool animating);
    void overrideWindowListEntry(CGWindowID window, std::string key, std::optional<platform::CFValue> value);

    // Changing the desktop. How windows answer writes and full-screen requests is each window's
    // `behaviour` (SimWindowBehaviour.h); the facilities below have their own headers.
    SimObjectRuntime& objects(); // the object runtime: classes, instances, pools
    SimSpaceMoves& spaceMoves(); // the three ways of moving a window to another desktop
    SimMissionControl& missionControl(); // the Dock's Mission Control and its notification
    // Installed applications, launching, reopening, opening documents, hiding and quitting.
    SimLaunchServices& launchServices();
    SimFileManager& files(); // installed bundles, over this computer's own file system
    // Puts the window on `space` alone, as the window server does when it moves a window; a move
    // to another display keeps its place relative to the display. Nothing when either is gone.
    void moveWindow(CGWindowID window, SpaceID space);
    // Disconnects a display other than the primary: its windows go to the primary's shown desktop,
    // out of full screen, keeping their place relative to the display within its visible frame.
    void removeDisplay(std::uint32_t number);
    // Removes a user desktop as the user does in Mission Control: its windows go to the display's
    // first remaining desktop, which is shown when the removed one was. A display keeps at least
    // one desktop (std::invalid_argument).
    void removeDesktop(SpaceID desktop);

    // What the person does by hand (the simulated desktop's own window uses these).
    // Moves the window's frame to `origin`; a window whose centre lands on another display goes to
    // the desktop shown there. Nothing for a window on a full-screen space.
    void dragWindow(CGWindowID window, Point origin);
    // Scrambles the desktop (SimScramble.cpp): a display showing a full-screen space shows its first
    // desktop again, some applications quit, the other windows are moved and resized within their
    // displays, and one desktop of a display that has more is removed. The
    // same seed on the same scene makes the same changes.
    struct ScrambleReport {
        std::vector<std::int32_t> quit; // process identifiers
        std::vector<CGWindowID> moved;
        std::optional<SpaceID> removedDesktop;
    };
    ScrambleReport scramble(std::uint64_t seed);

    // Accessibility elements that other facilities of the simulation serve.
    void addElementProvider(SimElementProvider& provider);
    platform::AXUIElement providedElement(std::int32_t pid, SimElementProvider& provider);
    // The process identifiers of the applications, in the platform's order.
    const std::vector<std::int32_t>& processOrder() const { return m_appOrder; }

    // Time. While a scheduled change is applied, now() is that change's instant, so the changes it
    // schedules in turn count from when it happened, not from when the desktop was next read.
    MonotonicTime now() const;
    // Passes `duration` as a blocking call does: advances the ManualClock, or sleeps.
    void block(std::chrono::nanoseconds duration);
    void schedule(std::chrono::nanoseconds after, std::function<void(SimDesktop&)> change);
    void scheduleAt(MonotonicTime at, std::function<void(SimDesktop&)> change);
    // Applies the scheduled changes that are due. Every facility call does this first.
    void settle();
    std::size_t pendingChanges() const { return m_scheduled.size(); }

    // Observation.
    const CallCounters& counters() const { return m_counters; }
    CallCounters& counters() { return m_counters; }
    void resetCounters() { m_counters = {}; }
    const std::vector<platform::LogRecord>& logRecords() const { return m_logRecords; }
    // Counts one call of a private function (facilities that register their own functions).
    void countPrivateCall(std::string_view name);
    // The messaging time-out that calls on this element wait at most.
    float messagingTimeout(platform::AXUIElement element) const;

    const Options& options() const { return m_options; }
    Options& options() { return m_options; }

private:
    class Accessibility;
    class Loader;
    class WindowServer;
    class ScreenList;
    class Applications;
    class Process;
    class Log;
    friend class Accessibility;
    friend class Loader;
    friend class WindowServer;
    friend class ScreenList;
    friend class Applications;
    friend class Process;
    friend class Log;

    struct ElementTarget {
        std::int32_t pid = 0;
        std::optional<CGWindowID> window; // none: the application element, unless `other`
        bool other = false; // an element of the application that is no window
        SimElementProvider* provider = nullptr; // an element served by another facility
        std::vector<std::size_t> path {}; // not empty: an element below `window`, by child positions
    };
    struct Framework {
        bool available = true;
        std::uint64_t handle = 0;
        std::map<std::string, std::any, std::less<>> symbols;
    };
    struct Scheduled {
        MonotonicTime at;
        std::uint64_t sequence = 0;
        std::function<void(SimDesktop&)> change;
    };

    // Grants trust trustPromptGrantsAfter from now, unless a grant is on its way or none is set.
    void scheduleTrustGrant();
    platform::AXUIElement newElement(ElementTarget target);
    platform::AXUIElement applicationElement(std::int32_t pid);
    const ElementTarget* target(platform::AXUIElement element) const;
    platform::AXUIElement descendantElement(CGWindowID window, std::vector<std::size_t> path);
    const SimElement* descendant(CGWindowID window, const std::vector<std::size_t>& path);
    // The private functions of the two frameworks, one group at a time (SimPrivateFunctions.cpp).
    void registerPrivateFunctions();
    void registerConnectionFunctions();
    void registerWindowQueryFunctions();
    void registerSpaceFunctions();
    void registerAccessibilityFunctions();
    platform::CFValue spacesOfWindows(std::int32_t selector, const platform::CFValue& windows);
    bool isDisplayAnimating(std::string_view name);
    std::optional<platform::AXUIElement> elementForRemoteToken(const platform::CFValue& token);
    // The window server's answers (SimWindowServer.cpp).
    // A window's entry in the window list; `onScreen`: it is on a shown space and not minimized.
    platform::CFValue windowListEntry(const SimWindow& window, bool onScreen) const;
    // The spaces shown on the displays (see isOnShownSpace).
    std::vector<SpaceID> shownSpaces() const;
    platform::CFValue managedDisplaySpaces();
    platform::CFValue spaceDictionary(const SimSpace& space) const;
    // The writes of a window's attributes and its full-screen transitions (SimWindowWrites.cpp,
    // SimFullscreen.cpp).
    platform::AXError writeWindowAttribute(
        SimWindow& window, std::string_view attribute, const platform::AXValue& value);
    platform::AXError requestFullscreen(SimWindow& window, bool fullscreen);
    // A window whose frame was moved onto another display goes to the desktop shown there.
    void followToDisplay(SimWindow& window);
    // Removes the full-screen spaces among `spaces` that no window is on any longer.
    void dropUnusedFullscreenSpaces(const std::vector<SpaceID>& spaces);
    // The display's first user desktop other than `except`.
    std::optional<SpaceID> firstDesktop(const SimDisplay& display, std::optional<SpaceID> except = std::nullopt);

    Options m_options;
    std::unique_ptr<Accessibility> m_accessibility;
    std::unique_ptr<Loader> m_loader;
    std::unique_ptr<WindowServer> m_windowServer;
    std::unique_ptr<ScreenList> m_screens;
    std::unique_ptr<Applications> m_applications;
    std::unique_ptr<Process> m_process;
    std::unique_ptr<Log> m_log;
    std::unique_ptr<SimObjectRuntime> m_objects;
    std::unique_ptr<SimSpaceMoves> m_spaceMoves;
    std::unique_ptr<SimMissionControl> m_missionControl;
    std::unique_ptr<SimLaunchServices> m_launchServices;
    std::unique_ptr<SimFileManager> m_files;
    std::shared_ptr<platform::ScriptRunner> m_scriptRunner;
    std::vector<SimElementProvider*> m_providers;

    std::map<std::uint32_t, SimDisplay> m_displays;
    std::vector<std::uint32_t> m_displayOrder;
    std::map<SpaceID, SimSpace> m_spaces;
    std::map<std::int32_t, SimApplication> m_apps;
    std::vector<std::int32_t> m_appOrder;
    std::map<CGWindowID, SimWindow> m_windows;
    std::vector<SimWindow*> m_stack; // front to back, into m_windows (whose nodes stay put)
    std::map<std::int32_t, std::map<std::string, AttributeFault, std::less<>>> m_applicationFaults;

    std::map<std::uint64_t, ElementTarget> m_elements;
    std::map<std::int32_t, platform::AXUIElement> m_applicationElements;
    std::map<std::pair<std::int32_t, std::uint64_t>, platform::AXUIElement> m_otherElements; // by remote token
    std::map<std::pair<CGWindowID, std::vector<std::size_t>>, platform::AXUIElement> m_descendants;
    std::map<std::uint64_t, float> m_messagingTimeouts;
    std::uint64_t m_nextElementReference = 1;
    std::uint64_t m_nextScreenObject = 1;
    SpaceID m_nextSpace = 1;
    CGWindowID m_nextWindow = 100;
    std::int32_t m_nextPid = 501;
    std::uint32_t m_nextDisplayNumber = 1;

    std::map<std::string, Framework, std::less<>> m_frameworks;
    bool m_trusted = true;
    bool m_trustPromptShown = false;
    int m_trustPrompts = 0;
    bool m_trustGrantScheduled = false;
    int m_trustSettingsShown = 0;
    bool m_windowListAvailable = true;
    ManagedSpacesAnswer m_managedSpacesAnswer = ManagedSpacesAnswer::Normal;
    PrimaryDisplayName m_primaryDisplayName = PrimaryDisplayName::Main;

    std::vector<Scheduled> m_scheduled;
    std::uint64_t m_nextSequence = 0;
    bool m_settling = false;
    std::optional<MonotonicTime> m_changeTime; // the instant of the change being applied

    CallCounters m_counters;
    std::vector<platform::LogRecord> m_logRecords;
};

} // namespace kavelo::sim
