// The library's list holds each workspace's list form; what needs the whole record reads it from
// the store by identifier.

#include "app/RestoreRun.h"
#include "engine/store/Store.h"
#include "support/AppScene.h"
#include "support/StoreSamples.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {

bool sameDrawing(const WindowSnapshot& drawn, const WindowSnapshot& whole)
{
    return drawn.frame == whole.frame && drawn.displayID == whole.displayID
        && drawn.desktop.has_value() == whole.desktop.has_value()
        && (!drawn.desktop || drawn.desktop->id() == whole.desktop->id()) && drawn.isMinimized == whole.isMinimized
        && drawn.isFullscreen == whole.isFullscreen && drawn.fullscreenConfirmed == whole.fullscreenConfirmed
        && drawn.index == whole.index;
}

class WorkspaceListFormTest : public AppTest {
public:
    Workspace saveRich(const std::string& name)
    {
        Workspace workspace(Uuid::random(), name, "star", "coral", richSnapshot());
        workspace.cleanSlate = CleanSlateMode::hide;
        workspace.lastRestoredAt = at("2025-03-05T10:00:00Z");
        store().save(workspace);
        return workspace;
    }

    // The whole record as a restore needs it: titles, tabs, documents and context addresses.
    static void expectWhole(const Workspace& workspace)
    {
        const auto& snapshot = workspace.snapshot;
        ASSERT_EQ(snapshot.applications.size(), 3u);
        EXPECT_EQ(snapshot.tabCount(), 5u); // three context addresses and two native tabs
        EXPECT_EQ(snapshot.folderCount(), 1u);
        EXPECT_EQ(snapshot.applications[0].windows[0].title, "Notes");
        EXPECT_TRUE(snapshot.applications[0].windows[0].documentURL);
        EXPECT_EQ(snapshot.applications[1].context->windows[0].urls.size(), 3u);
        EXPECT_EQ((*snapshot.desktops)[0].uuid, "D0D0D0D0-1111-2222-3333-444444444444");
        EXPECT_TRUE(snapshot.notes);
    }

    TemporaryFolder files; // the person's own files, outside the program's folder
};

} // namespace

// A row holds no titles, addresses, tabs or documents, yet counts and draws what the whole
// record does.
TEST_F(WorkspaceListFormTest, ARowHoldsTheListFormThatCountsAndDrawsAsTheWholeRecord)
{
    const auto whole = saveRich("Work");
    auto& model = startModel();
    model.reload();
    const auto row = listed("Work");
    ASSERT_TRUE(row.valid());
    EXPECT_TRUE(row.isListForm());
    const Workspace& record = row.get();
    EXPECT_EQ(record.id(), whole.id());
    EXPECT_EQ(record.icon, "star");
    EXPECT_EQ(record.color, "coral");
    EXPECT_EQ(record.cleanSlate, CleanSlateMode::hide);
    EXPECT_EQ(record.lastRestoredAt, whole.lastRestoredAt);
    EXPECT_EQ(record.updatedAt, whole.updatedAt);
    EXPECT_EQ(record.createdAt, whole.createdAt);
    EXPECT_EQ(record.snapshot.capturedAt, whole.snapshot.capturedAt);
    // The applications as the search, the icons and the switcher read them; nothing else.
    ASSERT_EQ(record.snapshot.applications.size(), 3u);
    for (std::size_t a = 0; a < 3; ++a) {
        const auto& listedApplication = record.snapshot.applications[a];
        EXPECT_EQ(listedApplication.bundleIdentifier, whole.snapshot.applications[a].bundleIdentifier);
        EXPECT_EQ(listedApplication.name, whole.snapshot.applications[a].name);
        EXPECT_EQ(listedApplication.applicationURL, whole.snapshot.applications[a].applicationURL);
        EXPECT_TRUE(listedApplication.windows.empty());
        EXPECT_FALSE(listedApplication.context);
    }
    EXPECT_FALSE(record.snapshot.notes);
    EXPECT_EQ(row.windowCount(), 6);
    EXPECT_EQ(row.tabCount(), 5);
    EXPECT_EQ(row.folderCount(), 1);

    // What the drawings read: the displays, desktops and every window's place and state.
    const auto drawn = row.snapshot();
    ASSERT_TRUE(drawn.valid());
    EXPECT_EQ(row.snapshot(), drawn); // shared while held
    const auto& picture = drawn.get();
    EXPECT_EQ(picture.displays, whole.snapshot.displays);
    ASSERT_EQ(picture.desktopCount(), 2u);
    for (std::size_t d = 0; d < 2; ++d) {
        EXPECT_EQ((*picture.desktops)[d].id(), (*whole.snapshot.desktops)[d].id());
        EXPECT_FALSE((*picture.desktops)[d].uuid);
    }
    EXPECT_EQ(picture.windowCount(), whole.snapshot.windowCount());
    EXPECT_EQ(picture.tabCount(), 0u);
    for (std::size_t a = 0; a < 3; ++a) {
        const auto& windows = picture.applications[a].windows;
        ASSERT_EQ(windows.size(), whole.snapshot.applications[a].windows.size());
        for (std::size_t w = 0; w < windows.size(); ++w) {
            EXPECT_TRUE(sameDrawing(windows[w], whole.snapshot.applications[a].windows[w])) << a << " " << w;
            EXPECT_FALSE(windows[w].title);
            EXPECT_FALSE(windows[w].subrole);
            EXPECT_FALSE(windows[w].documentURL);
            EXPECT_FALSE(windows[w].tabs);
            EXPECT_FALSE(windows[w].desktop && windows[w].desktop->uuid);
        }
        EXPECT_FALSE(picture.applications[a].context);
    }

    // The restore time a restore lists keeps the form and its counts.
    const auto edited = row.edited([](Workspace& w) { w.name = "Renamed"; });
    EXPECT_TRUE(edited.isListForm());
    EXPECT_EQ(edited.get().name, "Renamed");
    EXPECT_EQ(edited.tabCount(), 5);
    EXPECT_EQ(edited.snapshot().get().windowCount(), 6u);

    // Sessions stay whole (a handful at most).
    EXPECT_FALSE(app::WorkspaceRef::of(whole).isListForm());
}

TEST_F(WorkspaceListFormTest, RestoreExportDuplicateAndTheDetailReadTheWholeRecord)
{
    saveRich("Work");
    auto& model = startModel();
    model.reload();

    const auto whole = model.wholeWorkspace(listed("Work"));
    ASSERT_TRUE(whole.valid());
    EXPECT_FALSE(whole.isListForm());
    expectWhole(whole.get());
    // A whole reference (a session's) is given back as it is.
    EXPECT_EQ(model.wholeWorkspace(whole), whole);

    const auto target = files.path() / "Work.kavelo.json";
    hooks.saveAnswers.push_back(target);
    model.exportWorkspace(listed("Work"));
    EXPECT_EQ(model.toast(), "Exported Work");
    std::ifstream in(target, std::ios::binary);
    expectWhole(Store::decode(std::string((std::istreambuf_iterator<char>(in)), {})));

    model.duplicate(listed("Work"));
    finishWrites();
    const auto copy = listed("Work copy");
    ASSERT_TRUE(copy.valid());
    EXPECT_TRUE(copy.isListForm());
    expectWhole(store().load(copy.get().id()));
    EXPECT_EQ(copy.tabCount(), 5);

    model.restore(listed("Work"));
    auto* run = model.restoreRun();
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->workspace().isListForm());
    expectWhole(run->workspace().get());
    runUntilReported(*run);
    finishWrites();
    // The new restore time is listed in the list form, its counts kept.
    const auto restored = listed("Work");
    EXPECT_TRUE(restored.isListForm());
    EXPECT_NE(restored.get().lastRestoredAt, at("2025-03-05T10:00:00Z"));
    EXPECT_EQ(restored.tabCount(), 5);
    EXPECT_EQ(restored.folderCount(), 1);
    EXPECT_EQ(restored.windowCount(), 6);
}

// The scan on a thread of its own lists the same forms.
TEST_F(WorkspaceListFormTest, TheBackgroundScanListsTheListForm)
{
    saveRich("Work");
    auto& model = startModel();
    model.rescan();
    runFor(100ms);
    const auto row = listed("Work");
    ASSERT_TRUE(row.valid());
    EXPECT_TRUE(row.isListForm());
    EXPECT_EQ(row.tabCount(), 5);
    EXPECT_EQ(row.snapshot().get().windowCount(), 6u);
}

// A rescan takes the listed row back for a file unchanged since the last scan (the readings hold
// the list forms' records, not whole ones); a record of those readings that no row lists any more
// is never taken for a whole one: the folder is read anew.
TEST_F(WorkspaceListFormTest, ARescanGivesUnchangedFilesTheirRowsAndNeverTakesAListFormForWhole)
{
    saveRich("Work");
    saveRich("Play");
    auto& model = startModel();
    const auto work = listed("Work");
    model.rescan();
    runFor(100ms);
    EXPECT_EQ(listed("Work"), work);

    model.workspaces()->remove(work.get().id()); // gone from the list, not from the folder
    model.rescan();
    runFor(100ms);
    const auto back = listed("Work");
    ASSERT_TRUE(back.valid());
    EXPECT_TRUE(back.isListForm());
    EXPECT_EQ(back.tabCount(), 5);
    EXPECT_EQ(back.windowCount(), 6);
    EXPECT_EQ(back.snapshot().get().windowCount(), 6u);
}
