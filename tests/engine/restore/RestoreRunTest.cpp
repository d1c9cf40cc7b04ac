/*
 * Exercises Restore::run, which restores a whole Workspace on a simulated desktop, returns a
 * RestoreReport and streams each item to the collect() callback. RestoreRunScene builds
 * workspaces, installs applications that launch after a set time with one window, starts running
 * ones and counts the finish lines in the log. The tests follow a run through clean slate, Mission
 * Control desktops, launches, the wait for windows, preparation and placement, checking item
 * order, timing, missing permission, duplicates and unexpected errors. Under cancellation the
 * report keeps the items made before it, and every run logs exactly one finish line.
 */
#include "engine/restore/Restore.h"

#include "base/Version.h"
#include "platform/sim/SimMissionControl.h"
#include "support/RestoreFixture.h"
#include "support/StandInAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using Status = RestoreReport::Status;
using sim::SimAppWindow;

namespace {

class RestoreRunScene : public RestoreScene {
public:
    // Snapshot with the scene's displays and an empty desktop list; the clean-slate mode is set on
    // the workspace, where options can override it.
    Workspace workspace(std::vector<ApplicationSnapshot> applications, std::optional<CleanSlateMode> cleanSlate = {})
    {
        WorkspaceSnapshot snapshot;
        snapshot.displays = displays();
        snapshot.desktops = std::vector<DesktopSnapshot> {};
        snapshot.applications = std::move(applications);
        Workspace made(Uuid::random(), "Work", "square.stack.3d.up", "teal", std::move(snapshot));
        made.cleanSlate = cleanSlate;
        return made;
    }

    // Passes collect() as the item callback, so items, statuses() and titles() see every item
    // emitted, while the returned report holds those of the run itself.
    RestoreReport restore(
        Workspace workspace, Restore::Options options = {}, std::vector<const ContextAdapter*> adapters = {})
    {
        return run(Restore::run(std::move(workspace), std::move(options), collect(), std::move(adapters)));
    }

    // An installed application that launches after `launchTime` and shows one window at once.
    sim::SimInstalledApplication& installWithWindow(
        const std::string& bundleIdentifier, const std::string& name, std::chrono::milliseconds launchTime = 500ms)
    {
        auto& installed = install(bundleIdentifier, name);
        installed.launchTime = launchTime;
        installed.windows = { SimAppWindow { .setup = { .frame = Rect(500, 300, 400, 300), .title = name } } };
        return installed;
    }

    // Starts an already running application with one window at frame and returns its pid.
    std::int32_t running(const std::string& bundleIdentifier, const std::string& name, Rect frame)
    {
        const auto pid = desk.addApplication({ .bundleIdentifier = bundleIdentifier, .name = name }).pid;
        desk.addWindow({ .pid = pid, .frame = frame, .title = name });
        return pid;
    }

    // Counts "restore finished: " log lines; every test expects exactly one per run, cancelled or
    // not.
    int finishLines() const
    {
        const auto& records = desk.logRecords();
        return static_cast<int>(std::count_if(records.begin(), records.end(),
            [](const auto& record) { return record.message.starts_with("restore finished: "); }));
    }

    // App names in callback order, which can hold more than the report when items arrive after a
    // cancellation.
    std::vector<std::string> apps() const
    {
        std::vector<std::string> out;
        for (const auto& item : items)
            out.push_back(item.app);
        return out;
    }
};

class RestoreRunTest : public ::testing::Test, public RestoreRunScene { };

} // namespace

TEST_F(RestoreRunTest, AWorkspaceWithoutApplicationsOnlyHasCleanSlateItems)
{
    // With Music running and clean slate set to hide, the only item is a "Hidden" note, the
    // duration is zero and the finish line reports 1 item.
    running("com.example.music", "Music", Rect(100, 100, 400, 300));
    const auto report = restore(workspace({}, CleanSlateMode::hide));
    EXPECT_EQ(statuses(), std::vector<Status> { Status::note("Hidden") });
    EXPECT_EQ(report.items.size(), 1u);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.duration, 0s);
    EXPECT_EQ(finishLines(), 1);
    EXPECT_EQ(desk.logRecords().back().message, "restore finished: 1 items in 0.000000s");
}

TEST_F(RestoreRunTest, WithoutPermissionEveryApplicationFailsAndNothingHappens)
{
    // Without accessibility trust, each distinct application gets one failure in first-seen order,
    // with the editor named twice merged, and no clean slate, launch or quit happens.
    desk.setTrusted(false);
    const auto music = running("com.example.music", "Music", Rect(100, 100, 400, 300));
    installWithWindow("com.example.editor", "Editor");
    const auto report
        = restore(workspace({ application("com.example.editor", "Editor"), application("com.example.b", "B"),
                                application("com.example.editor", "Editor"), application("com.example.c", "C") },
            CleanSlateMode::quit));
    EXPECT_EQ(statuses(), std::vector<Status>(3, Status::failed("Accessibility permission not granted")));
    EXPECT_EQ(apps(), (std::vector<std::string> { "Editor", "B", "C" }));
    EXPECT_EQ(report.items.size(), 3u);
    EXPECT_FALSE(report.cancelled);
    EXPECT_TRUE(desk.application(music));
    EXPECT_TRUE(desk.launchServices().requests().empty());
    EXPECT_TRUE(desk.launchServices().terminateRequests().empty());
    EXPECT_EQ(finishLines(), 1);
}

TEST_F(RestoreRunTest, TheCleanSlateModeComesFromTheOptionsThenTheWorkspace)
{
    struct Case {
        std::optional<CleanSlateMode> options;
        std::optional<CleanSlateMode> workspace;
        std::size_t hidden;
        std::size_t quit;
    };
    // Options win over the workspace, keep in the options cancels quit in the workspace, and with
    // no mode anywhere nothing is hidden or quit.
    const Case cases[] = {
        { CleanSlateMode::hide, CleanSlateMode::quit, 1, 0 },
        { std::nullopt, CleanSlateMode::quit, 0, 1 },
        { std::nullopt, std::nullopt, 0, 0 },
        { CleanSlateMode::keep, CleanSlateMode::quit, 0, 0 },
    };
    for (const auto& c : cases) {
        RestoreRunScene s;
        s.running("com.example.music", "Music", Rect(100, 100, 400, 300));
        Restore::Options options;
        options.cleanSlate = c.options;
        s.restore(s.workspace({}, c.workspace), options);
        EXPECT_EQ(s.desk.launchServices().hideRequests().size(), c.hidden);
        EXPECT_EQ(s.desk.launchServices().terminateRequests().size(), c.quit);
    }
}

TEST_F(RestoreRunTest, DesktopsCreatedAndDesktopFailuresAreItemsOfMissionControl)
{
    desk.missionControl().addDock();
    auto ws = workspace({});
    // Three saved desktops on one display give a single createdDesktops(2) item credited to
    // Mission Control under the Dock's bundle identifier.
    ws.snapshot.desktops = std::vector<DesktopSnapshot> { DesktopSnapshot(displayID(), 0, std::nullopt),
        DesktopSnapshot(displayID(), 1, std::nullopt), DesktopSnapshot(displayID(), 2, std::nullopt) };
    const auto report = restore(ws);
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items[0].status, Status::createdDesktops(2));
    EXPECT_EQ(report.items[0].app, "Mission Control");
    EXPECT_EQ(report.items[0].bundleIdentifier, "com.apple.dock");
    EXPECT_EQ(report.createdDesktops(), 2);

    // Mission Control that adds nothing: a failure for each problem, still for Mission Control.
    RestoreRunScene s;
    s.desk.missionControl().addDock();
    // With a Mission Control that adds no desktops, each failure is still credited to Mission
    // Control.
    s.desk.missionControl().options().addsDesktops = false;
    auto again = s.workspace({});
    again.snapshot.desktops = ws.snapshot.desktops;
    const auto failed = s.restore(again);
    ASSERT_FALSE(failed.items.empty());
    for (const auto& item : failed.items) {
        EXPECT_EQ(item.status.kind(), Status::Kind::failed);
        EXPECT_EQ(item.app, "Mission Control");
        EXPECT_EQ(item.bundleIdentifier, "com.apple.dock");
    }
}

TEST_F(RestoreRunTest, CancellingWhileDesktopsAreCreatedKeepsWhatWasCreated)
{
    desk.missionControl().addDock();
    installWithWindow("com.example.editor", "Editor");
    auto ws = workspace({ application("com.example.editor", "Editor", { saved("Editor", Rect(100, 100, 400, 300)) }) });
    ws.snapshot.desktops = std::vector<DesktopSnapshot> {};
    // Six desktops to create; cancelling at 1.5 s keeps a createdDesktops item counting at least
    // one, and the editor is never launched.
    for (int i = 0; i < 6; ++i)
        ws.snapshot.desktops->push_back(DesktopSnapshot(displayID(), i, std::nullopt));
    auto handle = cancelAfter(Restore::run(ws, {}, collect(), {}), 1500ms);
    const auto& report = handle.result();
    EXPECT_TRUE(report.cancelled);
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items[0].status.kind(), Status::Kind::createdDesktops);
    EXPECT_GE(report.items[0].status.count(), 1);
    EXPECT_TRUE(desk.launchServices().requests().empty());
    EXPECT_EQ(finishLines(), 1);
}

TEST_F(RestoreRunTest, LaunchOutcomes)
{
    installWithWindow("com.example.editor", "Editor");
    auto& agent = install("com.example.agent", "Agent");
    agent.windows = { SimAppWindow { .setup = { .frame = Rect(0, 0, 300, 200) }, .after = 10s } };
    install("com.example.broken", "Broken").launchError
        = platform::PlatformError { "NSOSStatusErrorDomain", -10810, "The application is damaged." };
    running("com.example.notes", "Notes", Rect(300, 200, 400, 300));

    // Missing is skipped as not installed; Notes, already running, is placed without a launch
    // item; Broken's failure carries its error's description; Agent has no saved windows, so its
    // window, due after 10 s, is not waited for.
    const auto report = restore(workspace({
        application("com.example.missing", "Missing", { saved("Missing", Rect(100, 100, 400, 300)) }),
        application("com.example.broken", "Broken", { saved("Broken", Rect(100, 100, 400, 300)) }),
        application("com.example.agent", "Agent"), // no saved windows: not waited for
        application("com.example.notes", "Notes", { saved("Notes", Rect(100, 100, 400, 300)) }), // runs: no item
    }));
    EXPECT_EQ(apps(), (std::vector<std::string> { "Missing", "Notes", "Broken", "Agent" }));
    EXPECT_EQ(statuses(),
        (std::vector<Status> { Status::skipped("not installed"), Status::restored(),
            Status::failed("couldn't launch: The application is damaged."), Status::launched() }));
    EXPECT_EQ(elapsed(), 500ms); // the slowest launch; nothing waits for the agent's window
    EXPECT_EQ(report.launched(), 1);
}

TEST_F(RestoreRunTest, ApplicationsArePlacedInTheOrderTheyBecomeReady)
{
    // Fast is ready at 0.5 s and placed first; Slow launches at 3 s and shows its window at once,
    // then readings every 0.25 s must see the count unchanged for 1 s, ending at 4 s.
    installWithWindow("com.example.slow", "Slow", 3000ms);
    installWithWindow("com.example.fast", "Fast", 500ms);
    const auto report = restore(workspace({
        application("com.example.slow", "Slow", { saved("Slow", Rect(100, 100, 400, 300)) }),
        application("com.example.fast", "Fast", { saved("Fast", Rect(200, 100, 400, 300)) }),
    }));
    EXPECT_EQ(apps(), (std::vector<std::string> { "Fast", "Fast", "Slow", "Slow" }));
    EXPECT_EQ(statuses(),
        (std::vector<Status> { Status::launched(), Status::restored(), Status::launched(), Status::restored() }));
    // The slow launch, its window seen at once, the count stable for 1 s (readings every 0.25 s).
    EXPECT_EQ(elapsed(), 4000ms);
    EXPECT_EQ(report.restored(), 2);
}

TEST_F(RestoreRunTest, CancellingDuringPlacementEndsTheRunAndLateItemsGoOnlyToTheCallback)
{
    for (const auto& name : { "A", "B", "C" }) {
        running(std::string("com.example.") + name, name, Rect(500, 300, 400, 300));
        // The window just added, frontmost, takes 2 s to follow a move.
        desk.windowsInOrder().front()->behaviour.applyAfter = 2s;
    }
    installWithWindow("com.example.late", "Late", 5000ms);
    auto ws = workspace({});
    for (const auto& name : { "A", "B", "C" })
        ws.snapshot.applications.push_back(
            application(std::string("com.example.") + name, name, { saved(name, Rect(100, 100, 400, 300)) }));
    ws.snapshot.applications.push_back(
        application("com.example.late", "Late", { saved("Late", Rect(100, 100, 400, 300)) }));

    // A is placed by 2 s; B is being placed at 3 s.
    auto handle = cancelAfter(Restore::run(ws, {}, collect(), {}), 3s);
    const auto& report = handle.result();
    EXPECT_TRUE(report.cancelled);
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items[0].app, "A");
    EXPECT_EQ(report.items[0].status, Status::restored());
    // The launch under way was answered after the run had returned: its item reached the callback
    // only; nothing was placed after the cancellation.
    EXPECT_EQ(apps(), (std::vector<std::string> { "A", "Late" }));
    EXPECT_EQ(items.back().status, Status::launched());
    EXPECT_EQ(finishLines(), 1);
}

TEST_F(RestoreRunTest, AnUnexpectedErrorEndsTheRunAndStopsEveryApplication)
{
    StandInAdapter adapter("finder", { "com.example.editor" });
    // The adapter throws during restore; the report holds one failure credited to the program
    // itself, and the run is not marked cancelled.
    adapter.restoreThrows = true;
    running("com.example.editor", "Editor", Rect(100, 100, 400, 300));
    installWithWindow("com.example.slow", "Slow", 2000ms);

    auto editor = application("com.example.editor", "Editor", { saved("Editor", Rect(100, 100, 400, 300)) });
    editor.context = AppContext("finder", {});
    Restore::Options options;
    options.enabledAdapters = { "finder" };
    const auto report = restore(
        workspace({ editor, application("com.example.slow", "Slow", { saved("Slow", Rect(50, 50, 400, 300)) }) }),
        options, { &adapter });
    ASSERT_EQ(report.items.size(), 1u);
    EXPECT_EQ(report.items[0].app, std::string(kProgramName));
    EXPECT_EQ(report.items[0].bundleIdentifier, std::string(kBundleIdentifier));
    EXPECT_EQ(report.items[0].status, Status::failed("Restore stopped unexpectedly: the integration broke"));
    EXPECT_FALSE(report.cancelled);

    // The slow application's task was cancelled: once launched it is not prepared or placed.
    executor.runUntilIdle();
    EXPECT_EQ(statuses().back(), Status::launched());
    const auto slow = desk.applications().runningApplications("com.example.slow");
    ASSERT_EQ(slow.size(), 1u);
    for (const auto* window : desk.windowsInOrder()) {
        if (window->pid == slow[0].processIdentifier) {
            EXPECT_EQ(window->frame, Rect(500, 300, 400, 300));
        }
    }
}

TEST_F(RestoreRunTest, AnApplicationNamedTwiceIsRestoredOnce)
{
    auto& editor = install("com.example.editor", "Editor");
    editor.windows = { SimAppWindow { .setup = { .frame = Rect(500, 300, 400, 300), .title = "One" } },
        SimAppWindow { .setup = { .frame = Rect(600, 300, 400, 300), .title = "Two" } } };
    // The same bundle twice: one launch request and one untitled launched item, then each saved
    // window placed under its own title.
    const auto report = restore(workspace({
        application("com.example.editor", "Editor", { saved("One", Rect(100, 100, 400, 300)) }),
        application("com.example.editor", "Editor", { saved("Two", Rect(200, 150, 400, 300)) }),
    }));
    EXPECT_EQ(desk.launchServices().requests().size(), 1u);
    EXPECT_EQ(statuses(), (std::vector<Status> { Status::launched(), Status::restored(), Status::restored() }));
    EXPECT_EQ(titles(), (std::vector<std::optional<std::string>> { std::nullopt, "One", "Two" }));
    EXPECT_EQ(report.restored(), 2);
}

TEST_F(RestoreRunTest, CancellationAtEachStageKeepsTheItemsMadeBeforeIt)
{
    // Clean slate: 3 s for an application that stays; the editor launches at 3.5 s, its window
    // count settles at 4.5 s, its document is waited for until 9.6 s, then it is placed.
    struct Case {
        // Each case cancels at `at` and expects the report to keep only the statuses made before
        // it, with the duration equal to the cancel time.
        const char* name;
        std::chrono::milliseconds at;
        std::vector<Status> kept;
    };
    const Status stays = Status::failed("App is still running; it may need you to save changes");
    const Case cases[] = {
        { "during the clean slate", 1000ms, {} },
        { "during the launch", 3200ms, { stays } },
        { "during the wait for windows", 4000ms, { stays, Status::launched() } },
        { "during preparation", 6000ms, { stays, Status::launched() } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreRunScene s;
        TemporaryFolder folder;
        const auto music = s.running("com.example.music", "Music", Rect(100, 100, 400, 300));
        // Music stays running with unsaved changes, which gives the failure at the end of the 3 s
        // clean slate.
        s.desk.launchServices().behaviour(music).quit = sim::SimQuit::StaysWithUnsavedChanges;
        auto& editor = s.installWithWindow("com.example.editor", "Editor");
        const std::string document = folder.file("Plan.txt");
        // The document never appears, so preparation waits the full document wait and a cancel at
        // 6 s falls inside it.
        editor.documentsNeverShown.insert(document);
        auto window = s.saved("Plan.txt", Rect(100, 100, 400, 300));
        window.documentURL = fileURL(document);

        auto handle = s.cancelAfter(
            Restore::run(s.workspace({ application("com.example.editor", "Editor", { window }) }, CleanSlateMode::quit),
                {}, s.collect(), {}),
            c.at);
        const auto& report = handle.result();
        EXPECT_TRUE(report.cancelled);
        std::vector<Status> kept;
        for (const auto& item : report.items)
            kept.push_back(item.status);
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(report.duration, c.at);
    }
}
