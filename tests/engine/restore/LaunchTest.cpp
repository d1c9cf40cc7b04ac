/*
 * Checks Restore::launch, which decides whether an application is left alone, asked for a window,
 * started or reported as not installed, and Restore::waitForWindowPresence, which polls until the
 * application's window count settles. Each case builds a LaunchScene on the simulated desktop,
 * installs or starts applications there and runs the task on the simulated clock. It then reads
 * the outcome, the open requests recorded by the simulated launch services and the log. Some tests
 * cancel a task part way and check how far the clock moved.
 */
#include "engine/restore/Launch.h"

#include "platform/sim/SimLaunchServices.h"
#include "support/RestoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using Restore::LaunchState;
using sim::SimAppWindow;

namespace {

// Two displays, the second with two desktops.
class LaunchScene : public RestoreScene {
public:
    // The second display sits to the right of the first at x 1440 and carries two desktops, so a
    // window can be put on a desktop other than the current one.
    LaunchScene() { desk.addDisplay({ .frame = Rect(1440, 0, 1920, 1080), .desktops = 2 }); }

    // True when any log record of the simulated desktop has exactly this message.
    bool logged(const std::string& message) const
    {
        const auto& records = desk.logRecords();
        return std::any_of(
            records.begin(), records.end(), [&](const auto& record) { return record.message == message; });
    }
};

class LaunchTest : public ::testing::Test, public LaunchScene { };

} // namespace

TEST_F(LaunchTest, DecidesByWhatRunsAndWhatItShows)
{
    struct Case {
        const char* name;
        std::string bundleIdentifier;
        bool savedWindows;
        // Sets the scene up; gives the process identifier of the running instance (0: none).
        std::function<std::int32_t(LaunchScene&)> arrange;
        LaunchState::Kind expected;
        bool requested; // an open request was made
        bool newInstance; // ... asking for a new instance
        bool samePid; // the outcome names the running instance
    };
    // Builds an arrange step for a running instance: it installs the application, starts it and
    // gives it the requested number of windows, placed on desk.desktop(1, 1) when elsewhere is
    // set. The returned process identifier is what samePid is checked against.
    const auto running = [](std::string bundleIdentifier, int windows, bool elsewhere = false) {
        return [=](LaunchScene& t) {
            t.install(bundleIdentifier, "Editor");
            const auto pid = t.desk.addApplication({ .bundleIdentifier = bundleIdentifier, .name = "Editor" }).pid;
            for (int i = 0; i < windows; ++i) {
                sim::SimDesktop::WindowSetup setup { .pid = pid, .frame = Rect(100, 100, 600, 400) };
                if (elsewhere)
                    setup.space = t.desk.desktop(1, 1);
                t.desk.addWindow(setup);
            }
            return pid;
        };
    };
    // The rows show the rule. A running instance is left alone when it has a window anywhere, or
    // when there is nothing saved to show. A windowless instance with saved windows is asked for a
    // window, an installed application that is not running is started, and one that is not
    // installed gets no request. Only the lowercase com.corvane.ghostty asks for a new instance,
    // so that identifier check does not fold letter case.
    const Case cases[] = {
        { "running with a window", "com.example.editor", true, running("com.example.editor", 1),
            LaunchState::Kind::running, false, false, true },
        { "running, its window on another desktop", "com.example.editor", true, running("com.example.editor", 1, true),
            LaunchState::Kind::running, false, false, true },
        { "running windowless, no saved windows", "com.example.editor", false, running("com.example.editor", 0),
            LaunchState::Kind::running, false, false, true },
        { "running windowless, saved windows: reopened", "com.example.editor", true, running("com.example.editor", 0),
            LaunchState::Kind::launched, true, false, true },
        { "the terminal that gets a new instance", "com.corvane.ghostty", true, running("com.corvane.ghostty", 0),
            LaunchState::Kind::launched, true, true, false },
        { "the same identifier in other letter case", "com.corvane.Ghostty", true, running("com.corvane.Ghostty", 0),
            LaunchState::Kind::launched, true, false, true },
        { "not running, installed", "com.example.editor", true,
            [](LaunchScene& t) {
                t.install("com.example.editor", "Editor");
                return 0;
            },
            LaunchState::Kind::launched, true, false, false },
        { "not running, not installed", "com.example.editor", true, [](LaunchScene&) { return 0; },
            LaunchState::Kind::notInstalled, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchScene t;
        // arrange returns 0 when no instance runs, which turns off the pid check below.
        const std::int32_t pid = c.arrange(t);
        std::vector<WindowSnapshot> windows;
        // Saved windows are what make a windowless running instance worth a request.
        if (c.savedWindows)
            windows.push_back(t.saved("Doc", Rect(100, 100, 600, 400)));
        const auto outcome = t.run(Restore::launch(application(c.bundleIdentifier, "Editor", windows)));
        EXPECT_EQ(outcome.bundleIdentifier, c.bundleIdentifier);
        EXPECT_EQ(outcome.state.kind(), c.expected);
        const auto& requests = t.desk.launchServices().requests();
        // Each case makes at most one open request; none is made when the instance is left as it
        // is or the application is not installed.
        ASSERT_EQ(requests.size(), c.requested ? 1u : 0u);
        if (c.requested) {
            // Every request, reopen or launch, is made without activating the application.
            EXPECT_FALSE(requests[0].configuration.activates);
            EXPECT_EQ(requests[0].configuration.createsNewApplicationInstance, c.newInstance);
        }
        // The pid comparison needs a running instance; the not-installed row has none to compare.
        if (pid && c.expected != LaunchState::Kind::notInstalled) {
            EXPECT_EQ(outcome.state.pid() == pid, c.samePid);
        }
        // The log line is written only for a reopen request to a running instance, never for a
        // fresh launch.
        EXPECT_EQ(t.logged("requested a new window for windowless Editor"), c.requested && pid != 0);
    }
}

TEST_F(LaunchTest, RefusalsBecomeFailuresWithThePlatformsText)
{
    // install returns the registration, so its behaviour can be changed between the three runs
    // below.
    auto& editor = install("com.example.editor", "Editor");
    // With no instance running, the launch fails, and its text is the platform's message after
    // "couldn't launch: ".
    editor.launchError = platform::PlatformError { "NSOSStatusErrorDomain", -10810, "The application is damaged." };
    const auto app = application("com.example.editor", "Editor", { saved("Doc", Rect(0, 0, 400, 300)) });
    EXPECT_EQ(run(Restore::launch(app)).state, LaunchState::failed("couldn't launch: The application is damaged."));

    // Once a windowless instance runs, the same error comes from the reopen request and is worded
    // for it.
    desk.addApplication({ .bundleIdentifier = "com.example.editor", .name = "Editor" });
    EXPECT_EQ(
        run(Restore::launch(app)).state, LaunchState::failed("couldn't reopen a window: The application is damaged."));

    editor.launchError.reset();
    // A request that succeeds yet reports no application still fails, with its own text.
    editor.answersWithNothing = true;
    EXPECT_EQ(run(Restore::launch(app)).state,
        LaunchState::failed("couldn't reopen a window: no running application was reported"));
}

TEST_F(LaunchTest, ASavedLocationThatIsGoneOrHoldsAnotherApplicationFallsBackToTheLookup)
{
    auto app = application("com.example.editor", "Editor", { saved("Doc", Rect(0, 0, 400, 300)) });
    // A saved application location on a volume that is not there is passed over for the location
    // registered under the identifier.
    app.applicationURL = Url::parse("file:///Volumes/Old/Editor.app/");
    install("com.example.editor", "Editor");
    EXPECT_EQ(Restore::applicationURL(app)->text(), "file:///Applications/Editor.app/");

    app.applicationURL = Url::parse("file:///Applications/Editor.app/");
    // The identifier is registered again under the home folder, and that location is returned
    // instead of the saved /Applications one.
    desk.launchServices().install({ .bundleIdentifier = "com.example.editor",
        .name = "Editor",
        .location = Url::parse("file:///Users/me/Applications/Editor.app/") });
    EXPECT_EQ(Restore::applicationURL(app)->text(), "file:///Users/me/Applications/Editor.app/");

    // A saved location that holds another application is not trusted: the lookup by identifier wins.
    desk.launchServices().install({ .bundleIdentifier = "com.example.tool",
        .name = "Tool",
        .location = Url::parse("file:///Applications/Tool.app/") });
    app.applicationURL = Url::parse("file:///Applications/Tool.app/");
    EXPECT_EQ(Restore::applicationURL(app)->text(), "file:///Users/me/Applications/Editor.app/");

    // Nothing found: not installed, also for a running instance without windows.
    desk.launchServices().uninstall("com.example.editor");
    // With the registration removed, nothing can stand in for the saved address, so no address is
    // returned.
    EXPECT_FALSE(Restore::applicationURL(app));
    desk.addApplication({ .bundleIdentifier = "com.example.editor", .name = "Editor" });
    // notInstalled wins even over the running windowless instance added just before, and no open
    // request is made.
    EXPECT_EQ(run(Restore::launch(app)).state, LaunchState::notInstalled());
    EXPECT_TRUE(desk.launchServices().requests().empty());
}

TEST_F(LaunchTest, ALaunchUnderWayIsAnsweredEvenWhenTheTaskIsCancelled)
{
    install("com.example.editor", "Editor");
    // The task is cancelled at 100 ms while the launch request is still pending; the clock
    // reaching 500 ms and the launched result show the request is awaited to its answer rather
    // than dropped.
    auto handle = cancelAfter(Restore::launch(application("com.example.editor", "Editor")), 100ms);
    EXPECT_EQ(elapsed(), 500ms);
    EXPECT_EQ(handle.result().state.kind(), LaunchState::Kind::launched);
}

TEST_F(LaunchTest, WaitingForWindowsFollowsTheSettleRule)
{
    struct Case {
        const char* name;
        std::vector<SimAppWindow> windows; // shown by the application after launching
        std::chrono::milliseconds timeout;
        std::chrono::milliseconds settle;
        std::chrono::milliseconds elapsed;
    };
    // Makes a window that the application shows after the given delay and closes again after
    // closeAfter when that is given.
    const auto at = [](std::chrono::milliseconds after, std::optional<std::chrono::nanoseconds> closeAfter = {}) {
        return SimAppWindow {
            .setup = { .frame = Rect(100, 100, 600, 400) }, .after = after, .closeAfter = closeAfter
        };
    };
    // Beyond the comments below: with a 2 s timeout and no window, 2.1 s is 14 polls of 0.15 s,
    // the first one past the deadline. With a timeout of 0 and no window, the wait ends at 0 ms.
    const Case cases[] = {
        // Polls every 0.15 s for the first window; with no settle delay it ends there.
        { "first window after 1 s, settle 0", { at(1000ms) }, 15s, 0s, 1050ms },
        // The count holds from 1.05 s; the pass at 2.05 s sees it stable for 1 s.
        { "one window, settle 1", { at(1000ms) }, 15s, 1s, 2050ms },
        // Splash at once, closed at 0.5 s, main window at 0.8 s: the count goes 1, 0, 1.
        { "splash, then the main window", { at(0ms, 500ms), at(800ms) }, 15s, 1s, 2000ms },
        { "never a window: the deadline", {}, 2s, 1s, 2100ms },
        { "timeout 0 and no window: one reading", {}, 0s, 1s, 0ms },
        { "timeout 0 with a window: one more reading", { at(0ms) }, 0s, 1s, 250ms },
        // A window every 0.2 s keeps the count moving until the deadline.
        { "a count that keeps changing",
            { at(0ms), at(200ms), at(400ms), at(600ms), at(800ms), at(1000ms), at(1200ms), at(1400ms), at(1600ms),
                at(1800ms), at(2000ms), at(2200ms), at(2400ms), at(2600ms), at(2800ms), at(3000ms) },
            2s, 1s, 2000ms },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchScene t;
        // launchTime 0 makes the launch take no simulated time, so the clock reading afterwards is
        // the wait's own length.
        t.desk.launchServices().install({ .bundleIdentifier = "com.example.editor",
            .name = "Editor",
            .launchTime = std::chrono::nanoseconds(0),
            .windows = c.windows });
        const auto outcome = t.run(Restore::launch(application("com.example.editor", "Editor")));
        // The wait watches the process the launch reported, with the case's timeout and settle
        // delay.
        t.run(Restore::waitForWindowPresence(outcome.state.pid(), c.timeout, c.settle));
        EXPECT_EQ(t.elapsed(), c.elapsed);
    }
}

TEST_F(LaunchTest, ACancelledWaitEndsPromptly)
{
    desk.launchServices().install(
        { .bundleIdentifier = "com.example.editor", .name = "Editor", .launchTime = std::chrono::nanoseconds(0) });
    const auto pid = run(Restore::launch(application("com.example.editor", "Editor"))).state.pid();
    // A wait that could run 15 s is cancelled at 400 ms: the handle is done, carries no error and
    // the clock stands at 400 ms, so a cancelled wait ends quietly, unlike a cancelled placement,
    // which throws.
    auto handle = cancelAfter(Restore::waitForWindowPresence(pid, 15s, 1s), 400ms);
    EXPECT_TRUE(handle.isDone());
    EXPECT_FALSE(handle.error());
    EXPECT_EQ(elapsed(), 400ms);
}
