/*
 * Exercises the app model's capture flow: beginCapture runs a capture on the virtual clock and
 * leaves a draft that the test edits, and commit writes that draft to the store, either as a new
 * workspace or as an update of the workspace it was opened for. The fixture starts two running
 * applications, so each capture holds Editor and Mail. Its capture helper starts a capture, lets
 * it finish and hands back the draft. Tests then check the listed workspaces, the toast, whether
 * the draft counts as saved, and whether a relaunch for update is allowed. Looping tests clear the
 * workspaces folder and reset the model each round, so each case starts from an empty store.
 */
#include "engine/model/Workspace.h"
#include "support/AppScene.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {

class CaptureDraftTest : public AppTest {
public:
    CaptureDraftTest()
    {
        // Saved updates list Editor before Mail, the order in which these two are started.
        runningApplication("com.example.editor", "Editor");
        runningApplication("com.example.mail", "Mail", Rect(700, 100, 500, 400));
    }

    // Starts a capture as an update of `updating` when it names a workspace, with restore after
    // save when `testRestore` is set. It runs one virtual second for the capture to finish, and
    // throws rather than return a reference to nothing when no draft came.
    app::CaptureDraft& capture(const app::WorkspaceRef& updating = {}, bool testRestore = false)
    {
        model->beginCapture(updating, testRestore);
        runFor(1s);
        if (!model->draft())
            throw std::runtime_error("no draft");
        return *model->draft();
    }

    // The application names of the stored snapshot listed under `name`, in stored order.
    std::vector<std::string> applicationsOf(const std::string& name) const
    {
        std::vector<std::string> out;
        for (const auto& application : listed(name).get().snapshot.applications)
            out.push_back(application.name);
        return out;
    }
};

} // namespace

TEST_F(CaptureDraftTest, ACaptureBecomesADraftThatIsSavedOnce)
{
    auto& model = startModel();
    int capturingChanges = 0;
    QObject::connect(&model, &app::AppModel::capturingChanged, [&] { ++capturingChanges; });
    // `capturing` holds from beginCapture until the draft arrives, so capturingChanged fires
    // twice, once on and once off; a relaunch for update is refused while the capture or draft is
    // open.
    model.beginCapture();
    EXPECT_TRUE(model.capturing());
    EXPECT_FALSE(model.canRelaunchForUpdate());
    runFor(1s);
    ASSERT_TRUE(model.draft());
    EXPECT_FALSE(model.capturing());
    EXPECT_EQ(capturingChanges, 2);
    EXPECT_EQ(hooks.mainWindowRequests, 1); // the window comes forward with the sheet

    auto* draft = model.draft();
    // A fresh draft has an empty name, the default icon and one of Workspace::colors.
    EXPECT_EQ(draft->name(), "");
    EXPECT_EQ(draft->icon(), "square.stack.3d.up");
    EXPECT_NE(std::find(Workspace::colors.begin(), Workspace::colors.end(), draft->color().toStdString()),
        Workspace::colors.end());
    EXPECT_EQ(draft->snapshot().applicationCount(), 2);

    // The tab and spaces are trimmed on save, giving "Focus"; excluding Mail leaves only Editor in
    // the filtered snapshot, and that is what gets stored.
    draft->setName("  Focus\t");
    draft->setAppExcluded("com.example.mail", true);
    EXPECT_EQ(draft->filteredSnapshot().applicationCount(), 1);
    model.commit(draft);
    EXPECT_EQ(names(), std::vector<std::string> { "Focus" });
    EXPECT_EQ(applicationsOf("Focus"), std::vector<std::string> { "Editor" });
    EXPECT_FALSE(model.draft());
    EXPECT_EQ(model.toast(), "Saved Focus");
    EXPECT_TRUE(draft->saved());

    // A second save of the same draft (a double click, Return while the sheet goes) does nothing.
    model.commit(draft);
    EXPECT_EQ(model.workspaces()->count(), 1);
    EXPECT_TRUE(model.canRelaunchForUpdate());
}

TEST_F(CaptureDraftTest, NamesAreCleanedAndKeptDistinct)
{
    saveWorkspace("Untitled");
    saveWorkspace("Work");
    saveWorkspace("Work 2");
    auto& model = startModel();
    // The store already holds Untitled, Work and Work 2. A blank name becomes "Untitled", which is
    // taken, so the result is "Untitled 2". "work" matches "Work" regardless of case, and "work 2"
    // matches "Work 2", so the result is "work 3", keeping the casing as typed.
    for (const auto* typed : { " \t ", "work" }) {
        auto& draft = capture();
        draft.setName(typed);
        model.commit(&draft);
    }
    EXPECT_TRUE(listed("Untitled 2").valid());
    EXPECT_TRUE(listed("work 3").valid());
}

TEST_F(CaptureDraftTest, ACaptureWhileADraftIsOpenKeepsTheDraft)
{
    auto& model = startModel();
    auto& draft = capture();
    draft.setName("Half typed");
    const auto requests = hooks.mainWindowRequests;
    // A second capture starts nothing and keeps the half-typed draft; it only brings the window
    // forward once more.
    model.beginCapture();
    EXPECT_FALSE(model.capturing());
    runFor(1s);
    EXPECT_EQ(model.draft(), &draft);
    EXPECT_EQ(model.draft()->name(), "Half typed");
    EXPECT_EQ(hooks.mainWindowRequests, requests + 1);
}

TEST_F(CaptureDraftTest, ACaptureThatMayNotStartOnlyBringsTheWindowForward)
{
    // With the simulated desktop untrusted, the capture may not start: the window still comes
    // forward, but no draft ever appears.
    desk.setTrusted(false);
    auto& model = startModel();
    model.beginCapture();
    EXPECT_FALSE(model.capturing());
    EXPECT_EQ(hooks.mainWindowRequests, 1);
    runFor(1s);
    EXPECT_FALSE(model.draft());
}

TEST_F(CaptureDraftTest, AnUpdateKeepsWhatChangedInTheStoreWhileTheDraftWasOpen)
{
    auto original = saveWorkspace("Work");
    auto& model = startModel();
    auto& draft = capture(listed("Work"));
    EXPECT_EQ(draft.name(), "Work");
    EXPECT_EQ(draft.color(), "teal");

    // Meanwhile: a rename, a clean-slate choice and a restore time.
    model.rename(listed("Work"), "Focus");
    finishWrites();
    model.setCleanSlate(listed("Focus"), "hide");
    finishWrites();
    store().updateLastRestored(original.id(), Timestamp::now());
    // A virtual minute passes so that the update's time is later than the original's.
    runFor(1min);
    draft.setIcon("star");
    model.commit(&draft);

    // The commit merges: the draft's icon wins, while the store's new name, clean-slate mode and
    // restore time stay; the id and creation time are kept, and the applications are those just
    // captured.
    ASSERT_EQ(model.workspaces()->count(), 1);
    const auto& saved = listed("Focus").get();
    EXPECT_EQ(saved.id(), original.id());
    EXPECT_EQ(saved.icon, "star");
    EXPECT_EQ(saved.cleanSlate, CleanSlateMode::hide);
    EXPECT_TRUE(saved.lastRestoredAt.has_value());
    EXPECT_EQ(saved.createdAt, original.createdAt);
    EXPECT_GT(saved.updatedAt, original.updatedAt);
    EXPECT_EQ(applicationsOf("Focus"), (std::vector<std::string> { "Editor", "Mail" }));
    EXPECT_EQ(model.toast(), "Saved Focus");
}

// Another program changes the icon and colour in the file while the draft is open: what the draft
// leaves as it started keeps the file's, what the person chose in it is saved.
TEST_F(CaptureDraftTest, AnUpdateKeepsAnIconOrColourChangedOutsideThatTheDraftLeftAsItWas)
{
    struct Case {
        const char* drafted;
        const char* draftIcon; // none: left as it started
        const char* draftColor;
        const char* icon; // saved
        const char* color;
    };
    // The store is set to star and red after the draft opened with the default icon. A field left
    // untouched in the draft takes the store's value, and a field chosen in the draft wins.
    const std::vector<Case> cases {
        { "nothing chosen in the draft", nullptr, nullptr, "star", "red" },
        { "an icon chosen", "folder", nullptr, "folder", "red" },
        { "a colour chosen", nullptr, "purple", "star", "purple" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drafted);
        // A clean folder and, at the end of each round, a reset model make each case independent.
        std::filesystem::remove_all(data / "workspaces");
        const auto original = saveWorkspace("Work");
        auto& model = startModel();
        auto& draft = capture(listed("Work"));
        ASSERT_EQ(draft.icon(), "square.stack.3d.up");

        // Written straight through the store, behind the open draft's back.
        Workspace outside = store().load(original.id());
        outside.icon = "star";
        outside.color = "red";
        store().save(outside);
        if (c.draftIcon)
            draft.setIcon(c.draftIcon);
        if (c.draftColor)
            draft.setColor(c.draftColor);
        model.commit(&draft);
        finishWrites();

        const auto saved = store().load(original.id());
        EXPECT_EQ(saved.icon, c.icon);
        EXPECT_EQ(saved.color, c.color);
        EXPECT_EQ(listed("Work").get().icon, c.icon);
        EXPECT_EQ(listed("Work").get().color, c.color);
        EXPECT_EQ(applicationsOf("Work"), (std::vector<std::string> { "Editor", "Mail" }));
        this->model.reset();
    }
}

// Names another program wrote: one with spaces around it, and an endless one (a damaged or
// hostile file). The views get the name as they can show it (an endless one cut, so that laying it
// out does not hold the main thread for seconds), toasts too; the file keeps it whole, and an
// update that leaves the draft's name as it started keeps it as stored.
TEST_F(CaptureDraftTest, ANameWrittenElsewhereIsShownAsItCanBeAndKeptWhole)
{
    std::string endless;
    // About three megabytes of characters one, two and four UTF-8 bytes wide, so a cut could fall
    // inside any of them.
    while (endless.size() < 3'000'000)
        endless += "Work \u00e9t\u00e9 \U0001F600 "; // characters of one, two and four bytes
    struct Case {
        const char* what;
        std::string name;
        bool cut;
    };
    const std::vector<Case> cases {
        { "spaces around it", "  Spaced  ", false },
        { "endless", endless, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(data / "workspaces");
        Workspace written(Uuid::random(), c.name, "star", "teal", {});
        store().save(written);
        auto& model = startModel();
        ASSERT_EQ(model.workspaces()->count(), 1);
        const auto row = model.workspaces()->at(0);
        const QString shown = row.name();
        // The list model's name role, the row and nameOf all give the same shown name.
        EXPECT_EQ(model.workspaces()->data(model.workspaces()->index(0), app::WorkspaceListModel::NameRole).toString(),
            shown);
        EXPECT_EQ(model.nameOf(row), shown);
        if (c.cut) {
            // An endless name is shown as longestShownName characters followed by an ellipsis
            // (U+2026), and those characters are the start of the stored name.
            EXPECT_EQ(shown.size(), app::WorkspaceRef::longestShownName + 1);
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
            EXPECT_TRUE(QString::fromStdString(c.name).startsWith(shown.chopped(1)));
        } else {
            EXPECT_EQ(shown.toStdString(), c.name);
        }
        model.duplicate(row);
        finishWrites();
        // The toast is bounded in length too, whatever the name's length.
        EXPECT_LE(model.toast().size(), 2001);
        EXPECT_TRUE(model.toast().startsWith("Duplicated "));

        // The duplicate added a second row, so the original is found by its id.
        auto& draft = capture(model.workspaces()->at(model.workspaces()->rowOf(written.id())));
        model.commit(&draft);
        finishWrites();
        // An update that leaves the name as it started stores it whole, neither cut nor trimmed.
        EXPECT_EQ(store().load(written.id()).name, c.name);
        EXPECT_EQ(applicationsOf(store().load(written.id()).name), (std::vector<std::string> { "Editor", "Mail" }));
        this->model.reset();
    }
}

TEST_F(CaptureDraftTest, AnUpdateNamesTheWorkspaceAsTheDraftSays)
{
    saveWorkspace("Work");
    saveWorkspace("Play");
    auto& model = startModel();
    auto& same = capture(listed("Work"));
    model.commit(&same); // its own name: unchanged
    EXPECT_TRUE(listed("Work").valid());

    // Renaming to "WORK" only changes case, and the workspace does not collide with itself; "play"
    // then collides with "Play" and becomes "play 2".
    auto& recased = capture(listed("Work"));
    recased.setName("WORK"); // the workspace itself is no collision
    model.commit(&recased);
    EXPECT_EQ(names().size(), 2u);
    EXPECT_TRUE(listed("WORK").valid());

    auto& taken = capture(listed("WORK"));
    taken.setName("play");
    model.commit(&taken);
    EXPECT_TRUE(listed("play 2").valid());
}

TEST_F(CaptureDraftTest, AnUpdateOfAWorkspaceDeletedMeanwhileIsSavedAsANewOne)
{
    const auto original = saveWorkspace("Work");
    auto& model = startModel();
    auto& draft = capture(listed("Work"));
    // Once the original is deleted, the commit has nothing to update and saves under a new id.
    model.deleteWorkspace(listed("Work"));
    finishWrites();
    ASSERT_EQ(model.workspaces()->count(), 0);
    model.commit(&draft);
    ASSERT_EQ(model.workspaces()->count(), 1);
    EXPECT_NE(listed("Work").get().id(), original.id());
}

TEST_F(CaptureDraftTest, AFailedSaveKeepsTheDraftForAnotherTry)
{
    auto& model = startModel();
    auto& draft = capture({}, true);
    draft.setName("Focus");
    // A plain file where the workspaces folder should be makes the save fail.
    std::ofstream(data / "workspaces") << "in the way";
    model.commit(&draft);
    EXPECT_TRUE(model.toast().startsWith("Couldn't save: "));
    EXPECT_EQ(model.draft(), &draft);
    EXPECT_FALSE(draft.saved());
    EXPECT_FALSE(model.restoreRun()); // no restore after a failed save

    // With the obstacle gone, the same draft saves; because it was captured with restore after
    // save, a restore of it starts at once.
    std::filesystem::remove(data / "workspaces");
    model.commit(&draft);
    EXPECT_TRUE(listed("Focus").valid());
    // The restore-after-save flag restores the saved workspace at once.
    ASSERT_TRUE(model.restoreRun());
    EXPECT_EQ(model.restoreRun()->workspace().name(), "Focus");
}

TEST_F(CaptureDraftTest, ADiscardedDraftIsNeverSaved)
{
    auto& model = startModel();
    auto& draft = capture();
    // Discarding closes the draft and allows a relaunch; a commit of the discarded draft
    // afterwards writes nothing.
    model.discardDraft();
    EXPECT_FALSE(model.draft());
    EXPECT_TRUE(model.canRelaunchForUpdate());
    model.commit(&draft);
    EXPECT_EQ(model.workspaces()->count(), 0);
}
