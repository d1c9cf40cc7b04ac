#include "engine/store/WorkspaceStore.h"
#include "platform/sim/SimLaunchServices.h"
#include "support/AppScene.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {

class RestoreScene : public AppScene {
public:
    // Saves what is open now as the workspace `name` through the model.
    app::WorkspaceRef saveCurrent(const std::string& name)
    {
        model->beginCapture();
        runFor(1s);
        model->draft()->setName(QString::fromStdString(name));
        model->commit(model->draft());
        return listed(name);
    }

    // A workspace of applications that are installed but not running: each launches after its
    // time and shows one window.
    app::WorkspaceRef installedWorkspace(const std::vector<std::pair<std::string, std::chrono::milliseconds>>& apps)
    {
        std::vector<std::int32_t> pids;
        for (const auto& [name, launchTime] : apps) {
            auto& installed = desk.launchServices().install(
                { .bundleIdentifier = "com.example." + name, .name = name, .launchTime = launchTime });
            installed.windows = { sim::SimAppWindow { .setup = { .frame = Rect(300, 200, 500, 400), .title = name } } };
            pids.push_back(runningApplication("com.example." + name, name, Rect(300, 200, 500, 400)));
        }
        auto workspace = saveCurrent("Work");
        for (const auto pid : pids)
            desk.quitApplication(pid);
        return workspace;
    }
};

class RestoreRunTest : public ::testing::Test, public RestoreScene { };

} // namespace

TEST_F(RestoreRunTest, ItemsArriveOneByOneAndACleanRunClosesItsPanelAfterFourSeconds)
{
    auto& model = startModel();
    const auto workspace = installedWorkspace({ { "Editor", 1s }, { "Mail", 3s } });
    model.restore(workspace);
    auto* run = model.restoreRun();
    ASSERT_TRUE(run);
    EXPECT_TRUE(model.restoreRunning());
    EXPECT_FALSE(model.canRelaunchForUpdate());
    EXPECT_EQ(hooks.restorePanels, std::vector { run });

    runFor(2s);
    EXPECT_TRUE(run->running());
    const auto early = run->items()->count();
    EXPECT_GT(early, 0);
    runFor(30s);
    ASSERT_FALSE(run->running());
    EXPECT_GT(run->items()->count(), early);
    EXPECT_EQ(run->report()->items.size(), static_cast<std::size_t>(run->items()->count()));
    EXPECT_EQ(run->failedCount(), 0);
    EXPECT_EQ(run->skippedCount(), 0);
    EXPECT_FALSE(model.restoreRunning());
    EXPECT_TRUE(listed("Work").get().lastRestoredAt.has_value());
    EXPECT_EQ(model.restoreRun(), run); // the finished run stays
}

TEST_F(RestoreRunTest, ThePanelStaysFourOrTenSeconds)
{
    struct Case {
        const char* name;
        bool installed;
        bool cancel;
        std::chrono::seconds open;
        // Cancelled before the panel had drawn, when the run had not started.
        bool beforeDrawn = false;
    };
    const Case cases[] {
        { "clean", true, false, 4s },
        { "a failure", false, false, 10s },
        { "cancelled", true, true, 10s },
        { "cancelled before its panel was drawn", true, true, 10s, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppScene scene;
        auto& model = scene.startModel();
        if (c.installed) {
            scene.desk.launchServices().install({ .bundleIdentifier = "com.example.editor", .name = "Editor" }).windows
                = { sim::SimAppWindow { .setup = { .frame = Rect(100, 100, 600, 400), .title = "Editor" } } };
        }
        const auto pid = scene.runningApplication("com.example.editor", "Editor");
        model.beginCapture();
        scene.runFor(1s);
        model.draft()->setName("Work");
        model.commit(model.draft());
        scene.desk.quitApplication(pid);
        const auto before = scene.listed("Work").get().lastRestoredAt;

        scene.hooks.holdRestorePanels = c.beforeDrawn;
        model.restore(scene.listed("Work"));
        auto* run = model.restoreRun();
        if (c.cancel) {
            scene.runFor(100ms);
            run->cancel();
        }
        const auto reported = scene.runUntilReported(*run);
        if (c.beforeDrawn) {
            EXPECT_EQ(run->items()->count(), 0);
            ASSERT_EQ(scene.hooks.heldPanels.size(), 1u);
            scene.hooks.heldPanels.front()(); // drawn after all: nothing starts
            scene.runFor(1s);
            EXPECT_EQ(run->items()->count(), 0);
        }
        EXPECT_EQ(run->cancelled(), c.cancel);
        EXPECT_EQ(scene.listed("Work").get().lastRestoredAt.has_value(), !c.cancel);
        EXPECT_EQ(before, std::nullopt);
        scene.executor.runUntil(reported + c.open - 1ms);
        EXPECT_TRUE(scene.hooks.panelOpen("restore"));
        scene.executor.runUntil(reported + c.open);
        EXPECT_FALSE(scene.hooks.panelOpen("restore"));
    }
}

// The restore starts once its panel has drawn: its first calls can each hold this thread a second
// (an application that does not answer), and the panel showed only after them.
TEST_F(RestoreRunTest, TheRestoreStartsOnceItsPanelHasDrawn)
{
    auto& model = startModel();
    const auto workspace = installedWorkspace({ { "Editor", 1s } });
    hooks.holdRestorePanels = true;
    model.restore(workspace);
    auto* run = model.restoreRun();
    ASSERT_TRUE(run);
    runFor(5s);
    EXPECT_TRUE(run->running());
    EXPECT_EQ(run->items()->count(), 0);
    ASSERT_EQ(hooks.heldPanels.size(), 1u);
    hooks.heldPanels.front()();
    runUntilReported(*run);
    EXPECT_FALSE(run->cancelled());
    EXPECT_GT(run->items()->count(), 0);
    EXPECT_EQ(run->failedCount(), 0);
}

TEST_F(RestoreRunTest, OneRestoreAtATimeAndNoneDuringACapture)
{
    auto& model = startModel();
    const auto workspace = installedWorkspace({ { "Editor", 2s } });
    model.restore(workspace);
    auto* first = model.restoreRun();
    model.restore(workspace);
    EXPECT_EQ(model.restoreRun(), first);
    EXPECT_EQ(hooks.restorePanels.size(), 1u);
    // A capture asked for meanwhile only brings the window forward, with no message.
    const auto requests = hooks.mainWindowRequests;
    const QString toast = model.toast();
    model.beginCapture();
    EXPECT_FALSE(model.capturing());
    EXPECT_EQ(hooks.mainWindowRequests, requests + 1);
    EXPECT_EQ(model.toast().toStdString(), toast.toStdString());
    runUntilReported(*first);

    model.beginCapture();
    model.restore(workspace);
    EXPECT_EQ(model.restoreRun(), first);
    runFor(1s);
    // A draft under review does not keep a restore from starting.
    ASSERT_TRUE(model.draft());
    model.restore(workspace);
    EXPECT_NE(model.restoreRun(), first);
}

TEST_F(RestoreRunTest, ANewRunKeepsItsPanelWhenTheEarlierTimerEnds)
{
    auto& model = startModel();
    const auto workspace = installedWorkspace({ { "Editor", 1s } });
    model.restore(workspace);
    auto* first = model.restoreRun();
    runUntilReported(*first);
    runFor(1s);
    model.restore(listed("Work"));
    auto* second = model.restoreRun();
    ASSERT_NE(second, first);
    runFor(3s); // the first run's close time passes
    EXPECT_TRUE(hooks.closedPanels.empty());
    EXPECT_TRUE(hooks.panelOpen("restore"));
}

TEST_F(RestoreRunTest, WithoutThePermissionTheEngineReportsIt)
{
    desk.setTrusted(false);
    auto& model = startModel();
    model.restore(app::WorkspaceRef::of(saveWorkspace("Work", [] {
        WorkspaceSnapshot snapshot;
        snapshot.applications.push_back(ApplicationSnapshot("com.example.editor", "Editor", std::nullopt, {}, {}));
        return snapshot;
    }())));
    auto* run = model.restoreRun();
    ASSERT_TRUE(run);
    runUntilReported(*run);
    EXPECT_EQ(run->failedCount(), 1);
    ASSERT_EQ(run->items()->count(), 1);
    EXPECT_EQ(run->items()->items().front().status.text(), "Accessibility permission not granted");
}

TEST_F(RestoreRunTest, ALastUsedTimeThatCannotBeWrittenIsToldButTheRunEndsAsUsual)
{
    auto& model = startModel();
    const auto workspace = installedWorkspace({ { "Editor", 1s } });
    // A folder where the backup goes makes the save of the restore time fail.
    const auto backup = store().backupURL(workspace.get().id());
    std::filesystem::remove(backup);
    std::filesystem::create_directories(backup / "in-the-way");
    model.restore(workspace);
    auto* run = model.restoreRun();
    runUntilReported(*run);
    settle();
    EXPECT_EQ(model.toast().toStdString(), "Restored, but couldn't update last-used time");
    runFor(4s);
    EXPECT_FALSE(hooks.panelOpen("restore"));
}

// Every run that ends without being cancelled records the workspace's last-restored time, also
// one that brought nothing back (every application failed, or was skipped): the panel tells how
// it went, the card when it was last tried.
TEST_F(RestoreRunTest, ARunThatBroughtNothingBackStillRecordsTheLastRestoredTime)
{
    struct Case {
        const char* name;
        std::function<void(sim::SimDesktop&)> spoil;
    };
    const std::vector<Case> cases {
        { "no permission", [](sim::SimDesktop& desk) { desk.setTrusted(false); } },
        { "every launch refused",
            [](sim::SimDesktop& desk) {
                for (const char* app : { "com.example.Editor", "com.example.Mail" })
                    desk.launchServices().installed(app)->launchError
                        = platform::PlatformError { "NSCocoaErrorDomain", 1, "The application could not be launched." };
            } },
        { "one launch refused",
            [](sim::SimDesktop& desk) {
                desk.launchServices().installed("com.example.Mail")->launchError
                    = platform::PlatformError { "NSCocoaErrorDomain", 1, "The application could not be launched." };
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreScene scene;
        auto& model = scene.startModel();
        const auto workspace = scene.installedWorkspace({ { "Editor", 1s }, { "Mail", 1s } });
        scene.finishWrites();
        ASSERT_FALSE(scene.listed("Work").get().lastRestoredAt);
        c.spoil(scene.desk);
        model.restore(workspace);
        auto* run = model.restoreRun();
        ASSERT_TRUE(run);
        scene.runUntilReported(*run);
        scene.finishWrites();
        EXPECT_GT(run->failedCount() + run->skippedCount(), 0);
        EXPECT_TRUE(scene.listed("Work").get().lastRestoredAt.has_value());
        EXPECT_TRUE(scene.store().load(workspace.get().id()).lastRestoredAt.has_value());
    }
}

// The views' `canRestore` is the guard itself: it says no exactly while a restore request would
// be ignored, and announces each change.
TEST_F(RestoreRunTest, CanRestoreFollowsTheRestoreGuard)
{
    auto& model = startModel();
    const auto workspace = installedWorkspace({ { "Editor", 2s } });
    int announced = 0;
    QObject::connect(&model, &app::AppModel::canRestoreChanged, [&] { ++announced; });
    const auto startsARun = [&] {
        auto* before = model.restoreRun();
        const bool allowed = model.canRestore();
        model.restore(workspace);
        const bool started = model.restoreRun() != before;
        EXPECT_EQ(allowed, started);
        return started;
    };
    ASSERT_TRUE(model.canRestore());
    EXPECT_TRUE(startsARun());
    EXPECT_FALSE(model.canRestore()); // running
    EXPECT_FALSE(startsARun());
    runUntilReported(*model.restoreRun());
    EXPECT_TRUE(model.canRestore());

    model.beginCapture(); // capturing
    EXPECT_FALSE(model.canRestore());
    EXPECT_FALSE(startsARun());
    runFor(1s);
    ASSERT_TRUE(model.draft()); // a draft under review does not stop a restore
    EXPECT_TRUE(model.canRestore());
    EXPECT_TRUE(startsARun());
    EXPECT_GE(announced, 4);
}

// A restore asked for while another restore runs or a capture is under way (the switcher's Return,
// the search field's, which no disabled button stands before) does nothing at all: the run goes
// on, no toast, no window brought forward.
TEST_F(RestoreRunTest, ARestoreAskedForWhileAnotherActivityRunsDoesNothing)
{
    auto& model = startModel();
    const auto workspace = installedWorkspace({ { "Editor", 3s } });
    finishWrites();
    model.restore(workspace);
    auto* run = model.restoreRun();
    ASSERT_TRUE(run && run->running());
    const QString toast = model.toast();
    const int opened = hooks.mainWindowRequests;
    model.restore(listed("Work"));
    EXPECT_EQ(model.restoreRun(), run);
    EXPECT_EQ(model.toast().toStdString(), toast.toStdString());
    EXPECT_EQ(hooks.mainWindowRequests, opened);
    runUntilReported(*run);

    model.beginCapture();
    ASSERT_TRUE(model.capturing());
    const QString captureToast = model.toast();
    const int openedForCapture = hooks.mainWindowRequests;
    model.restore(listed("Work"));
    EXPECT_EQ(model.restoreRun(), run);
    EXPECT_EQ(model.toast().toStdString(), captureToast.toStdString());
    EXPECT_EQ(hooks.mainWindowRequests, openedForCapture);
}

// A saved document that does not come back (its open request refused, or its window never shown
// in time) is one failed row. Its saved window is not paired with another window of the
// application: the editor's empty "Untitled" window stays where it is, and no row says the
// document's window was put back.
TEST_F(RestoreRunTest, ADocumentThatDoesNotComeBackIsOneFailureAndTakesNoOtherWindowForItsOwn)
{
    struct Case {
        const char* name;
        bool refusesDocuments;
        std::string failure;
        std::int64_t restored;
    };
    const Case cases[] {
        { "its window never appears", false, "document did not appear before timeout", 1 },
        { "the open request is refused", true, "document could not be opened", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreScene scene;
        TemporaryFolder folder;
        const std::string plan = folder.file("Plan.txt");
        const std::string notes = folder.file("Notes.txt");
        auto& model = scene.startModel();
        auto& editor
            = scene.desk.launchServices().install({ .bundleIdentifier = "com.example.Editor", .name = "Editor" });
        const Rect untitledFrame(700, 400, 500, 400);
        editor.windows = { sim::SimAppWindow { .setup = { .frame = untitledFrame, .title = "Untitled" } } };
        const auto pid = scene.desk.addApplication({ .bundleIdentifier = "com.example.Editor", .name = "Editor" }).pid;
        scene.desk.addWindow(
            { .pid = pid, .frame = Rect(100, 100, 500, 400), .title = "Plan.txt", .document = "file://" + plan });
        scene.desk.addWindow(
            { .pid = pid, .frame = Rect(150, 130, 500, 400), .title = "Notes.txt", .document = "file://" + notes });
        const auto workspace = scene.saveCurrent("Work");
        scene.desk.quitApplication(pid);
        if (c.refusesDocuments)
            editor.documentError
                = platform::PlatformError { "NSCocoaErrorDomain", 256, "The file couldn't be opened." };
        else
            editor.documentsNeverShown = { plan };

        model.restore(workspace);
        auto* run = model.restoreRun();
        ASSERT_TRUE(run);
        scene.runUntilReported(*run);
        ASSERT_TRUE(run->report());
        const auto& report = *run->report();

        std::vector<std::string> planRows;
        for (const auto& item : report.items) {
            if (item.title == "Plan.txt")
                planRows.push_back(item.status.text());
            EXPECT_FALSE(item.title == "Plan.txt"
                && (item.status.kind() == RestoreReport::Status::Kind::restored
                    || item.status.kind() == RestoreReport::Status::Kind::adjusted))
                << "the document that did not come back is reported as put back";
        }
        EXPECT_EQ(planRows, std::vector<std::string> { c.failure });
        EXPECT_EQ(report.restored(), c.restored);
        EXPECT_EQ(report.failed(), c.refusesDocuments ? 2 : 1);
        EXPECT_EQ(report.skipped(), 0);
        // The untitled window was left where the editor put it.
        for (auto* window : scene.desk.windowsInOrder()) {
            if (window->title == "Untitled") {
                EXPECT_EQ(window->frame, untitledFrame);
            }
        }
    }
}
