#include "engine/restore/Preparation.h"

#include "engine/restore/Documents.h"

#include "support/RestoreFixture.h"
#include "support/StandInAdapter.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using Status = RestoreReport::Status;

namespace {

// An editor that runs with three windows, and an integration that serves it.
class PreparationScene : public RestoreScene {
public:
    // Installs the editor first so its bundle location can be given to the running application,
    // then opens three windows shifted 10 points apart (x = 100, 110, 120), which every live count
    // below starts from.
    PreparationScene()
    {
        auto& installed = install("com.example.editor", "Editor");
        pid = desk.addApplication(
                      { .bundleIdentifier = "com.example.editor", .name = "Editor", .bundleURL = installed.location })
                  .pid;
        for (int i = 0; i < 3; ++i)
            desk.addWindow({ .pid = pid, .frame = Rect(100.0 + i * 10, 100, 600, 400), .title = "Window" });
    }

    // Builds the editor's saved snapshot and attaches an optional saved integration context;
    // without a context the integration is never asked to capture (NothingToDoMakesNoItem).
    ApplicationSnapshot editor(std::vector<WindowSnapshot> windows = {}, std::optional<AppContext> context = {})
    {
        auto app = application("com.example.editor", "Editor", std::move(windows));
        app.context = std::move(context);
        return app;
    }
    // A saved window with the shared frame whose documentURL is what prepare weighs for reopening;
    // the title defaults to "Doc".
    WindowSnapshot document(const Url& location, std::optional<std::string> title = "Doc")
    {
        auto window = saved(std::move(title), Rect(100, 100, 600, 400));
        window.documentURL = location;
        return window;
    }

    Restore::PreparedApplication prepare(ApplicationSnapshot app, Restore::Options options = {})
    {
        return run(Restore::prepare(std::move(app), pid, std::move(options), { &adapter }));
    }

    std::int32_t pid = 0;
    StandInAdapter adapter { "finder", { "com.example.editor", "com.apple.finder" } };
    TemporaryFolder folder;
    // Options with only "finder" enabled, built once by an immediately called lambda because
    // Options is filled in field by field.
    Restore::Options finderOn = [] {
        Restore::Options options;
        options.enabledAdapters = { "finder" };
        return options;
    }();
    // Saved "finder" context with one ContextWindow holding a single folder URL; tests compare it
    // to what the adapter's restore received.
    AppContext context { "finder", { ContextWindow(0, std::nullopt, { *Url::parse("file:///Users/me/") }) } };
};

// Each TEST_F gets a fresh scene through this fixture; tests that need a clean desktop per case
// build their own PreparationScene instead.
class PreparationTest : public ::testing::Test, public PreparationScene { };

} // namespace

// A saved plain window with no document and no context needs no work: no items, no wait and no
// capture, yet live still lists the three running windows and the pid is passed through unchanged.
TEST_F(PreparationTest, NothingToDoMakesNoItem)
{
    const auto prepared = prepare(editor({ saved("Window", Rect(100, 100, 600, 400)) }));
    EXPECT_TRUE(prepared.items.empty());
    EXPECT_EQ(prepared.live.size(), 3u);
    EXPECT_EQ(prepared.pid, pid);
    EXPECT_EQ(elapsed(), 0ns);
    EXPECT_EQ(adapter.calls().captures, 0);
}

// A saved context under default options gets a skipped item carrying the app's name and bundle
// identifier, placed before the document item, and the adapter is never asked to capture; the
// document is still reopened.
TEST_F(PreparationTest, ContextWithoutAnEnabledIntegrationIsSkippedAndDocumentsStillOpen)
{
    const Url doc = fileURL(folder.file("Plan.txt"));
    const auto prepared = prepare(editor({ document(doc) }, context));
    ASSERT_EQ(prepared.items.size(), 2u);
    EXPECT_EQ(prepared.items[0].status, Status::skipped("finder integration is disabled or unavailable"));
    EXPECT_EQ(prepared.items[0].app, "Editor");
    EXPECT_EQ(prepared.items[0].bundleIdentifier, "com.example.editor");
    EXPECT_EQ(prepared.items[1].status, Status::opened(1));
    EXPECT_EQ(adapter.calls().captures, 0);
}

TEST_F(PreparationTest, TheIntegrationsOutcomes)
{
    // Each case sets what the adapter's capture and restore return, the settle delay, and when the
    // restored windows appear, then checks the item statuses, whether restore was called, the
    // simulated time and the live window count.
    struct Case {
        const char* name;
        AdapterCaptureResult capture;
        AdapterRestoreResult restore;
        std::chrono::milliseconds settleDelay;
        std::chrono::milliseconds windowsAfter; // when the integration's new windows appear (0: never)
        std::vector<Status> expected;
        bool restored;
        std::chrono::milliseconds elapsed;
        std::size_t live;
    };
    const auto failedCapture = [] {
        AdapterCaptureResult result;
        result.failure = "Finder did not answer.";
        return result;
    };
    // Tracing the third case: restore reports 3 opened, 2 new windows and two failures; the two
    // windows are scheduled 300 ms ahead, so the wait ends at 300 ms, live grows from 3 to 5, and
    // the opened item precedes the failures. When the new windows never appear, the full 1 s
    // settle delay is spent; with no new windows or a zero delay, one reading is taken at 100 ms.
    const Case cases[] = {
        { "the capture fails", failedCapture(), {}, 1s, 0ms, { Status::failed("Finder did not answer.") }, false, 0ms,
            3 },
        { "nothing restored: no item and no wait", {}, { 0, 0, {} }, 1s, 0ms, {}, true, 0ms, 3 },
        { "new windows: the wait ends when they show; failures after it", {}, { 3, 2, { "One.", "Two." } }, 1s, 300ms,
            { Status::opened(3), Status::failed("One."), Status::failed("Two.") }, true, 300ms, 5 },
        { "new windows that never show: the settle delay", {}, { 1, 2, {} }, 1s, 0ms, { Status::opened(1) }, true,
            1000ms, 3 },
        { "settle delay 0: one reading after 0.1 s", {}, { 1, 1, {} }, 0s, 0ms, { Status::opened(1) }, true, 100ms, 3 },
        { "tabs into open windows: one reading after 0.1 s", {}, { 2, 0, {} }, 1s, 0ms, { Status::opened(2) }, true,
            100ms, 3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene per case so the desktop, clock and adapter call records start clean.
        PreparationScene t;
        t.adapter.captureResult = c.capture;
        t.adapter.restoreResult = c.restore;
        // Only a nonzero windowsAfter schedules windows: once restore is called, newWindows
        // windows for this pid are added windowsAfter later, so the wait can see them appear.
        if (c.windowsAfter > 0ms) {
            t.adapter.onRestore = [&t, after = c.windowsAfter, count = c.restore.newWindows] {
                for (int i = 0; i < count; ++i)
                    t.desk.schedule(after, [pid = t.pid](sim::SimDesktop& d) {
                        d.addWindow({ .pid = pid, .frame = Rect(500, 100, 600, 400), .title = "New" });
                    });
            };
        }
        Restore::Options options = t.finderOn;
        options.settleDelay = c.settleDelay;
        const auto prepared = t.prepare(t.editor({}, t.context), options);
        std::vector<Status> statuses;
        for (const auto& item : prepared.items)
            statuses.push_back(item.status);
        EXPECT_EQ(statuses, c.expected);
        EXPECT_EQ(t.adapter.calls().restoredSaved.size(), c.restored ? 1u : 0u);
        EXPECT_EQ(t.elapsed(), c.elapsed);
        EXPECT_EQ(prepared.live.size(), c.live);
    }
}

// Tabs opened into a window that was already there change its title: placement must see the new one.
TEST_F(PreparationTest, WindowsAreReadAgainAfterTheIntegrationOpenedSomething)
{
    // Restore reports one opened and no new windows, and onRestore renames the frontmost window;
    // seeing the new title in live shows prepare reads the windows again even when none was added.
    adapter.restoreResult = { 1, 0, {} };
    adapter.onRestore = [this] { desk.windowsInOrder().front()->title = "Pricing - Example"; };
    const auto prepared = prepare(editor({}, context), finderOn);
    ASSERT_EQ(prepared.live.size(), 3u);
    const bool seen = std::any_of(prepared.live.begin(), prepared.live.end(),
        [](const LiveWindow& w) { return w.info.title == std::optional<std::string>("Pricing - Example"); });
    EXPECT_TRUE(seen);
}

// The adapter's capture result is passed back to its restore as the current context, next to the
// saved one from the snapshot.
TEST_F(PreparationTest, TheIntegrationGetsTheSavedAndTheCurrentContext)
{
    AppContext current { "finder", { ContextWindow(0, std::nullopt, { *Url::parse("file:///Users/me/Desktop/") }) } };
    adapter.captureResult.context = current;
    prepare(editor({}, context), finderOn);
    ASSERT_EQ(adapter.calls().restoredSaved.size(), 1u);
    EXPECT_EQ(adapter.calls().restoredSaved[0], context);
    EXPECT_EQ(adapter.calls().restoredCurrent[0], current);
}

TEST_F(PreparationTest, DocumentsAreRequestedOnceAndOnlyWhenNeeded)
{
    const std::string plan = folder.file("Plan.txt");
    const Url planURL = fileURL(plan);
    const std::string shownPath = folder.file("Shown.txt");
    // A window already showing Shown.txt, so a saved document reaching it through a symbolic link
    // counts as already shown.
    desk.addWindow(
        { .pid = pid, .frame = Rect(0, 0, 500, 400), .title = "Shown", .document = fileURL(shownPath).text() });

    auto tabbed = document(planURL);
    tabbed.tabs = std::vector<TabSnapshot> { TabSnapshot("Plan", planURL), TabSnapshot("Other", std::nullopt) };
    // Of these five, only Plan.txt should be requested: its tab and its other spelling resolve to
    // the same document, the link leads to a shown file, the web page is not a file and
    // Deleted.txt never existed.
    const std::vector<WindowSnapshot> windows {
        tabbed, // the same file as a tab and as the window's document
        document(fileURL(folder.path().string() + "/./x/../PLAN.txt")), // and once more, spelt otherwise
        document(fileURL(folder.link("shown-link.txt", shownPath))), // shown already, through a link
        document(*Url::parse("https://example.com/page.html")), // not a file
        document(fileURL(folder.path().string() + "/Deleted.txt")), // gone
    };
    const auto prepared = prepare(editor(windows));
    // Exactly one request holding one URL, aimed at the installed bundle and not activating the
    // application.
    ASSERT_EQ(desk.launchServices().requests().size(), 1u);
    const auto& request = desk.launchServices().requests()[0];
    EXPECT_EQ(request.urls.size(), 1u);
    EXPECT_FALSE(request.configuration.activates);
    EXPECT_EQ(request.applicationURL.text(), "file:///Applications/Editor.app/");
    ASSERT_EQ(prepared.items.size(), 1u);
    EXPECT_EQ(prepared.items[0].status, Status::opened(1));
    EXPECT_EQ(prepared.live.size(), 5u); // the three, the shown document and the reopened one
    EXPECT_EQ(elapsed(), 550ms); // readings every 0.15 s from the answer at 0.1 s; the window shows 0.4 s after it
}

// An editor gets back its script, its text file with an execute bit and its project folder; an
// application bundle and an installer are refused, each with an item and its reason.
TEST_F(PreparationTest, ReopeningRefusesOnlyWhatWouldRunOrInstall)
{
    // folder.file with true gives the file an execute bit; both the script and that file are still
    // reopened, since an editor only shows them.
    const std::string script = folder.file("install.sh");
    const std::string marked = folder.file("notes.txt", true);
    const std::string project = folder.folder("Project");
    const std::vector<WindowSnapshot> windows {
        document(fileURL(script)),
        document(fileURL(marked)),
        document(fileURL(project, true)),
        document(fileURL(folder.folder("Tool.app"), true)),
        document(fileURL(folder.file("Update.pkg"))),
    };
    const auto prepared = prepare(editor(windows));
    ASSERT_EQ(desk.launchServices().requests().size(), 1u);
    std::vector<std::string> requested;
    for (const auto& url : desk.launchServices().requests()[0].urls)
        requested.push_back(url.path());
    // Folder URLs carry a trailing slash, so the project's path is compared with "/" appended.
    EXPECT_EQ(requested, (std::vector<std::string> { script, marked, project + "/" }));

    const std::string installs = "not reopened: opening it would run or install software";
    // The two refusals come first in saved order, each titled with its file name, then one opened
    // item counting the three requested; reportedDocuments has two entries, one per refusal.
    ASSERT_EQ(prepared.items.size(), 3u);
    EXPECT_EQ(prepared.items[0].status, Status::skipped(installs));
    EXPECT_EQ(prepared.items[0].title, "Tool.app");
    EXPECT_EQ(prepared.items[1].status, Status::skipped(installs));
    EXPECT_EQ(prepared.items[1].title, "Update.pkg");
    EXPECT_EQ(prepared.items[2].status, Status::opened(3));
    EXPECT_EQ(prepared.reportedDocuments.size(), 2u);
}

// The terminal would run a command file: it is refused, once, however often it was saved.
TEST_F(PreparationTest, ATerminalIsNotHandedACommandFile)
{
    // A separate running Terminal; prepare is called with default options and no adapters.
    const auto terminalPid = desk.addApplication({ .bundleIdentifier = "com.apple.Terminal",
                                                     .name = "Terminal",
                                                     .bundleURL = install("com.apple.Terminal", "Terminal").location })
                                 .pid;
    const Url command = fileURL(folder.file("Deploy.command"));
    auto prepared = run(Restore::prepare(
        application("com.apple.Terminal", "Terminal", { document(command), document(command) }), terminalPid, {}, {}));
    ASSERT_EQ(prepared.items.size(), 1u);
    EXPECT_EQ(prepared.items[0].status, Status::skipped("not reopened: a terminal or script host would run it"));
    EXPECT_EQ(prepared.items[0].title, "Deploy.command");
    // Both saved copies share one documentKey, so a single refusal is made and nothing is
    // requested.
    EXPECT_EQ(prepared.reportedDocuments, std::set<std::string> { *Restore::documentKey(command) });
    EXPECT_TRUE(desk.launchServices().requests().empty());
}

TEST_F(PreparationTest, DocumentOutcomes)
{
    const std::vector<std::string> names { "A.txt", "B.txt", "C.txt" };
    std::vector<WindowSnapshot> windows;
    for (const auto& name : names)
        windows.push_back(document(fileURL(folder.file(name))));

    // The request fails: one failure per document, titled with its name, and no wait.
    desk.launchServices().installed("com.example.editor")->documentError
        = platform::PlatformError { "NSCocoaErrorDomain", 256, "No." };
    // documentError makes the request fail: each document gets its own failure titled with its
    // file name, after only the 100 ms until the answer.
    auto prepared = prepare(editor(windows));
    ASSERT_EQ(prepared.items.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(prepared.items[i].status, Status::failed("document could not be opened"));
        EXPECT_EQ(prepared.items[i].title, names[i]);
    }
    EXPECT_EQ(elapsed(), 100ms);

    // Two of three show up: the count first, then the one that did not, after 5 s of waiting (the
    // first reading at or past the deadline).
    desk.launchServices().installed("com.example.editor")->documentError.reset();
    desk.launchServices()
        .installed("com.example.editor")
        ->documentsNeverShown.insert(folder.path().string() + "/C.txt");
    // With C never shown, the opened item counts two and has no title; C's failure follows the 5 s
    // wait: answer at 0.1 s, readings every 0.15 s after it, the first at or past 5 s is at 5.1 s,
    // giving 5.2 s.
    prepared = prepare(editor(windows));
    ASSERT_EQ(prepared.items.size(), 2u);
    EXPECT_EQ(prepared.items[0].status, Status::opened(2));
    EXPECT_FALSE(prepared.items[0].title);
    EXPECT_EQ(prepared.items[1].status, Status::failed("document did not appear before timeout"));
    EXPECT_EQ(prepared.items[1].title, "C.txt");
    EXPECT_EQ(elapsed(), 5200ms);
}

TEST_F(PreparationTest, TheDocumentWaitIsBoundedByTheLaunchTimeout)
{
    desk.launchServices()
        .installed("com.example.editor")
        ->documentsNeverShown.insert(folder.path().string() + "/A.txt");
    const auto windows = std::vector { document(fileURL(folder.file("A.txt"))) };
    // The answer comes at 0.1 s; readings every 0.15 s from then until one at or past the deadline.
    for (const auto& [timeout, waited] : { std::pair { 15s, 5100ms }, { 2s, 2100ms }, { 0s, 150ms } }) {
        SCOPED_TRACE(timeout.count());
        Restore::Options options;
        options.launchTimeout = timeout;
        prepare(editor(windows), options);
        EXPECT_EQ(elapsed(), 100ms + waited);
    }
}

TEST_F(PreparationTest, TabNotes)
{
    const std::string x = folder.folder("X");
    const std::string y = folder.folder("Y");
    const auto finderPid = desk.addApplication({ .bundleIdentifier = "com.apple.finder", .name = "Finder" }).pid;
    // Finder windows already showing folders X and Y.
    desk.addWindow(
        { .pid = finderPid, .frame = Rect(0, 0, 500, 400), .title = "X", .document = fileURL(x, true).text() });
    desk.addWindow(
        { .pid = finderPid, .frame = Rect(0, 0, 500, 400), .title = "Y", .document = fileURL(y, true).text() });

    auto finderWindow = saved("X", Rect(0, 0, 500, 400));
    // Three tabs: X as a folder URL, Y as a plain file URL and Recents with no location; the note
    // counts two of three available.
    finderWindow.tabs = std::vector<TabSnapshot> { TabSnapshot("X", fileURL(x, true)), TabSnapshot("Y", fileURL(y)),
        TabSnapshot("Recents", std::nullopt) };
    auto prepared
        = run(Restore::prepare(application("com.apple.finder", "Finder", { finderWindow }), finderPid, {}, {}));
    ASSERT_EQ(prepared.items.size(), 1u);
    EXPECT_EQ(prepared.items[0].status, Status::note("2 of 3 tab locations available; folder locations only"));

    const auto terminalPid = desk.addApplication({ .bundleIdentifier = "com.apple.Terminal", .name = "Terminal" }).pid;
    auto terminalWindow = saved("zsh", Rect(0, 0, 500, 400));
    // Terminal tabs give a note that none is available, since sessions cannot be restored.
    terminalWindow.tabs
        = std::vector<TabSnapshot> { TabSnapshot("zsh", fileURL(x, true)), TabSnapshot("vim", fileURL(y)) };
    prepared
        = run(Restore::prepare(application("com.apple.Terminal", "Terminal", { terminalWindow }), terminalPid, {}, {}));
    ASSERT_EQ(prepared.items.size(), 1u);
    EXPECT_EQ(
        prepared.items[0].status, Status::note("0 of 2 tab locations available; terminal sessions cannot be restored"));

    // Without saved tabs no note; outside the native-tab applications never one.
    prepared = run(Restore::prepare(
        application("com.apple.Terminal", "Terminal", { saved("zsh", Rect(0, 0, 500, 400)) }), terminalPid, {}, {}));
    EXPECT_TRUE(prepared.items.empty());
    // The editor is not a native-tab application, so the same tabs give no note even though their
    // folders are reopened.
    prepared = prepare(editor({ terminalWindow })); // its tabs' folders are reopened, but no note
    EXPECT_TRUE(std::none_of(prepared.items.begin(), prepared.items.end(),
        [](const RestoreReport::Item& item) { return item.status.kind() == Status::Kind::note; }));
}

TEST_F(PreparationTest, CancellationDuringEitherWaitDropsTheItems)
{
    adapter.restoreResult = { 2, 3, { "Kept back." } };
    // Restore reports three new windows that never appear, so the settle wait is running at 300
    // ms; cancelling there throws CancelledError and no items come back.
    auto handle = cancelAfter(Restore::prepare(editor({}, context), pid, finderOn, { &adapter }), 300ms);
    EXPECT_THROW(handle.result(), async::CancelledError);
    EXPECT_EQ(elapsed(), 300ms);

    desk.launchServices()
        .installed("com.example.editor")
        ->documentsNeverShown.insert(folder.path().string() + "/A.txt");
    // The second run is cancelled at 1 s inside the wait for a document that never shows.
    handle
        = cancelAfter(Restore::prepare(editor({ document(fileURL(folder.file("A.txt"))) }), pid, {}, { &adapter }), 1s);
    EXPECT_THROW(handle.result(), async::CancelledError);
    EXPECT_EQ(elapsed(), 1s);
}
