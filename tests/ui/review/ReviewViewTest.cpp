// The review sheet, the detail sheet and the restore panel as a person uses them: the real QML
// with the real model on the simulated desktop (offscreen), driven by keys and clicks.
#include "engine/adapters/AppleScript.h"
#include "engine/restore/RestoreReport.h"
#include "engine/store/Store.h"
#include "platform/sim/Scene.h"
#include "platform/sim/SimLaunchServices.h"
#include "platform/sim/SimScriptHost.h"
#include "support/AppScene.h"
#include "support/StoreSamples.h"
#include "ui/QmlModules.h"
#include "ui/components/TextHelpers.h"
#include "ui/library/logic/LibraryTexts.h"
#include "ui/logic/ContactSheetLayout.h"
#include "ui/review/WorkspaceDetail.h"
#include "ui/support/Eventually.h"
#include "ui/support/QmlHarness.h"
#include "ui/theme/Theme.h"

#include <QAccessible>
#include <QMetaProperty>
#include <QPointer>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QWheelEvent>
#include <QtQuickTest/quicktest.h>
#include <array>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

// Made with the modules' libraries: the modules this file imports besides the harness's, kept
// linked in (see ui::keepQmlModule).
void qml_register_types_Kavelo_Review();
void qml_register_types_Kavelo_Restore();

namespace {
const bool modulesKept = [] {
    kavelo::ui::keepQmlModule(&qml_register_types_Kavelo_Review);
    kavelo::ui::keepQmlModule(&qml_register_types_Kavelo_Restore);
    return true;
}();
} // namespace

using namespace kavelo;
using namespace std::chrono_literals;
using kavelo::test::QmlHarness;

namespace {

// A browser with two tabs (its integration on), a notes application with two windows that takes
// three seconds to launch, and a terminal.
constexpr const char* scene = R"({
  "applications": [
    { "bundleIdentifier": "com.google.Chrome", "name": "Google Chrome",
      "windows": [ { "title": "News", "frame": [[100, 100], [800, 600]],
                     "browser": { "tabs": ["https://news.test/", "https://mail.test/inbox"], "activeTab": 0 } } ] },
    { "bundleIdentifier": "com.example.Notes", "name": "Notes", "installed": { "launchTime": 3 },
      "windows": [ { "title": "Todo", "frame": [[200, 150], [600, 400]] },
                   { "title": "Ideas", "frame": [[300, 200], [500, 300]] } ] },
    { "bundleIdentifier": "com.example.Terminal", "name": "Terminal",
      "windows": [ { "title": "shell", "frame": [[400, 300], [640, 400]] } ] }
  ]
})";

class SheetsTest : public ::testing::Test, public kavelo::testing::AppScene {
protected:
    sim::SimScriptHost host { desk };
    // The icons as the program finds them: through the desktop's installed applications.
    QmlHarness harness { &desk.launching() };

    void SetUp() override
    {
        sim::Scene::load(host, scene);
        desk.setTrusted(true);
        app::AppSettings settings;
        settings.onboarded = true;
        settings.enabledAdapters = { "chromium" };
        storeSettings(settings);
    }

    void TearDown() override
    {
        EXPECT_TRUE(harness.messages().isEmpty()) << harness.messages().join('\n').toStdString();
    }

    app::CaptureDraft& capture(const app::WorkspaceRef& updating = {})
    {
        model->beginCapture(updating);
        for (int i = 0; i < 600 && !model->draft(); ++i)
            runFor(100ms);
        EXPECT_NE(model->draft(), nullptr);
        return *model->draft();
    }

    QQuickItem* review(app::CaptureDraft& draft)
    {
        return harness.load("Kavelo.Review", "CaptureReviewView",
            { { "model", QVariant::fromValue(model.get()) }, { "draft", QVariant::fromValue(&draft) } },
            QSize(580, 600));
    }

    QQuickItem* detail(const app::WorkspaceRef& workspace)
    {
        return harness.load("Kavelo.Review", "WorkspaceDetailView",
            { { "model", QVariant::fromValue(model.get()) }, { "workspace", QVariant::fromValue(workspace) } },
            QSize(600, 620));
    }

    // The interface's text helpers, whose clock the tests set. Their module registers its types
    // when an engine first imports it: it is imported first, so that a test run alone finds them.
    ui::TextHelpers* textHelpers()
    {
        QQmlComponent importing(&harness.engine());
        importing.setData("import QtQml\nimport Kavelo.Components\nQtObject {}", QUrl());
        return harness.engine().singletonInstance<ui::TextHelpers*>(
            qmlTypeId("Kavelo.Components", 1, 0, "TextHelpers"));
    }

    QQuickItem* find(const QString& name)
    {
        auto* item = test::QmlHarness::findIn(harness.window(), name);
        EXPECT_NE(item, nullptr) << name.toStdString();
        return item;
    }

    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(harness.window(), c.toLatin1());
    }

    std::string text(const QString& name)
    {
        auto* item = find(name);
        return item ? item->property("text").toString().toStdString() : std::string();
    }

    void typeInto(const QString& field, const QString& text)
    {
        auto* item = find(field);
        item->forceActiveFocus();
        item->setProperty("text", QString());
        type(text);
    }

    // The sheet's toast shows `message` in full, inside the sheet and clear of the button
    // `footerButton`, over everything else of the sheet.
    void expectToastInSheet(const QString& toastName, const QString& footerButton, const QString& message)
    {
        QmlHarness::wait(400); // the toast rises into place
        QQuickItem* toast = find(toastName);
        ASSERT_NE(toast, nullptr);
        QQuickItem* capsule = QmlHarness::findIn(toast, "toast");
        QQuickItem* label = QmlHarness::findIn(toast, "toastText");
        ASSERT_NE(capsule, nullptr);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(capsule->isVisible());
        EXPECT_DOUBLE_EQ(capsule->opacity(), 1.0);
        EXPECT_EQ(label->property("text").toString(), message);
        QQuickItem* root = harness.root();
        const QRectF shown = capsule->mapRectToItem(root, capsule->boundingRect());
        EXPECT_TRUE(root->boundingRect().contains(shown)) << shown.x() << "," << shown.y();
        QQuickItem* button = find(footerButton);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(shown.intersects(button->mapRectToItem(root, button->boundingRect())));
        // Nothing of the sheet is drawn over it: it is the view's last child.
        EXPECT_EQ(root->childItems().last(), toast);
    }

    // With KAVELO_SCREENSHOT_DIR set, a picture of the sheet as it is now.
    void sheetPicture(const QString& file)
    {
        const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            EXPECT_TRUE(harness.grab().save(folder + "/" + file));
        }
    }

    // The workspace as the model lists it after its last reload (read from the store).
    // The listed workspace's whole record, as stored (the list holds its list form).
    Workspace stored(const std::string& name)
    {
        const auto ref = listed(name);
        EXPECT_TRUE(ref.valid()) << name;
        return ref.valid() ? store().load(ref.get().id()) : Workspace(Uuid::random(), "", "", "", {});
    }
};

std::vector<std::string> applications(const Workspace& workspace)
{
    std::vector<std::string> out;
    for (const auto& application : workspace.snapshot.applications)
        out.push_back(application.name);
    return out;
}

std::vector<std::string> addresses(const Workspace& workspace)
{
    std::vector<std::string> out;
    for (const auto& application : workspace.snapshot.applications) {
        for (const auto& window : application.context ? application.context->windows : std::vector<ContextWindow> {})
            for (const auto& url : window.urls)
                out.push_back(url.text());
    }
    return out;
}

} // namespace

TEST_F(SheetsTest, ReviewUntickedApplicationAndAddressAreLeftOutOfTheSavedWorkspace)
{
    startModel();
    auto& draft = capture();
    review(draft);
    EXPECT_TRUE(find("reviewName")->hasActiveFocus());
    EXPECT_EQ(text("reviewNamePlaceholder"), "Name this workspace");
    EXPECT_EQ(text("reviewSave"), "Save Workspace");
    EXPECT_EQ(text("reviewSummary"), "3 apps · 4 windows · 1 desktop · 2 tabs");

    type("Morning");
    EXPECT_EQ(draft.name(), "Morning");

    harness.click(find("appCheck_com.example.Terminal"));
    EXPECT_EQ(text("reviewSummary"), "2 apps · 3 windows · 1 desktop · 2 tabs");
    harness.click(find("disclose_com.google.Chrome"));
    harness.click(find("addressCheck_com.google.Chrome#context#0#1"));
    EXPECT_EQ(text("reviewSummary"), "2 apps · 3 windows · 1 desktop · 1 tab");
    EXPECT_FALSE(find("addressCheck_com.google.Chrome#context#0#1")->property("ticked").toBool());

    // Unticking the browser's window shows its addresses unticked and disabled.
    harness.click(find("windowCheck_com.google.Chrome#window#0"));
    auto* first = find("addressCheck_com.google.Chrome#context#0#0");
    EXPECT_FALSE(first->property("ticked").toBool());
    EXPECT_FALSE(first->isEnabled());
    harness.click(find("windowCheck_com.google.Chrome#window#0"));
    EXPECT_TRUE(find("addressCheck_com.google.Chrome#context#0#0")->property("ticked").toBool());
    EXPECT_FALSE(find("addressCheck_com.google.Chrome#context#0#1")->property("ticked").toBool());

    // Swatches and the icon menu write the draft.
    harness.click(find("swatch_violet"));
    EXPECT_EQ(draft.color(), "violet");
    harness.click(find("iconMenuButton"));
    harness.click(find("icon_hammer"));
    EXPECT_EQ(draft.icon(), "hammer");

    find("reviewName")->forceActiveFocus();
    harness.key(Qt::Key_Return);
    EXPECT_EQ(model->draft(), nullptr);
    const auto& saved = stored("Morning");
    EXPECT_EQ(applications(saved), (std::vector<std::string> { "Google Chrome", "Notes" }));
    EXPECT_EQ(addresses(saved), (std::vector<std::string> { "https://news.test/" }));
    EXPECT_EQ(saved.snapshot.windowCount(), 3u);
    EXPECT_EQ(saved.color, "violet");
    EXPECT_EQ(saved.icon, "hammer");
}

// A tick changes what a box shows, not the box: the window's and the address's boxes stay where
// they are and keep the keyboard focus, so Space unticks and ticks the same box again.
TEST_F(SheetsTest, ReviewSpaceTogglesAFocusedWindowOrAddressBoxAgainAndAgain)
{
    startModel();
    auto& draft = capture();
    review(draft);
    harness.click(find("disclose_com.google.Chrome"));
    harness.wait(300); // the disclosed rows laid out, whichever loop draws them
    for (const QString name :
        { "windowCheck_com.google.Chrome#window#0", "addressCheck_com.google.Chrome#context#0#1" }) {
        SCOPED_TRACE(name.toStdString());
        const QPointer<QQuickItem> box = find(name);
        ASSERT_FALSE(box.isNull());
        const QPointF place = box->mapToScene(QPointF(0, 0));
        box->forceActiveFocus();
        harness.key(Qt::Key_Space);
        ASSERT_FALSE(box.isNull()) << "the box was made anew";
        EXPECT_EQ(find(name), box.data());
        EXPECT_FALSE(box->property("ticked").toBool());
        EXPECT_TRUE(box->hasActiveFocus());
        EXPECT_EQ(box->mapToScene(QPointF(0, 0)), place);
        harness.key(Qt::Key_Space);
        ASSERT_FALSE(box.isNull());
        EXPECT_TRUE(box->property("ticked").toBool());
    }
    EXPECT_EQ(text("reviewSummary"), "3 apps · 4 windows · 1 desktop · 2 tabs");
}

// In a sheet too short for its rows, Tab walks every box of the list, each brought into sight as
// it is reached, down to the last application's. (Tab went on to the boxes below the fold without
// scrolling to them, and the rows the list had not made yet could not be reached at all.)
TEST_F(SheetsTest, ReviewTabBringsEachBoxIntoSight)
{
    startModel();
    auto& draft = capture();
    harness.load("Kavelo.Review", "CaptureReviewView",
        { { "model", QVariant::fromValue(model.get()) }, { "draft", QVariant::fromValue(&draft) } }, QSize(580, 330));
    for (const QString app : { "com.example.Terminal", "com.example.Notes", "com.google.Chrome" })
        harness.click(find("disclose_" + app));
    // The rows open on the next frame, as the person sees them before going on with Tab: the keys
    // sent before it would be revealed where the boxes below the first row were before it opened,
    // and the frame that came between two of them moved those boxes down out of sight.
    ASSERT_TRUE(QQuickTest::qWaitForPolish(harness.window()));
    QQuickItem* list = find("reviewList");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> reached;
    for (int i = 0; i < 40; ++i) {
        harness.key(Qt::Key_Tab);
        QQuickItem* focused = harness.window()->activeFocusItem();
        ASSERT_NE(focused, nullptr);
        if (!list->isAncestorOf(focused)) {
            if (!reached.empty())
                break; // past the list's last box
            continue; // the header's controls, before the list
        }
        reached.push_back(focused->objectName().toStdString());
        const QRectF shown = list->mapRectToScene(list->boundingRect());
        const QRectF at = focused->mapRectToScene(focused->boundingRect());
        EXPECT_TRUE(shown.contains(at)) << reached.back() << " at " << at.y() << " in " << shown.y() << "–"
                                        << shown.bottom();
    }
    ASSERT_FALSE(reached.empty());
    EXPECT_GT(list->property("contentY").toReal(), 0);
    EXPECT_EQ(reached.back(), "windowCheck_com.example.Terminal#window#0");
}

TEST_F(SheetsTest, ReviewEscapeWritesNothingAndEveryWindowUntickedStillSaves)
{
    startModel();
    auto& draft = capture();
    review(draft);
    harness.key(Qt::Key_Escape);
    EXPECT_EQ(model->draft(), nullptr);
    EXPECT_EQ(model->workspaces()->count(), 0);
    EXPECT_FALSE(std::filesystem::exists(data.path() / "workspaces" / "")
        && !std::filesystem::is_empty(data.path() / "workspaces"));

    // Every application unticked: nothing to save, Return does nothing; one window-less
    // application is enough.
    auto& second = capture();
    review(second);
    for (const auto* bundle : { "com.google.Chrome", "com.example.Notes", "com.example.Terminal" })
        harness.click(find(QStringLiteral("appCheck_") + bundle));
    EXPECT_FALSE(find("reviewSave")->isEnabled());
    EXPECT_EQ(text("reviewSummary"), "0 apps · 0 windows · 1 desktop"); // the desktop is still recorded
    harness.key(Qt::Key_Return);
    EXPECT_EQ(model->draft(), &second);
    harness.click(find("appCheck_com.example.Terminal"));
    harness.click(find("disclose_com.example.Terminal"));
    harness.click(find("windowCheck_com.example.Terminal#window#0"));
    EXPECT_EQ(text("reviewSummary"), "1 app · 0 windows · 1 desktop");
    EXPECT_TRUE(find("reviewSave")->isEnabled());
    harness.key(Qt::Key_Return);
    EXPECT_EQ(model->draft(), nullptr);
    EXPECT_EQ(applications(stored("Untitled")), (std::vector<std::string> { "Terminal" }));
}

// A capture with no application open says so above the empty list, with what to do, while its save
// stays disabled: the sheet does not leave the person with a greyed button and no reason.
TEST_F(SheetsTest, ReviewOfACaptureOfNothingSaysWhatToDo)
{
    for (const auto& application : desk.applications().runningApplications())
        desk.quitApplication(application.processIdentifier);
    startModel();
    auto& draft = capture();
    review(draft);
    EXPECT_EQ(text("reviewSummary"), "0 apps · 0 windows · 1 desktop");
    EXPECT_FALSE(find("reviewSave")->isEnabled());
    auto* note = find("reviewNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->property("text").toString().toStdString(),
        "No app was open to save: open the apps this workspace should hold, then save again. Apps excluded in "
        "Settings are left out.");
    harness.key(Qt::Key_Return);
    EXPECT_EQ(model->draft(), &draft);
}

// A workspace counts the desktops it records, every one of which a restore makes again, also
// those no chosen window sits on: the review footer, the card's summary and picture, the detail
// sheet and the "Right now" strip give the same count for the same desktop. The scene: five
// desktops, the chosen windows on two of them.
TEST_F(SheetsTest, EveryPlaceCountsTheRecordedDesktops)
{
    const auto display = desk.displayAt(0)->number;
    for (int i = 0; i < 4; ++i)
        desk.addDesktop(display);
    for (auto* window : desk.windowsInOrder()) {
        const auto bundle = *desk.application(window->pid)->bundleIdentifier;
        if (bundle == "com.google.Chrome")
            desk.moveWindow(window->number, desk.desktop(0, 1));
        else if (bundle == "com.example.Terminal")
            desk.moveWindow(window->number, desk.desktop(0, 3));
    }
    startModel();
    auto& draft = capture();
    review(draft);
    EXPECT_EQ(text("reviewSummary"), "3 apps · 4 windows · 5 desktops · 2 tabs");
    harness.click(find("appCheck_com.example.Terminal"));
    const std::string footer = text("reviewSummary");
    EXPECT_EQ(footer, "2 apps · 3 windows · 5 desktops · 2 tabs");
    harness.key(Qt::Key_Return);
    ASSERT_EQ(model->draft(), nullptr);
    const auto saved = listed("Untitled");
    ASSERT_TRUE(saved.valid());
    EXPECT_EQ(stored("Untitled").snapshot.desktopCount(), 5u);

    detail(saved);
    const std::string sheet = text("detailDesktops");
    model->refreshNow();
    for (int i = 0; i < 100 && !model->now().valid(); ++i)
        runFor(100ms);
    ASSERT_TRUE(model->now().valid());
    const ui::TextHelpers texts;
    const auto picture = ui::layoutContactSheet(saved.snapshot().get(), Size { 320, 200 }, 14);

    const std::pair<const char*, std::string> places[] = {
        { "review footer", footer },
        { "card", texts.summary(saved).toStdString() },
        { "card's picture", std::to_string(picture.cells.size()) + " desktops" },
        { "detail sheet", sheet },
        { "\"Right now\" strip", ui::LibraryTexts::stripCounts(model->now().get()).toStdString() },
        { "menu-bar window's live card", texts.liveSummary(model->now()).toStdString() },
    };
    for (const auto& [place, shown] : places)
        EXPECT_NE(shown.find("5 desktops"), std::string::npos) << place << ": " << shown;
}

TEST_F(SheetsTest, ReviewFailedSaveKeepsTheSheetAndItsEdits)
{
    startModel();
    auto& draft = capture();
    review(draft);
    type("Focus");
    harness.click(find("appCheck_com.example.Terminal"));
    std::ofstream(data.path() / "workspaces") << "in the way";
    harness.key(Qt::Key_Return);
    EXPECT_TRUE(model->toast().startsWith("Couldn't save: ")) << model->toast().toStdString();
    EXPECT_EQ(model->draft(), &draft);
    EXPECT_EQ(text("reviewName"), "Focus");
    EXPECT_FALSE(find("appCheck_com.example.Terminal")->property("ticked").toBool());
    EXPECT_EQ(text("reviewSummary"), "2 apps · 3 windows · 1 desktop · 2 tabs");
    // The sheet says it, in front of its own contents: the main window's toast is under it.
    expectToastInSheet("reviewToast", "reviewSave", model->toast());
    sheetPicture("review-save-failed.png");
}

TEST_F(SheetsTest, ReviewOfAnUpdate)
{
    saveWorkspace("Work");
    startModel();
    auto& draft = capture(listed("Work"));
    review(draft);
    EXPECT_FALSE(find("reviewName")->hasActiveFocus());
    EXPECT_EQ(text("reviewName"), "Work");
    EXPECT_EQ(text("reviewSave"), "Update Workspace");
    harness.key(Qt::Key_Return);
    EXPECT_EQ(model->workspaces()->count(), 1);
    EXPECT_EQ(applications(stored("Work")).size(), 3u);
}

// Another program renames the workspace and gives it another icon and colour while its update is
// under review: the sheet shows the name, icon and colour the file holds now (and saves them),
// except what the person chose in the sheet, which stays and is saved.
TEST_F(SheetsTest, ReviewOfAnUpdateShowsTheWorkspaceAsItsFileHoldsItNow)
{
    struct Case {
        const char* what;
        const char* start;
        const char* typed; // none: the name left as it came
        const char* chosenColor;
        const char* outside; // the name another program gives it
        const char* name; // shown, then saved
        const char* color;
    };
    const Case cases[] = {
        { "nothing chosen in the sheet", "Work", nullptr, nullptr, "Work, renamed", "Work, renamed", "coral" },
        { "a name typed and a colour chosen", "Play", "Mine", "violet", "Play, renamed", "Mine", "violet" },
    };
    std::filesystem::create_directories(store().directory());
    startModel();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto work = saveWorkspace(c.start);
        ASSERT_TRUE(system.folders.change(store().directory()));
        runFor(1s);
        auto& draft = capture(listed(c.start));
        review(draft);
        ASSERT_EQ(text("reviewName"), c.start);
        if (c.typed)
            typeInto("reviewName", c.typed);
        if (c.chosenColor)
            harness.click(find(QStringLiteral("swatch_") + c.chosenColor));

        Workspace outside = store().load(work.id());
        outside.name = c.outside;
        outside.icon = "hammer";
        outside.color = "coral";
        store().save(outside);
        ASSERT_TRUE(system.folders.change(store().directory()));
        runFor(1s);
        QmlHarness::wait(20);
        ASSERT_TRUE(listed(c.outside).valid());
        EXPECT_EQ(text("reviewName"), c.name);
        EXPECT_EQ(find("iconMenuButton")->property("contentItem").value<QQuickItem*>()->property("name").toString(),
            "hammer");
        EXPECT_TRUE(find(QStringLiteral("swatch_") + c.color)->property("selected").toBool());
        EXPECT_FALSE(find("swatch_teal")->property("selected").toBool());

        harness.key(Qt::Key_Return);
        finishWrites();
        const Workspace saved = store().load(work.id());
        EXPECT_EQ(saved.name, c.name);
        EXPECT_EQ(saved.icon, "hammer");
        EXPECT_EQ(saved.color, c.color);
        EXPECT_EQ(applications(saved).size(), 3u);
    }
}

// The workspace under update is removed behind the program's back while its review is open: the
// sheet offers to save a new workspace, which is what its save then does; the file made again
// (a sync tool's removal and return), it offers the update again, and updates it.
TEST_F(SheetsTest, ReviewOfAnUpdateSaysWhatItsSaveWillDoWhenItsFileGoesAndComesBack)
{
    std::filesystem::create_directories(store().directory());
    const auto work = saveWorkspace("Work");
    startModel();
    auto& draft = capture(listed("Work"));
    review(draft);
    ASSERT_EQ(text("reviewSave"), "Update Workspace");

    std::filesystem::remove(store().url(work.id()));
    ASSERT_TRUE(system.folders.change(store().directory()));
    runFor(1s);
    QmlHarness::wait(20);
    ASSERT_FALSE(listed("Work").valid());
    EXPECT_EQ(text("reviewSave"), "Save Workspace");
    EXPECT_EQ(text("reviewName"), "Work");

    store().save(work);
    ASSERT_TRUE(system.folders.change(store().directory()));
    runFor(1s);
    QmlHarness::wait(20);
    ASSERT_TRUE(listed("Work").valid());
    EXPECT_EQ(text("reviewSave"), "Update Workspace");
    harness.key(Qt::Key_Return);
    finishWrites();
    ASSERT_EQ(model->workspaces()->count(), 1);
    EXPECT_EQ(listed("Work").get().id(), work.id());
    EXPECT_EQ(applications(stored("Work")).size(), 3u);
}

// A menu gives the keyboard focus back where it was when it closes: a name being typed goes on
// after the icon menu (chosen by a click or left with Escape), a keyboard path through the menu
// ends on its button, and Return saves from anywhere in the sheet.
TEST_F(SheetsTest, ReviewIconMenuGivesTheFocusBackAndReturnSavesFromAnywhere)
{
    startModel();
    auto& draft = capture();
    review(draft);
    auto* menu = harness.root()->findChild<QObject*>("iconMenu");
    ASSERT_NE(menu, nullptr);
    type("Mor");
    harness.click(find("iconMenuButton"));
    EXPECT_TRUE(menu->property("visible").toBool());
    harness.key(Qt::Key_Escape);
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_EQ(model->draft(), &draft);
    EXPECT_TRUE(find("reviewName")->hasActiveFocus());
    type("ning");
    harness.click(find("iconMenuButton"));
    harness.click(find("icon_hammer"));
    EXPECT_TRUE(find("reviewName")->hasActiveFocus());
    type("s");
    EXPECT_EQ(draft.name(), "Mornings");
    EXPECT_EQ(draft.icon(), "hammer");

    // By keys: Tab reaches the button, Space opens the menu, Escape (or a choice by Return) closes
    // it onto the button, which shows its ring again. The pointer is moved off where the menu
    // opens: left on the hammer by the click above, it would highlight that entry on a frame of
    // its own, before or after Down, and Return would choose what happened to be under it.
    harness.moveMouse(QPointF(1, 1));
    harness.key(Qt::Key_Tab);
    EXPECT_TRUE(find("iconMenuButton")->hasActiveFocus());
    harness.key(Qt::Key_Space);
    EXPECT_TRUE(menu->property("visible").toBool());
    harness.key(Qt::Key_Escape);
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_TRUE(find("iconMenuButton")->hasActiveFocus());
    EXPECT_TRUE(find("iconMenuButton")->property("visualFocus").toBool());
    harness.key(Qt::Key_Space);
    harness.key(Qt::Key_Down);
    EXPECT_EQ(menu->property("currentIndex").toInt(), 0);
    harness.key(Qt::Key_Return);
    EXPECT_FALSE(menu->property("visible").toBool());
    EXPECT_TRUE(find("iconMenuButton")->hasActiveFocus());
    EXPECT_TRUE(find("iconMenuButton")->property("visualFocus").toBool());
    const std::string chosen = draft.icon().toStdString();
    EXPECT_NE(chosen, "hammer");
    harness.key(Qt::Key_Tab);
    EXPECT_TRUE(find("swatch_coral")->hasActiveFocus());
    harness.key(Qt::Key_Return);
    EXPECT_EQ(model->draft(), nullptr);
    EXPECT_EQ(stored("Mornings").icon, chosen);
}

// The detail sheet's name is reached by Tab and shows it can be edited, on hover and with the
// focus; a name typed after Tab is stored with Return, and Tab goes on to the clean-slate choice.
TEST_F(SheetsTest, DetailNameIsReachedByTabAndShowsItIsEditable)
{
    saveWorkspace("Work");
    startModel();
    detail(listed("Work"));
    auto* name = find("detailName");
    auto* cue = find("detailNameCue");
    ASSERT_NE(cue, nullptr);
    EXPECT_FALSE(name->hasActiveFocus());
    EXPECT_FALSE(cue->isVisible());
    harness.moveMouse(name->mapToScene(QPointF(name->width() / 2, name->height() / 2)));
    EXPECT_TRUE(cue->isVisible());
    harness.moveMouse(QPointF(5, harness.window()->height() - 5));
    EXPECT_FALSE(cue->isVisible());

    harness.key(Qt::Key_Tab);
    EXPECT_TRUE(name->hasActiveFocus());
    EXPECT_TRUE(cue->isVisible());
    const QImage picture = harness.grab();
    if (const auto folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !folder.isEmpty())
        picture.save(folder + "/detail-name-focus.png");
    QTest::keyClick(harness.window(), Qt::Key_End);
    type(" 2");
    harness.key(Qt::Key_Return);
    finishWrites();
    EXPECT_TRUE(listed("Work 2").valid());
    EXPECT_TRUE(hooks.restorePanels.empty());
    // The next stop is the clean-slate choice, which scrolls with the contents.
    harness.key(Qt::Key_Tab);
    EXPECT_FALSE(name->hasActiveFocus());
    EXPECT_FALSE(cue->isVisible());
    EXPECT_TRUE(find("cleanSlate_keep")->hasActiveFocus());
}

// The sheet's time is the one the library's card shows: when the workspace was saved. A copy
// made now was saved now, though its snapshot is older.
TEST_F(SheetsTest, DetailSaysWhenTheWorkspaceWasSavedAsItsCardDoes)
{
    startModel();
    model->commit(&capture());
    ASSERT_EQ(model->workspaces()->count(), 1);
    runFor(4min);
    // Relative times measured from the simulated clock.
    auto* texts = textHelpers();
    ASSERT_NE(texts, nullptr);
    texts->setNow(QDateTime::fromMSecsSinceEpoch(clock.wallNow().unixMicroseconds() / 1000));
    detail(listed("Untitled"));
    EXPECT_EQ(text("detailSaved"), "Saved 4 min. ago");
    EXPECT_FALSE(find("detailLastRestored")->isVisible()); // never restored
    harness.click(find("workspaceMenuButton"));
    harness.click(find("menuDuplicate"));
    finishWrites();
    ASSERT_TRUE(listed("Untitled copy").valid());
    EXPECT_EQ(listed("Untitled copy").get().updatedAt, clock.wallNow());
    detail(listed("Untitled copy"));
    EXPECT_EQ(text("detailSaved"), "Saved just now");

    // Restored, a minute later: the sheet says when, beside when it was saved.
    runFor(1min);
    texts->setNow(QDateTime::fromMSecsSinceEpoch(clock.wallNow().unixMicroseconds() / 1000));
    model->restore(listed("Untitled"), "keep");
    auto* run = model->restoreRun();
    ASSERT_NE(run, nullptr);
    runUntilReported(*run);
    finishWrites();
    runFor(2min);
    texts->setNow(QDateTime::fromMSecsSinceEpoch(clock.wallNow().unixMicroseconds() / 1000));
    detail(listed("Untitled"));
    EXPECT_TRUE(find("detailLastRestored")->isVisible());
    EXPECT_EQ(text("detailLastRestored"), "Last restored 2 min. ago");
    EXPECT_EQ(text("detailSaved"), "Saved 7 min. ago");

    // The sheet left open (or kept and shown again) follows the clock, as the card does.
    texts->setNow(QDateTime::fromMSecsSinceEpoch(clock.wallNow().unixMicroseconds() / 1000 + 10 * 60 * 1000));
    EXPECT_EQ(text("detailLastRestored"), "Last restored 12 min. ago");
    EXPECT_EQ(text("detailSaved"), "Saved 17 min. ago");
    texts->setNow({});
}

// "Export Workspace…" closes the menu before the save dialog opens.
TEST_F(SheetsTest, DetailExportClosesTheMenuBeforeTheDialog)
{
    saveWorkspace("Work");
    startModel();
    detail(listed("Work"));
    auto* menu = harness.root()->findChild<QObject*>("workspaceMenu");
    ASSERT_NE(menu, nullptr);
    std::optional<bool> menuOpenDuringDialog;
    hooks.whenAskedWhereToSave = [&] { menuOpenDuringDialog = menu->property("visible").toBool(); };
    harness.click(find("workspaceMenuButton"));
    harness.click(find("menuExport"));
    ASSERT_TRUE(menuOpenDuringDialog.has_value());
    EXPECT_FALSE(*menuOpenDuringDialog);
    EXPECT_EQ(hooks.proposedNames, (std::vector<std::string> { "Work.kavelo.json" }));
}

// A name submitted with Return is stored once: closing the sheet renames nothing again (also when
// the name was taken and the store made it unique), and Return never restores from the field.
TEST_F(SheetsTest, DetailRenameWithReturnThenDoneRenamesOnce)
{
    saveWorkspace("Work");
    saveWorkspace("Play");
    startModel();
    auto* view = detail(listed("Work"));
    QSignalSpy closed(view, SIGNAL(closed()));
    EXPECT_FALSE(find("detailName")->hasActiveFocus());

    typeInto("detailName", "Play");
    harness.key(Qt::Key_Return);
    EXPECT_EQ(text("detailName"), "Play 2"); // the name being written
    finishWrites();
    EXPECT_TRUE(listed("Play 2").valid());
    EXPECT_EQ(text("detailName"), "Play 2");
    EXPECT_EQ(closed.count(), 0);
    EXPECT_TRUE(hooks.restorePanels.empty());
    const auto renamedAt = stored("Play 2").updatedAt;

    runFor(1min);
    harness.key(Qt::Key_Escape); // Done
    finishWrites();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(names().size(), 2u);
    EXPECT_EQ(stored("Play 2").updatedAt, renamedAt);
    EXPECT_TRUE(hooks.restorePanels.empty());
}

// A rename that fails is said in the sheet, and the name field shows the name that holds: the one
// kept when the write failed or the file had gone, the unique one a taken name was given.
TEST_F(SheetsTest, DetailRenameFailureIsSaidInTheSheetWhichShowsTheNameKept)
{
    saveWorkspace("Work");
    saveWorkspace("Play");
    startModel();
    auto* view = detail(listed("Work"));
    const auto id = listed("Work").get().id();

    typeInto("detailName", "Play");
    harness.key(Qt::Key_Return);
    finishWrites();
    EXPECT_EQ(text("detailName"), "Play 2");
    EXPECT_EQ(view->property("storedName").toString(), "Play 2");

    // Something that is not a file under the workspace's name: the write fails.
    std::filesystem::remove(store().url(id));
    std::filesystem::create_directory(store().url(id));
    typeInto("detailName", "Elsewhere");
    harness.key(Qt::Key_Return);
    finishWrites();
    EXPECT_TRUE(model->toast().startsWith("Couldn't rename Play 2: ")) << model->toast().toStdString();
    EXPECT_EQ(text("detailName"), "Play 2");
    EXPECT_EQ(view->property("storedName").toString(), "Play 2");
    expectToastInSheet("detailToast", "detailRestore", model->toast());
    sheetPicture("detail-rename-failed.png");

    // The file removed behind the program's back.
    std::filesystem::remove(store().url(id));
    runFor(10s); // the toast goes
    typeInto("detailName", "Later");
    harness.key(Qt::Key_Return);
    finishWrites();
    EXPECT_EQ(model->toast(), "Couldn't rename Play 2: it was removed from the workspaces folder");
    EXPECT_EQ(text("detailName"), "Play 2");
    expectToastInSheet("detailToast", "detailRestore", model->toast());
}

// The list holds a lighter form of each workspace; the sheet reads the whole record, so its
// window titles and addresses are there. It opens at its top.
TEST_F(SheetsTest, DetailShowsTheWholeRecordOfAListRow)
{
    store().save(Workspace(Uuid::random(), "Work", "star", "coral", kavelo::testing::richSnapshot()));
    startModel();
    ASSERT_TRUE(listed("Work").isListForm());
    detail(listed("Work"));
    // It opens at its top, though the texts above the contents settle their height after the
    // list placed them.
    auto* scroller = find("detailScroller");
    harness.window()->grabWindow();
    EXPECT_EQ(scroller->property("contentY").toReal(), scroller->property("originY").toReal());
    // The contents' rows are made as they scroll into sight: scrolled to the end, as a person reads.
    ASSERT_TRUE(QMetaObject::invokeMethod(scroller, "scrollToEnd"));
    harness.window()->grabWindow();
    QStringList texts;
    app::SnapshotRef shown;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (QByteArray(item->metaObject()->className()).startsWith("QQuickText") && item->isVisible())
            texts.push_back(item->property("text").toString());
        if (QByteArray(item->metaObject()->className()).startsWith("SnapshotTreeList_QMLTYPE"))
            shown = item->property("snapshot").value<app::SnapshotRef>();
        for (auto* child : item->childItems())
            walk(child);
    };
    walk(harness.window()->contentItem());
    EXPECT_TRUE(texts.contains("Notes · 2 tabs")) << texts.join(" | ").toStdString();
    ASSERT_TRUE(shown.valid());
    EXPECT_EQ(shown.get().tabCount(), 5u);
    EXPECT_EQ(shown.get().applications[1].context->windows[0].urls.size(), 3u);
    EXPECT_TRUE(harness.messages().isEmpty());
}

// The sheet started again on the same workspace (as it is at each closing) keeps the record it
// read while the list's entry is the same, so opening it again reads no file and draws nothing
// anew; once the entry changed it reads the record again, and keeps what it shows when the record
// holds the same snapshot (a rename written here: the picture and the rows are not made again),
// not when the file holds another (a version with another window title, saved behind the
// program's back).
TEST_F(SheetsTest, DetailReadsTheRecordAgainOnlyWhenItsEntryChanged)
{
    store().save(Workspace(Uuid::random(), "Work", "star", "coral", kavelo::testing::richSnapshot()));
    startModel();
    auto* view = detail(listed("Work"));
    const auto shown = [&] {
        const void* snapshot = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (QByteArray(item->metaObject()->className()).startsWith("SnapshotTreeList_QMLTYPE"))
                snapshot = item->property("snapshot").value<app::SnapshotRef>().shared().get();
            for (auto* child : item->childItems())
                walk(child);
        };
        walk(harness.window()->contentItem());
        return snapshot;
    };
    const void* first = shown();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "reset"));
    EXPECT_EQ(shown(), first);

    model->rename(listed("Work"), "Job");
    finishWrites();
    ASSERT_TRUE(listed("Job").valid());
    EXPECT_EQ(view->property("storedName").toString(), "Job");
    EXPECT_EQ(shown(), first);
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "reset"));
    EXPECT_EQ(shown(), first);

    Workspace changed = store().load(listed("Job").get().id());
    ASSERT_FALSE(changed.snapshot.applications.empty());
    ASSERT_FALSE(changed.snapshot.applications[0].windows.empty());
    changed.snapshot.applications[0].windows[0].title = "Another title";
    changed.updatedAt = changed.updatedAt + std::chrono::seconds(5);
    store().save(changed);
    model->reload();
    finishWrites();
    EXPECT_NE(shown(), first);
    EXPECT_NE(shown(), nullptr);
    auto* state = view->findChild<ui::WorkspaceDetail*>();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->record().get().snapshot.applications[0].windows[0].title, "Another title");
}

// The sheet tells of each thing it shows of the list (the workspace as listed, its name, when it
// was saved, when it was last restored) on its own, and only when it changed: a rename asked for
// changes the name alone, its write the entry and the saved time; a change of another workspace
// nothing. The sheet lays out only the texts that change. A table of steps, each with what is told.
TEST_F(SheetsTest, DetailTellsOnlyWhatChangedOfTheWorkspace)
{
    Workspace work(Uuid::random(), "Work", "star", "coral", kavelo::testing::richSnapshot());
    work.updatedAt = Timestamp::fromUnixSeconds(1'600'000'000);
    work.lastRestoredAt = Timestamp::fromUnixSeconds(1'600'000'100);
    store().save(work);
    store().save(Workspace(Uuid::random(), "Other", "star", "teal", kavelo::testing::richSnapshot()));
    startModel();
    auto* view = detail(listed("Work"));
    auto* state = view->findChild<ui::WorkspaceDetail*>();
    ASSERT_NE(state, nullptr);
    // The notify signal of each property, as QML binds to it.
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
    for (const char* name : { "current", "storedName", "savedAt", "lastRestoredAt" }) {
        const QMetaProperty property = state->metaObject()->property(state->metaObject()->indexOfProperty(name));
        spies[name] = std::make_unique<QSignalSpy>(state, property.notifySignal());
    }
    const double restored = state->property("lastRestoredAt").toDouble();
    const QString savedText = find("detailSaved")->property("text").toString();
    struct Step {
        const char* what;
        std::function<void()> change;
        std::set<std::string> told;
        QString name;
    };
    const std::vector<Step> steps = {
        { "a rename asked for", [&] { model->rename(listed("Work"), "Job"); }, { "storedName" }, "Job" },
        { "its write ended", [&] { finishWrites(); }, { "current", "savedAt" }, "Job" },
        { "another workspace renamed",
            [&] {
                model->rename(listed("Other"), "Else");
                finishWrites();
            },
            {}, "Job" },
    };
    for (const auto& step : steps) {
        for (auto& [name, spy] : spies)
            spy->clear();
        const double saved = state->property("savedAt").toDouble();
        step.change();
        for (auto& [name, spy] : spies)
            EXPECT_EQ(spy->count(), step.told.count(name) ? 1 : 0) << step.what << ": " << name;
        EXPECT_EQ(state->property("storedName").toString(), step.name) << step.what;
        EXPECT_EQ(state->property("savedAt").toDouble() != saved, step.told.count("savedAt") == 1) << step.what;
        EXPECT_EQ(state->property("lastRestoredAt").toDouble(), restored) << step.what;
    }
    EXPECT_EQ(state->current().get().name, "Job");
    // The saved time shown follows the write.
    EXPECT_NE(find("detailSaved")->property("text").toString(), savedText);
}

// The workspace's file changes behind the program's back while its sheet is open (edited by hand,
// or written by another program): once the library has read it, the sheet shows what the file
// holds now, its counts and its rows as well as its name, its icon, its colour and its clean-slate
// choice (which a restore from the sheet uses), not the record read when it opened.
TEST_F(SheetsTest, DetailShowsWhatTheFileHoldsNowWhenItChangesWhileOpen)
{
    Workspace work(Uuid::random(), "Work", "star", "coral", kavelo::testing::richSnapshot());
    store().save(work);
    startModel();
    auto* view = detail(listed("Work"));
    auto* state = view->findChild<ui::WorkspaceDetail*>();
    ASSERT_NE(state, nullptr);
    const auto shownApplications = [&] {
        std::size_t count = 0;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (QByteArray(item->metaObject()->className()).startsWith("SnapshotTreeList_QMLTYPE"))
                count = item->property("snapshot").value<app::SnapshotRef>().get().applications.size();
            for (auto* child : item->childItems())
                walk(child);
        };
        walk(harness.window()->contentItem());
        return count;
    };
    const std::size_t applications = work.snapshot.applications.size();
    ASSERT_GE(applications, 2u);
    EXPECT_EQ(shownApplications(), applications);

    const ui::Theme* theme = ui::Theme::of(harness.engine());
    auto* icon = find("detailIcon");
    auto* picture = find("detailPicture");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(icon->property("tileColor").value<QColor>(), theme->color("coral"));
    EXPECT_EQ(picture->property("tint").value<QColor>(), theme->color("coral"));

    work.name = "Changed";
    work.icon = "hammer";
    work.color = "teal";
    work.cleanSlate = CleanSlateMode::quit;
    work.snapshot.applications.pop_back();
    store().save(work);
    model->reload();
    finishWrites();
    EXPECT_EQ(view->property("storedName").toString(), "Changed");
    EXPECT_EQ(state->property("applicationsText").toString().toStdString(), std::to_string(applications - 1) + " apps");
    EXPECT_EQ(shownApplications(), applications - 1);
    EXPECT_EQ(icon->property("icon").toString(), "hammer");
    EXPECT_EQ(icon->property("tileColor").value<QColor>(), theme->color("teal"));
    EXPECT_EQ(picture->property("tint").value<QColor>(), theme->color("teal"));
    EXPECT_EQ(state->cleanSlate(), "quit");
}

// Another program edits only what the card does not show (a window's title) while the sheet is
// open: once the library has read the file, the sheet's rows show the new title, on the workspace
// as listed from the folder and again after a rename of the program's own.
TEST_F(SheetsTest, DetailShowsATitleEditedBehindTheProgramsBack)
{
    const Workspace work(Uuid::random(), "Work", "star", "coral", kavelo::testing::richSnapshot());
    store().save(work);
    startModel();
    detail(listed("Work"));
    const auto texts = [&] {
        harness.window()->grabWindow();
        QMetaObject::invokeMethod(find("detailScroller"), "scrollToEnd");
        harness.window()->grabWindow();
        QStringList found;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (QByteArray(item->metaObject()->className()).startsWith("QQuickText") && item->isVisible())
                found.push_back(item->property("text").toString());
            for (auto* child : item->childItems())
                walk(child);
        };
        walk(harness.window()->contentItem());
        return found;
    };
    const auto editTitle = [&](const std::string& title) {
        Workspace edited = store().load(work.id());
        edited.snapshot.applications[0].windows[0].title = title;
        std::ofstream(store().url(work.id()), std::ios::binary | std::ios::trunc) << Store::encode(edited);
        model->reload();
        finishWrites();
    };
    ASSERT_TRUE(texts().contains("Notes \u00B7 2 tabs"));

    editTitle("Drafts");
    auto shown = texts();
    EXPECT_TRUE(shown.contains("Drafts \u00B7 2 tabs")) << shown.join(" | ").toStdString();

    model->rename(listed("Work"), "Job");
    finishWrites();
    ASSERT_TRUE(listed("Job").valid());
    editTitle("Plans");
    shown = texts();
    EXPECT_TRUE(shown.contains("Plans \u00B7 2 tabs")) << shown.join(" | ").toStdString();
}

// The sheet opened while another program is writing the workspace's file (half of it there): the
// whole record cannot be read, and the sheet says so; once the file is whole and the library has
// read it, the sheet's rows show what it holds.
TEST_F(SheetsTest, DetailOpenedWhileItsFileIsBeingWrittenShowsItOnceWritten)
{
    const Workspace work(Uuid::random(), "Work", "star", "coral", kavelo::testing::richSnapshot());
    store().save(work);
    startModel();
    Workspace edited = work;
    edited.snapshot.applications[0].windows[0].title = "Drafts";
    const std::string bytes = Store::encode(edited);
    std::ofstream(store().url(work.id()), std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
    detail(listed("Work"));
    EXPECT_EQ(model->toast().toStdString().rfind("Couldn't open Work: ", 0), 0u) << model->toast().toStdString();

    std::ofstream(store().url(work.id()), std::ios::binary | std::ios::trunc) << bytes;
    model->reload();
    finishWrites();
    harness.window()->grabWindow();
    QMetaObject::invokeMethod(find("detailScroller"), "scrollToEnd");
    harness.window()->grabWindow();
    QStringList shown;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (QByteArray(item->metaObject()->className()).startsWith("QQuickText") && item->isVisible())
            shown.push_back(item->property("text").toString());
        for (auto* child : item->childItems())
            walk(child);
    };
    walk(harness.window()->contentItem());
    EXPECT_TRUE(shown.contains("Drafts \u00B7 2 tabs")) << shown.join(" | ").toStdString();
}

// Another program renames the workspace while the person is in the name field: leaving the field
// with the name it showed (an edit undone, the same name typed again) keeps the other program's
// name; only a name of the person's own is stored.
TEST_F(SheetsTest, DetailAnEditBackToTheShownNameKeepsANameChangedOutside)
{
    struct Case {
        const char* edit; // also the workspace's name when the sheet opens
        std::function<void(const QString& shown)> keys;
        const char* stored;
    };
    const std::vector<Case> cases {
        { "Undone",
            [this](const QString&) {
                harness.key(Qt::Key_End);
                type("x");
                harness.key(Qt::Key_Backspace);
            },
            "Renamed elsewhere 1" },
        { "Typed again",
            [this](const QString& shown) {
                harness.key(Qt::Key_A, Qt::ControlModifier);
                type(shown);
            },
            "Renamed elsewhere 2" },
        { "Own",
            [this](const QString&) {
                harness.key(Qt::Key_A, Qt::ControlModifier);
                type("Focus");
            },
            "Focus" },
    };
    startModel();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        const auto work = saveWorkspace(c.edit);
        model->reload();
        detail(listed(c.edit));
        find("detailName")->forceActiveFocus();
        c.keys(QString::fromUtf8(c.edit));

        Workspace renamed = store().load(work.id());
        renamed.name = "Renamed elsewhere " + std::to_string(++n);
        store().save(renamed);
        model->reload();
        finishWrites();
        harness.click(find("detailDone"));
        finishWrites();
        EXPECT_EQ(store().load(work.id()).name, c.stored);
        EXPECT_TRUE(listed(c.stored).valid());
    }
}

// A damaged or hostile file gives its workspace an endless name: the sheet shows it cut, as the
// card does, and closing the sheet stores nothing, so the file keeps it whole.
TEST_F(SheetsTest, DetailOfAnEndlessNameShowsItCutAndStoresNothing)
{
    std::string endless;
    while (endless.size() < 2'000'000)
        endless += "Endless ";
    Workspace written(Uuid::random(), endless, "star", "teal", {});
    store().save(written);
    startModel();
    detail(model->workspaces()->at(0));
    const QString shown = find("detailName")->property("text").toString();
    EXPECT_EQ(shown.size(), app::WorkspaceRef::longestShownName + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    find("detailName")->forceActiveFocus();
    harness.key(Qt::Key_Return);
    harness.click(find("detailDone"));
    finishWrites();
    EXPECT_EQ(store().load(written.id()).name, endless);
}

TEST_F(SheetsTest, DetailClosingWithAnEditedNameRenamesIt)
{
    saveWorkspace("Work");
    startModel();
    auto* view = detail(listed("Work"));
    typeInto("detailName", "  Deep work ");
    harness.click(find("detailDone"));
    finishWrites();
    EXPECT_TRUE(listed("Deep work").valid());
    Q_UNUSED(view);

    // Unchanged or blank: nothing.
    detail(listed("Deep work"));
    typeInto("detailName", "   ");
    const auto before = stored("Deep work").updatedAt;
    runFor(1min);
    harness.click(find("detailDone"));
    finishWrites();
    EXPECT_EQ(stored("Deep work").updatedAt, before);
}

TEST_F(SheetsTest, DetailCleanSlateIsStoredAtOnceAndShownOnReopening)
{
    saveWorkspace("Work");
    startModel();
    detail(listed("Work"));
    EXPECT_EQ(find("cleanSlate_keep")->property("chosen").toBool(), true);
    harness.click(find("cleanSlate_keep")); // already chosen: nothing written
    finishWrites();
    EXPECT_FALSE(stored("Work").cleanSlate.has_value());

    harness.click(find("cleanSlate_hide"));
    finishWrites();
    EXPECT_EQ(stored("Work").cleanSlate, CleanSlateMode::hide);
    const auto updated = stored("Work").updatedAt;

    detail(listed("Work"));
    EXPECT_TRUE(find("cleanSlate_hide")->property("chosen").toBool());
    EXPECT_FALSE(find("cleanSlate_keep")->property("chosen").toBool());
    EXPECT_EQ(stored("Work").updatedAt, updated);

    // A failing write-back.
    std::filesystem::remove_all(data.path() / "workspaces");
    harness.click(find("cleanSlate_quit"));
    finishWrites();
    EXPECT_EQ(model->toast().toStdString(), "Couldn't save restore preference");
    EXPECT_TRUE(find("cleanSlate_quit")->property("chosen").toBool());
}

// "Update from Current Desktop" keeps the name and the clean-slate choice made in the same sheet.
TEST_F(SheetsTest, DetailUpdateKeepsTheNameAndCleanSlateMadeInTheSheet)
{
    saveWorkspace("Work");
    startModel();
    auto* view = detail(listed("Work"));
    QSignalSpy closed(view, SIGNAL(closed()));
    typeInto("detailName", "Focus");
    harness.key(Qt::Key_Return);
    harness.click(find("cleanSlate_quit"));
    harness.click(find("workspaceMenuButton"));
    harness.click(find("menuUpdate"));
    EXPECT_EQ(closed.count(), 1);

    for (int i = 0; i < 600 && !model->draft(); ++i)
        runFor(100ms);
    ASSERT_NE(model->draft(), nullptr);
    EXPECT_EQ(model->draft()->name(), "Focus");
    model->commit(model->draft());
    EXPECT_EQ(names(), (std::vector<std::string> { "Focus" }));
    EXPECT_EQ(stored("Focus").cleanSlate, CleanSlateMode::quit);
    EXPECT_EQ(applications(stored("Focus")).size(), 3u);
}

// "Restore workspace" closes the sheet and restores with the chosen mode; the panel streams the
// run's items, and Cancel ends it as "Stopped".
TEST_F(SheetsTest, RestoreFromTheDetailSheetStreamsIntoThePanelAndCancelStops)
{
    startModel();
    model->commit(&capture());
    ASSERT_EQ(model->workspaces()->count(), 1);
    const auto workspace = model->workspaces()->at(0);
    // Notes has quit: the restore launches it (it opens no window of its own).
    desk.markTerminated(desk.applicationWithBundleIdentifier("com.example.Notes")->pid);

    auto* view = detail(workspace);
    QSignalSpy closed(view, SIGNAL(closed()));
    harness.click(find("cleanSlate_keep"));
    harness.key(Qt::Key_Return);
    EXPECT_EQ(closed.count(), 1);
    ASSERT_EQ(hooks.restorePanels.size(), 1u);
    auto* run = model->restoreRun();
    ASSERT_NE(run, nullptr);

    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(run) } }, QSize(380, 300));
    EXPECT_EQ(text("restoreTitle"), "Restoring Untitled…");
    EXPECT_EQ(text("restoreSubtitle"), "Looking at what's open…");
    EXPECT_FALSE(find("restoreItems")->isVisible());
    EXPECT_FALSE(find("stripIcon_com.example.Notes")->property("reached").toBool());

    // The simulated run streams its items into the panel.
    runUntilReported(*run);
    harness.wait(20);
    EXPECT_EQ(run->items()->count(), 4);
    EXPECT_TRUE(find("restoreItems")->isVisible());
    EXPECT_NE(find("restoreItem_3"), nullptr);
    EXPECT_TRUE(find("stripIcon_com.example.Notes")->property("reached").toBool());
    EXPECT_EQ(text("restoreTitle"), "Untitled is mostly back");
    EXPECT_TRUE(find("restoreDone")->isVisible());

    // A second restore, cancelled while it runs.
    runFor(10s);
    model->restore(workspace, "keep");
    auto* second = model->restoreRun();
    ASSERT_NE(second, run);
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(second) } }, QSize(380, 300));
    EXPECT_TRUE(find("restoreCancel")->isVisible());
    EXPECT_FALSE(find("restoreDone")->isVisible());
    harness.click(find("restoreCancel"));
    runUntilReported(*second);
    EXPECT_TRUE(second->cancelled());
    EXPECT_EQ(text("restoreTitle"), "Stopped");
    EXPECT_TRUE(find("restoreDone")->isVisible());
    EXPECT_FALSE(find("restoreCancel")->isVisible());
    QSignalSpy closeRequested(harness.root(), SIGNAL(closeRequested()));
    harness.click(find("restoreDone"));
    EXPECT_EQ(closeRequested.count(), 1);
}

// "Cancel" in the middle of a run, once some items have streamed in: the panel's title becomes
// "Stopped" and what was not yet done is never done on the desktop.
TEST_F(SheetsTest, CancellingARunningRestoreStopsWhatRemains)
{
    startModel();
    model->commit(&capture());
    ASSERT_EQ(model->workspaces()->count(), 1);
    const auto workspace = model->workspaces()->at(0);
    // Every window moved since the save, and Notes has quit.
    std::map<std::string, Rect> moved;
    for (auto* window : desk.windowsInOrder()) {
        desk.dragWindow(window->number, Point { window->frame.origin.x + 37, window->frame.origin.y + 23 });
        moved[*desk.application(window->pid)->bundleIdentifier] = desk.window(window->number)->frame;
    }
    desk.markTerminated(desk.applicationWithBundleIdentifier("com.example.Notes")->pid);

    model->restore(workspace, "keep");
    auto* run = model->restoreRun();
    ASSERT_NE(run, nullptr);
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(run) } }, QSize(380, 300));
    for (int i = 0; i < 60000 && run->running() && run->items()->count() == 0; ++i)
        runFor(1ms);
    ASSERT_TRUE(run->running());
    ASSERT_GE(run->items()->count(), 1);
    harness.wait(20);
    EXPECT_TRUE(find("restoreItems")->isVisible());
    EXPECT_TRUE(text("restoreTitle").starts_with("Restoring ")) << text("restoreTitle");

    harness.click(find("restoreCancel"));
    EXPECT_EQ(text("restoreTitle").substr(0, 10), "Restoring "); // until the report arrives
    runUntilReported(*run);
    const auto reported = run->items()->count();
    runFor(1min);
    harness.wait(20);
    EXPECT_TRUE(run->cancelled());
    EXPECT_EQ(text("restoreTitle"), "Stopped");
    EXPECT_TRUE(find("restoreDone")->isVisible());
    EXPECT_FALSE(find("restoreCancel")->isVisible());
    EXPECT_EQ(run->items()->count(), reported);

    // What no item speaks of stayed as it was: the windows where the person left them, Notes
    // not started.
    std::set<std::string> reached;
    for (const auto& item : run->items()->items())
        reached.insert(item.bundleIdentifier);
    EXPECT_LT(reached.size(), moved.size()) << "the run ended before it was cancelled";
    for (const auto& [bundle, frame] : moved) {
        if (reached.contains(bundle))
            continue;
        SCOPED_TRACE(bundle);
        auto* application = desk.applicationWithBundleIdentifier(bundle);
        if (bundle == "com.example.Notes") {
            EXPECT_TRUE(application == nullptr || application->isTerminated);
            continue;
        }
        ASSERT_NE(application, nullptr);
        for (auto* window : desk.windowsInOrder()) {
            if (window->pid == application->pid) {
                EXPECT_EQ(window->frame, frame);
            }
        }
    }
}

// A long run in the panel, fed item by item: the list follows the newest row until the person
// scrolls up (and again once they scroll back down), shows a scroll bar once it overflows, never
// lays an arriving row over the one before it, gives each row its whole reason as a tooltip, and
// draws the applications not reached yet in greys.
TEST_F(SheetsTest, TheRestoreListFollowsTheNewestRowUnlessThePersonScrolledAway)
{
    using Item = RestoreReport::Item;
    using Status = RestoreReport::Status;
    startModel();
    model->commit(&capture());
    ASSERT_EQ(model->workspaces()->count(), 1);
    app::RestoreRun run(model->workspaces()->at(0));
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(&run) } }, QSize(380, 400));
    QQuickItem* list = find("restoreItems");
    ASSERT_NE(list, nullptr);
    const auto atEnd = [&] {
        const auto at = [&](const char* name) { return list->property(name).toDouble(); };
        return at("contentY") + list->height() >= at("originY") + at("contentHeight") - 1;
    };
    const auto rowY = [&](int row) {
        auto* item = find(QStringLiteral("restoreItem_%1").arg(row));
        return item ? item->y() : -1000.0;
    };
    const auto add = [&](const Status& status) {
        run.addItem(Item("Terminal", "com.example.Terminal", "shell", status));
        const int row = run.items()->count() - 1;
        // Halfway through its arrival the new row is already below the one before it: checked as
        // soon as the row is made, however late a busy machine makes it.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return test::QmlHarness::findIn(harness.window(), QStringLiteral("restoreItem_%1").arg(row)) != nullptr;
            },
            5000))
            << "row " << row;
        if (row > 0) {
            EXPECT_GE(rowY(row), rowY(row - 1) + 18) << "row " << row;
        }
        QmlHarness::wait(200);
    };

    EXPECT_TRUE(find("stripIcon_com.example.Notes")->property("desaturated").toBool());
    EXPECT_TRUE(find("stripIcon_com.example.Terminal")->property("desaturated").toBool());
    for (int i = 0; i < 6; ++i)
        add(Status::restored());
    EXPECT_FALSE(find("restoreItemsScrollBar")->isVisible());
    EXPECT_FALSE(find("stripIcon_com.example.Terminal")->property("desaturated").toBool());
    EXPECT_TRUE(find("stripIcon_com.example.Notes")->property("desaturated").toBool());
    EXPECT_DOUBLE_EQ(find("stripIcon_com.example.Notes")->opacity(), 0.3);
    EXPECT_DOUBLE_EQ(find("stripIcon_com.example.Terminal")->opacity(), 1.0);
    const std::string reason = "no accessible windows appeared; window matching gave up after 15 s";
    for (int i = 0; i < 6; ++i)
        add(Status::skipped(reason));
    EXPECT_TRUE(find("restoreItemsScrollBar")->isVisible());
    // Following the newest row moves the list smoothly: it is at its end once that motion is
    // over, later on a busy machine or under the threaded render loop.
    EXPECT_TRUE(QTest::qWaitFor(atEnd, 2000));

    // The person scrolls up with the wheel: new rows no longer move the list.
    const QPointF centre = list->mapToScene(QPointF(list->width() / 2, list->height() / 2));
    for (int i = 0; i < 4; ++i) {
        QWheelEvent wheel(
            centre, centre, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(harness.window(), &wheel);
        QmlHarness::wait(50);
    }
    QmlHarness::wait(400);
    ASSERT_FALSE(atEnd());
    const double scrolled = list->property("contentY").toDouble();
    add(Status::failed("timed out"));
    EXPECT_EQ(list->property("contentY").toDouble(), scrolled);
    // Back at the end, it follows again.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    add(Status::adjusted());
    EXPECT_TRUE(QTest::qWaitFor(atEnd, 2000));

    // The last skipped row's tooltip is its whole reason, shown while the pointer rests on it.
    auto* skippedRow = find("restoreItem_11");
    ASSERT_NE(skippedRow, nullptr);
    EXPECT_EQ(skippedRow->property("tooltip").toString().toStdString(), reason);
    EXPECT_EQ(find("restoreItem_12")->property("tooltip").toString(), "timed out");
    EXPECT_EQ(find("restoreItem_13")->property("tooltip").toString(), "moved to fit");
    EXPECT_EQ(find("restoreItem_0")->property("tooltip").toString(), "Terminal — shell");
}

// Rows that arrive together while the list is still shorter than its limit grow it to show them
// all, the first (here the skipped application) included; the list scrolled on by the rows'
// height before it grew, hiding the first rows above a blank band, with no scroll bar to say so.
TEST_F(SheetsTest, RowsArrivingTogetherAreAllInSightWhileTheyFit)
{
    using Item = RestoreReport::Item;
    using Status = RestoreReport::Status;
    startModel();
    model->commit(&capture());
    ASSERT_EQ(model->workspaces()->count(), 1);
    app::RestoreRun run(model->workspaces()->at(0));
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(&run) } }, QSize(380, 400));
    QQuickItem* list = find("restoreItems");
    ASSERT_NE(list, nullptr);
    const auto at = [&](const char* name) { return list->property(name).toDouble(); };
    for (const int together : { 2, 3, 4 }) {
        SCOPED_TRACE(together);
        for (int i = 0; i < together; ++i) {
            const bool first = run.items()->count() == 0;
            run.addItem(first ? Item("Gone App", "com.example.Gone", std::nullopt, Status::skipped("not installed"))
                              : Item("Terminal", "com.example.Terminal", "shell", Status::restored()));
        }
        QmlHarness::wait(600); // the arrival and the list's own motion
        ASSERT_LT(at("contentHeight"), 200) << "more rows than the list shows";
        EXPECT_DOUBLE_EQ(list->height(), at("contentHeight"));
        EXPECT_DOUBLE_EQ(at("contentY"), at("originY"));
        EXPECT_FALSE(find("restoreItemsScrollBar")->isVisible());
    }
    QQuickItem* skipped = find("restoreItem_0");
    ASSERT_NE(skipped, nullptr);
    const QRectF row = skipped->mapRectToItem(list, QRectF(0, 0, skipped->width(), skipped->height()));
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), list->height());
    EXPECT_TRUE(harness.messages().isEmpty()) << harness.messages().join("\n").toStdString();
}

// Rows arriving one by one during a run, the later ones with reasons read on lines of their own,
// the list passing its limit on the way (its scroll bar narrows every row): once they have
// arrived, each row lies below the one before it. A row still arriving when a row above it grew
// stayed where that row used to end, drawn over it.
TEST_F(SheetsTest, RowsArrivingOneByOneNeverLieOverEachOther)
{
    using Item = RestoreReport::Item;
    using Status = RestoreReport::Status;
    startModel();
    model->commit(&capture());
    ASSERT_EQ(model->workspaces()->count(), 1);
    app::RestoreRun run(model->workspaces()->at(0));
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(&run) } }, QSize(380, 400));
    QQuickItem* list = find("restoreItems");
    ASSERT_NE(list, nullptr);
    const std::string late = "document did not appear before timeout";
    const std::string none = "no accessible windows appeared; windows in other Spaces may be unavailable";
    const std::vector<Item> arriving {
        Item("Google Chrome", "com.google.Chrome", std::nullopt, Status::skipped("not installed")),
        Item("Notes", "com.example.Notes", std::nullopt, Status::launched()),
        Item("Terminal", "com.example.Terminal", "Pictures", Status::restored()),
        Item("Terminal", "com.example.Terminal", "Projects", Status::restored()),
        Item("Terminal", "com.example.Terminal", "Downloads", Status::restored()),
        Item("Notes", "com.example.Notes", "Plan.md", Status::failed(late)),
        Item("Notes", "com.example.Notes", "Notes.txt", Status::failed(late)),
        Item("Notes", "com.example.Notes", "Budget.csv", Status::failed(late)),
        Item("Google Chrome", "com.google.Chrome", "https://www.apple.com/", Status::skipped(none)),
        Item("Terminal", "com.example.Terminal", "htop", Status::failed(late)),
    };
    for (const auto& item : arriving) {
        run.addItem(item);
        QmlHarness::wait(60);
    }
    QmlHarness::wait(600); // the last arrival and the list's own motion
    const int rows = list->property("count").toInt();
    ASSERT_EQ(rows, int(arriving.size()));
    for (int i = 1; i < rows; ++i) {
        SCOPED_TRACE(i);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 0));
        QmlHarness::wait(20);
        QQuickItem* above = find(QStringLiteral("restoreItem_%1").arg(i - 1));
        QQuickItem* row = find(QStringLiteral("restoreItem_%1").arg(i));
        ASSERT_TRUE(above && row);
        EXPECT_GE(row->y(), above->y() + above->height() - 0.5)
            << row->property("text").toString().toStdString() << " over "
            << above->property("text").toString().toStdString();
    }
    EXPECT_TRUE(harness.messages().isEmpty()) << harness.messages().join("\n").toStdString();
}

// After "Cancel", what the engine still hands over is not shown: the rows, the lit applications
// and the summary stay as the report left them.
TEST_F(SheetsTest, AfterStoppedThePanelNoLongerChanges)
{
    using Item = RestoreReport::Item;
    using Status = RestoreReport::Status;
    startModel();
    model->commit(&capture());
    ASSERT_EQ(model->workspaces()->count(), 1);
    app::RestoreRun run(model->workspaces()->at(0));
    for (int i = 0; i < 4; ++i)
        run.addItem(Item("Terminal", "com.example.Terminal", "shell", Status::restored()));
    for (const auto* name : { "Notes", "Terminal" })
        run.addItem(Item(name, std::string("com.example.") + name, std::nullopt, Status::launched()));
    run.setCanceller([&] {
        RestoreReport report;
        report.items = run.items()->items();
        report.duration = 2s;
        report.cancelled = true;
        run.finish(std::move(report));
    });
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(&run) } }, QSize(380, 300));
    harness.click(find("restoreCancel"));
    EXPECT_EQ(text("restoreTitle"), "Stopped");
    EXPECT_EQ(text("restoreSubtitle"), "4 restored · 2 launched · 2.0s");

    // The browser's launch, under way when the run was cancelled, ends a moment later.
    run.addItem(Item("Google Chrome", "com.google.Chrome", std::nullopt, Status::launched()));
    QmlHarness::wait(50);
    EXPECT_EQ(run.items()->count(), 6);
    EXPECT_EQ(find("restoreItems")->property("count").toInt(), 6);
    EXPECT_EQ(QmlHarness::findIn(harness.window(), "restoreItem_6"), nullptr);
    EXPECT_FALSE(find("stripIcon_com.google.Chrome")->property("reached").toBool());
    EXPECT_EQ(text("restoreSubtitle"), "4 restored · 2 launched · 2.0s");
}

// The finished panel's summary wraps between its parts, never inside one ("2 launched").
TEST_F(SheetsTest, TheFinishedSummaryBreaksOnlyBetweenItsParts)
{
    using Status = RestoreReport::Status;
    startModel();
    model->commit(&capture());
    app::RestoreRun run(model->workspaces()->at(0));
    RestoreReport report;
    for (int i = 0; i < 11; ++i)
        report.items.emplace_back("Terminal", "com.example.Terminal", "shell", Status::restored());
    report.items.emplace_back("", "", std::nullopt, Status::createdDesktops(1));
    for (int i = 0; i < 2; ++i)
        report.items.emplace_back("Notes", "com.example.Notes", std::nullopt, Status::launched());
    report.duration = 5700ms;
    run.finish(std::move(report));
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(&run) } }, QSize(380, 300));
    QmlHarness::wait(50);
    const QString summary = "11 restored · 1 desktop created · 2 launched · 5.7s";
    EXPECT_EQ(QString::fromStdString(text("restoreSubtitle")), summary);
    auto* wrapped = find("rollingTextWrapped");
    ASSERT_NE(wrapped, nullptr);
    ASSERT_TRUE(wrapped->isVisible());
    // The lines the text is laid out in, as the item lays them out.
    const auto lineStarts = [&](const QString& text) {
        QTextLayout layout(text, wrapped->property("font").value<QFont>());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        std::vector<int> starts;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(wrapped->width());
            starts.push_back(line.textStart());
        }
        layout.endLayout();
        return starts;
    };
    const auto betweenParts = [&](const QString& text, int start) { return text.mid(start - 3, 3) == " · "; };
    // With plain blanks this width would break inside a part.
    const auto plain = lineStarts(summary);
    ASSERT_GE(plain.size(), 2u);
    EXPECT_FALSE(betweenParts(summary, plain[1]));
    const QString shown = wrapped->property("text").toString();
    const auto starts = lineStarts(shown);
    ASSERT_GE(starts.size(), 2u);
    EXPECT_EQ(int(starts.size()), wrapped->property("lineCount").toInt());
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_TRUE(betweenParts(shown, starts[i])) << shown.mid(starts[i]).toStdString();
    if (const auto folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !folder.isEmpty())
        harness.grab().save(folder + "/restore-finished.png");
}

// The panel's title says how the run went after the workspace's name: a name of some length
// wraps it onto a second line and more, and is never cut short before the outcome ("Quarterly
// planning review is mostly b…" hid that something was skipped); a name longer than any reading
// stops at three lines.
// Another program renames the workspace and gives it another colour while its restore runs: the
// panel names it and tints its picture as its card does, though it goes on restoring the record it
// read; once the file is gone, the panel keeps what it showed last.
TEST_F(SheetsTest, ThePanelShowsTheWorkspaceAsItsFileHoldsItNow)
{
    using Status = RestoreReport::Status;
    Workspace work(Uuid::random(), "Work", "star", "coral", kavelo::testing::richSnapshot());
    store().save(work);
    startModel();
    app::RestoreRun run(listed("Work")); // under way until it is finished below
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(&run) } }, QSize(380, 300));
    EXPECT_EQ(text("restoreTitle"), "Restoring Work…");
    const ui::Theme* theme = ui::Theme::of(harness.engine());
    auto* picture = find("restoreThumbnail");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->property("tint").value<QColor>(), theme->color("coral"));
    const std::size_t applications = work.snapshot.applications.size();

    work.name = "Renamed elsewhere";
    work.color = "teal";
    work.snapshot.applications.pop_back();
    store().save(work);
    ASSERT_TRUE(system.folders.change(model->workspaceFolder()));
    runFor(1s);
    EXPECT_EQ(text("restoreTitle"), "Restoring Renamed elsewhere…");
    EXPECT_EQ(picture->property("tint").value<QColor>(), theme->color("teal"));
    // The picture is of what the run restores.
    EXPECT_EQ(picture->property("snapshot").value<app::SnapshotRef>().get().applications.size(), applications);

    std::filesystem::remove(store().url(work.id()));
    std::filesystem::remove(store().backupURL(work.id()));
    ASSERT_TRUE(system.folders.change(model->workspaceFolder()));
    runFor(1s);
    EXPECT_EQ(model->workspaces()->count(), 0);
    RestoreReport report;
    report.items.emplace_back("Terminal", "com.example.Terminal", "shell", Status::restored());
    report.items.emplace_back("Notes", "com.example.Notes", std::nullopt, Status::skipped("not installed"));
    run.finish(std::move(report));
    harness.wait(20);
    EXPECT_EQ(text("restoreTitle"), "Renamed elsewhere is mostly back");
}

TEST_F(SheetsTest, ThePanelsTitleSaysTheOutcomeAfterALongName)
{
    using Status = RestoreReport::Status;
    const std::string longName = "Quarterly planning review";
    const std::string endless(300, 'w');
    saveWorkspace(longName);
    saveWorkspace(endless);
    startModel();
    for (const auto& [name, whole] : { std::pair { longName, true }, std::pair { endless, false } }) {
        SCOPED_TRACE(name.substr(0, 30));
        app::RestoreRun run(listed(name));
        RestoreReport report;
        report.items.emplace_back("Terminal", "com.example.Terminal", "shell", Status::restored());
        report.items.emplace_back("Notes", "com.example.Notes", std::nullopt, Status::skipped("not installed"));
        report.duration = 1200ms;
        run.finish(std::move(report));
        harness.load("Kavelo.Restore", "RestoreView",
            { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(&run) } }, QSize(380, 300));
        QmlHarness::wait(400); // the title's fade
        auto* title = find("restoreTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("text").toString().toStdString(), name + " is mostly back");
        EXPECT_EQ(title->property("truncated").toBool(), !whole);
        EXPECT_GE(title->property("lineCount").toInt(), 2);
        EXPECT_LE(title->property("lineCount").toInt(), 3);
        // The title lies inside the header, above the application strip.
        auto* header = find("restoreHeader");
        ASSERT_NE(header, nullptr);
        const QRectF shown = title->mapRectToItem(header, title->boundingRect());
        EXPECT_GE(shown.top(), -0.5);
        EXPECT_LE(shown.bottom(), header->height() + 0.5);
        if (const auto folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !folder.isEmpty() && whole)
            harness.grab().save(folder + "/restore-long-name.png");
    }
}

// Each row's reason is read whole in the panel: a short one beside the row's text, on its line;
// one too long for that on the lines under the text, which keeps its room. (A long reason was cut
// short on the right, "no accessible windows appeared; wi…", and the text beside it cut to the
// application's name, "Notes …": what went wrong was only in the tooltip.)
TEST_F(SheetsTest, EachRowsReasonIsReadWhole)
{
    using Status = RestoreReport::Status;
    startModel();
    model->commit(&capture());
    app::RestoreRun run(model->workspaces()->at(0));
    const struct {
        const char* title;
        Status status;
        bool below;
    } cases[] = {
        { "Shopping list",
            Status::skipped("no accessible windows appeared; windows in other Spaces may be unavailable"), true },
        { "Shopping list", Status::failed("timed out"), false },
        { "Shopping list", Status::skipped("not installed"), false },
        { "Shopping list", Status::adjusted(), false },
        { "Shopping list",
            Status::failed("the window could not be moved to its desktop: the desktop was gone and could not be made "
                           "again, so it stayed where it was"),
            true },
    };
    RestoreReport report;
    for (const auto& c : cases) {
        report.items.emplace_back("Notes", "com.example.Notes", c.title, c.status);
        run.addItem(report.items.back());
    }
    report.duration = 1200ms;
    run.finish(std::move(report));
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(&run) } }, QSize(380, 600));
    QmlHarness::wait(400);
    QQuickItem* list = find("restoreItems");
    ASSERT_NE(list, nullptr);
    double previousBottom = -1000;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        QQuickItem* row = find(QStringLiteral("restoreItem_%1").arg(i));
        ASSERT_NE(row, nullptr);
        // The list shows every row here; each lies below the one before it.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 0));
        QmlHarness::wait(20);
        const QRectF rowRect = row->mapRectToItem(list, row->boundingRect());
        EXPECT_GE(rowRect.top(), previousBottom - (i > 0 ? 0.5 : 1e9));
        QQuickItem* text = nullptr;
        QQuickItem* reason = nullptr;
        for (QQuickItem* child : row->childItems()) {
            if (child->objectName() == "itemText")
                text = child;
            if (child->objectName() == "itemReason")
                reason = child;
        }
        ASSERT_TRUE(text && reason);
        ASSERT_TRUE(reason->isVisible());
        const std::string said = cases[i].status.text().empty() ? "moved to fit" : cases[i].status.text();
        EXPECT_EQ(reason->property("text").toString().toStdString(), said);
        EXPECT_FALSE(reason->property("truncated").toBool()) << reason->property("text").toString().toStdString();
        EXPECT_FALSE(text->property("truncated").toBool()) << text->property("text").toString().toStdString();
        const QRectF textRect = text->mapRectToItem(row, text->boundingRect());
        const QRectF reasonRect = reason->mapRectToItem(row, reason->boundingRect());
        EXPECT_GE(reasonRect.left(), -0.5);
        EXPECT_LE(reasonRect.right(), row->width() + 0.5);
        EXPECT_LE(reasonRect.bottom(), row->height() + 0.5);
        if (cases[i].below) {
            EXPECT_GE(reasonRect.top(), textRect.bottom() - 0.5);
            EXPECT_GE(reason->property("lineCount").toInt(), 2);
        } else {
            EXPECT_NEAR(reasonRect.center().y(), textRect.center().y(), 1.5);
            EXPECT_LE(textRect.right(), reasonRect.left());
            EXPECT_EQ(row->height(), 18);
        }
        previousBottom = rowRect.top() + row->height();
    }
    if (const auto folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !folder.isEmpty())
        harness.grab().save(folder + "/restore-reasons.png");
}

// The three views drawn on the simulated desktop: the review sheet, the detail sheet and the
// restore panel while its run lasts. With KAVELO_SCREENSHOT_DIR set, the pictures are written
// there (review-sheet.png, detail-sheet.png, restore-panel.png).
TEST_F(SheetsTest, EachViewDraws)
{
    const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
    const auto keep = [&](const char* name) {
        harness.wait(600); // the counts' digits have rolled into place
        const QImage picture = harness.grab();
        EXPECT_FALSE(QmlHarness::isBlank(picture)) << name;
        if (!folder.isEmpty()) {
            EXPECT_TRUE(picture.save(folder + "/" + name)) << name;
        }
    };

    // The browser and the terminal carry the demo desktop's icons.
    for (const auto& [bundle, name, icon] : std::vector<std::array<std::string, 3>> {
             { "com.google.Chrome", "Google Chrome", "chrome" }, { "com.example.Terminal", "Terminal", "terminal" } })
        desk.launchServices().install(
            { .bundleIdentifier = bundle, .name = name, .iconFile = KAVELO_SCENES_DIR "/icons/" + icon + ".svg" });
    startModel();
    auto& draft = capture();
    review(draft);
    draft.setName("Morning");
    harness.click(find("disclose_com.google.Chrome"));
    harness.click(find("addressCheck_com.google.Chrome#context#0#1"));
    harness.click(find("appCheck_com.example.Terminal"));
    keep("review-sheet.png");
    harness.key(Qt::Key_Return);
    ASSERT_EQ(model->workspaces()->count(), 1);

    runFor(5min);
    // "Saved 5 min. ago": relative to the simulated desktop's clock.
    auto* texts = textHelpers();
    ASSERT_NE(texts, nullptr);
    texts->setNow(QDateTime::fromMSecsSinceEpoch(clock.wallNow().unixMicroseconds() / 1000, Qt::UTC));
    detail(model->workspaces()->at(0));
    keep("detail-sheet.png");
    texts->setNow({});

    desk.markTerminated(desk.applicationWithBundleIdentifier("com.example.Notes")->pid);
    model->restore(model->workspaces()->at(0), "keep");
    auto* run = model->restoreRun();
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(run) } }, QSize(380, 200), true);
    for (int i = 0; i < 2000 && run->running() && run->items()->count() < 2; ++i)
        runFor(1ms);
    harness.wait(100);
    harness.window()->resize(380, int(harness.root()->implicitHeight()));
    harness.root()->setSize(QSizeF(380, harness.root()->implicitHeight()));
    keep("restore-panel.png");
    runUntilReported(*run);
}

// Every swatch and icon button carries an accessible name.
TEST_F(SheetsTest, SwatchesAndIconButtonsHaveAccessibleNames)
{
    startModel();
    review(capture());
    harness.click(find("iconMenuButton"));
    const auto name = [&](const QString& objectName) {
        auto* item = find(objectName);
        auto* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return accessible ? accessible->text(QAccessible::Name).toStdString() : std::string("(none)");
    };
    for (const auto* color : { "coral", "amber", "lime", "teal", "sky", "violet", "rose", "slate" })
        EXPECT_EQ(name(QStringLiteral("swatch_") + color), color);
    EXPECT_EQ(name("iconMenuButton"), "Workspace icon");
    EXPECT_EQ(name("icon_hammer"), "Hammer");
    EXPECT_EQ(name("icon_square.stack.3d.up"), "Layers");
    EXPECT_EQ(name("icon_gamecontroller"), "Game controller");
    EXPECT_EQ(name("disclose_com.example.Notes"), "Expand Notes");
    EXPECT_EQ(name("appCheck_com.example.Notes"), "Notes");

    detail(model->workspaces()->count() ? model->workspaces()->at(0) : app::WorkspaceRef::of(saveWorkspace("Work")));
    EXPECT_EQ(name("workspaceMenuButton"), "Workspace");
    EXPECT_EQ(name("detailName"), "Workspace name");
    EXPECT_EQ(name("cleanSlate_hide"), "Hide other apps");
    EXPECT_EQ(name("detailRestore"), "Restore workspace");
}

// The sheets' menus open inside their sheet on an opaque themed plate, and every entry is
// reachable by keys: the detail sheet's "Workspace" menu, at the sheet's bottom edge, opens above
// its button and its last entry duplicates the workspace; the review sheet's icon menu chooses
// an icon with the arrows and Return. With KAVELO_SCREENSHOT_DIR set, both are saved in both
// appearances (menu-workspace-light.png, …).
TEST_F(SheetsTest, SheetMenusAreThemedInsideTheSheetAndReachableByKeys)
{
    const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
    const auto pictures = [&](const char* name) {
        auto* theme = ui::Theme::of(harness.engine());
        for (const char* look : { "light", "dark" }) {
            theme->setAppearance(look);
            harness.wait(250);
            const QImage picture = harness.grab();
            EXPECT_FALSE(QmlHarness::isBlank(picture));
            if (!folder.isEmpty())
                picture.save(QStringLiteral("%1/menu-%2-%3.png").arg(folder, name, look));
        }
        theme->setAppearance("light");
    };
    const auto popup = [&](const char* name) { return harness.root()->findChild<QObject*>(name); };

    saveWorkspace("Work");
    startModel();
    detail(listed("Work"));
    harness.click(find("workspaceMenuButton"));
    harness.wait(250);
    QmlHarness::expectThemedPopup(popup("workspaceMenu"));
    auto* duplicate = find("menuDuplicate");
    ASSERT_NE(duplicate, nullptr);
    const QRectF last = duplicate->mapRectToScene(QRectF(0, 0, duplicate->width(), duplicate->height()));
    EXPECT_LE(last.bottom(), harness.window()->height());
    pictures("workspace");
    for (int i = 0; i < 3; ++i) // Update, Export, Duplicate
        harness.key(Qt::Key_Down);
    harness.key(Qt::Key_Return);
    runFor(100ms);
    auto listedNames = names();
    std::sort(listedNames.begin(), listedNames.end());
    EXPECT_EQ(listedNames, (std::vector<std::string> { "Work", "Work copy" }));
    EXPECT_FALSE(popup("workspaceMenu")->property("visible").toBool());

    review(capture());
    harness.click(find("iconMenuButton"));
    harness.wait(250);
    QmlHarness::expectThemedPopup(popup("iconMenu"));
    pictures("icon");
    for (int i = 0; i < 3; ++i) // square.stack.3d.up, briefcase, hammer
        harness.key(Qt::Key_Down);
    harness.key(Qt::Key_Return);
    ASSERT_NE(model->draft(), nullptr);
    EXPECT_EQ(model->draft()->icon(), "hammer");
}

// Every tooltip of the sheets and the panel waits 500 ms; the restore panel's icons name their
// applications when the pointer rests on them.
TEST_F(SheetsTest, TooltipsWaitHalfASecondAndIconsNameTheirApplications)
{
    const auto expectHalfSecondTips = [&] {
        // Through the visual tree, so that the tips of list delegates are found too.
        int tips = 0;
        std::vector<QQuickItem*> pending { harness.window()->contentItem() };
        while (!pending.empty()) {
            QQuickItem* item = pending.back();
            pending.pop_back();
            for (auto* object : item->children()) {
                if (object->inherits("QQuickToolTip")) {
                    ++tips;
                    EXPECT_EQ(object->property("delay").toInt(), 500) << object->objectName().toStdString();
                }
            }
            for (QQuickItem* child : item->childItems())
                pending.push_back(child);
        }
        EXPECT_GT(tips, 0);
    };
    startModel();
    auto& draft = capture();
    review(draft);
    expectHalfSecondTips();
    draft.setName("Morning");
    model->commit(&draft);
    ASSERT_EQ(model->workspaces()->count(), 1);

    model->restore(model->workspaces()->at(0), "keep");
    auto* run = model->restoreRun();
    ASSERT_NE(run, nullptr);
    harness.load("Kavelo.Restore", "RestoreView",
        { { "model", QVariant::fromValue(model.get()) }, { "run", QVariant::fromValue(run) } }, QSize(380, 200));
    expectHalfSecondTips();
    auto* icon = find("stripIcon_com.example.Notes");
    ASSERT_NE(icon, nullptr);
    auto* tip = icon->findChild<QObject*>("appIconTip");
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->property("visible").toBool());
    harness.moveMouse(icon->mapToScene(QPointF(icon->width() / 2, icon->height() / 2)));
    KAVELO_ASSERT_EVENTUALLY(tip->property("visible").toBool(), 3000);
    EXPECT_EQ(tip->property("text").toString(), "Notes");
    runUntilReported(*run);
}
