// The menu-bar window as a person uses it: the real QML with the real model on the simulated
// desktop, offscreen, driven by clicks and keys.
#include "platform/sim/SimLaunchServices.h"
#include "ui/support/ShellSceneTest.h"
#include "ui/theme/Theme.h"

#include <QSignalSpy>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

using MenuBarViewTest = ShellSceneTest;

// MARK: Menu bar

TEST_F(MenuBarViewTest, MenuBarRowsRestoreAndTheContextMenuHidesTheOtherApplications)
{
    onboard();
    startModel();
    // The editor carries the demo desktop's icon.
    desk.launchServices().install({ .bundleIdentifier = "com.apple.TextEdit",
        .name = "TextEdit",
        .iconFile = KAVELO_SCENES_DIR "/icons/textedit.svg" });
    runningApplication("com.apple.TextEdit", "TextEdit");
    saveCurrent("Morning");
    const auto other = runningApplication("com.example.Music", "Music", Rect(700, 100, 300, 300));
    ASSERT_FALSE(desk.launchServices().isHidden(other));

    QQuickItem* view = loadView("Kavelo.MenuBar", "MenuBarView", QSize(330, 400));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->implicitWidth(), 330);
    auto* count = find("menuBarCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->property("text").toString(), "1 saved");
    EXPECT_EQ(find("menuBarShelf")->height(), 62);
    QQuickItem* row = find("shelfRow0");
    ASSERT_NE(row, nullptr);
    auto* button = test::QmlHarness::findIn(row, "shelfRowButton");
    ASSERT_NE(button, nullptr);

    QSignalSpy closed(view, SIGNAL(closeRequested()));
    // The live card's first reading, once the window has the focus and has drawn (its frame comes
    // from the render thread under the threaded render loop).
    pump(std::chrono::seconds(1));
    for (int i = 0; i < 50 && !model->now().valid(); ++i)
        pump();
    screenshot(*views->window(), "menu-bar");
    // Its picture in the dark appearance too, when pictures are taken.
    if (ui::Theme* theme = ui::Theme::of(views->engine());
        theme && !qEnvironmentVariable("KAVELO_SCREENSHOT_DIR").isEmpty()) {
        const QColor canvas = views->window()->color();
        theme->setAppearance("dark");
        views->window()->setColor(theme->canvas());
        screenshot(*views->window(), "menu-bar-dark");
        theme->setAppearance("light");
        views->window()->setColor(canvas);
    }
    // The live card's counts are read whole in the narrow window, on two lines, the second
    // starting with a count.
    auto* summary = find("nowSummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->property("text").toString().replace(QChar(0x00A0), QLatin1Char(' ')),
        "2 apps · 2 windows · 1 desktop");
    EXPECT_FALSE(summary->property("truncated").toBool());
    EXPECT_EQ(summary->property("lineCount").toInt(), 2);
    views->click(button);
    auto* first = model->restoreRun();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->workspace().name(), "Morning");
    EXPECT_EQ(closed.count(), 1); // an action closes the window
    EXPECT_FALSE(button->isEnabled()); // while it runs
    runUntilReported(*first);
    test::QmlHarness::wait(10);
    // The list was read again after the run: new rows.
    row = find("shelfRow0");
    ASSERT_NE(row, nullptr);
    button = test::QmlHarness::findIn(row, "shelfRowButton");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(desk.launchServices().isHidden(other)); // the workspace's own choice: keep

    // The context menu: "Restore · Hide other apps".
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(views->window(), Qt::RightButton, {}, centre.toPoint());
    test::QmlHarness::wait(50);
    QQuickItem* hide = find("shelfMenu_hide");
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->property("text").toString(), "Restore · Hide other apps");
    test::QmlHarness::expectThemedPopup(row->findChild<QObject*>("shelfMenu"));
    screenshot(*views->window(), "menu-bar-row-menu");
    views->click(hide);
    EXPECT_EQ(closed.count(), 2);
    auto* second = model->restoreRun();
    ASSERT_NE(second, first);
    runUntilReported(*second);
    EXPECT_TRUE(desk.launchServices().isHidden(other));
}

// A row's context menu from the keyboard: the menu key, or Shift+F10, on the row Tab reached opens
// its menu under it; Escape gives the focus back to the row, and an entry chosen with the keys
// acts. (Neither key did anything: without a mouse, a row restored only with its own choice.)
TEST_F(MenuBarViewTest, ARowsMenuOpensFromTheKeyboard)
{
    onboard();
    startModel();
    runningApplication("com.apple.TextEdit", "TextEdit");
    saveCurrent("Morning");
    const auto other = runningApplication("com.example.Music", "Music", Rect(700, 100, 300, 300));
    QQuickItem* view = loadView("Kavelo.MenuBar", "MenuBarView", QSize(330, 400));
    ASSERT_NE(view, nullptr);
    pump(std::chrono::seconds(1));
    QQuickItem* row = find("shelfRow0");
    ASSERT_NE(row, nullptr);
    QQuickItem* button = test::QmlHarness::findIn(row, "shelfRowButton");
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < 10 && views->window()->activeFocusItem() != button; ++i)
        views->key(Qt::Key_Tab);
    ASSERT_EQ(views->window()->activeFocusItem(), button);

    auto* menu = row->findChild<QObject*>("shelfMenu");
    ASSERT_NE(menu, nullptr);
    for (const auto& [key, modifiers] : { std::pair<int, Qt::KeyboardModifiers> { Qt::Key_Menu, Qt::NoModifier },
             std::pair<int, Qt::KeyboardModifiers> { Qt::Key_F10, Qt::ShiftModifier } }) {
        SCOPED_TRACE(key == Qt::Key_Menu ? "menu key" : "Shift+F10");
        views->key(key, modifiers);
        test::QmlHarness::wait(250);
        ASSERT_TRUE(menu->property("visible").toBool());
        auto* plate = qobject_cast<QQuickItem*>(menu->property("contentItem").value<QObject*>());
        ASSERT_NE(plate, nullptr);
        const QRectF at = plate->mapRectToScene(plate->boundingRect());
        const QRectF by = row->mapRectToScene(row->boundingRect());
        EXPECT_LT(std::abs(at.top() - by.bottom()), 40) << at.top() << " under " << by.bottom();
        views->key(Qt::Key_Escape);
        test::QmlHarness::wait(250);
        EXPECT_FALSE(menu->property("visible").toBool());
        EXPECT_EQ(views->window()->activeFocusItem(), button);
    }

    // Down chooses "Restore · Keep other apps", the second Down "Restore · Hide other apps".
    views->key(Qt::Key_Menu);
    test::QmlHarness::wait(250);
    views->key(Qt::Key_Down);
    views->key(Qt::Key_Down);
    views->key(Qt::Key_Return);
    auto* run = model->restoreRun();
    ASSERT_NE(run, nullptr);
    runUntilReported(*run);
    EXPECT_TRUE(desk.launchServices().isHidden(other));
}

// The live preview is read every 4 s while the menu-bar window's card or the library's "Right now"
// strip is on screen, on this thread, and an application that does not answer holds the thread a
// second at each reading: the keys typed then waited that second. A reading is put off while the
// person types in the window, and comes once they pause.
TEST_F(MenuBarViewTest, TheLivePreviewIsNotReadWhileThePersonTypes)
{
    onboard();
    saveWorkspace("Morning"); // the library shows its strip above its cards
    startModel();
    desk.setResponsive(runningApplication("com.example.Stuck", "Stuck"), false);
    struct Typed {
        const char* module;
        const char* view;
        QSize size;
        // Clicked before the typing; none: the keys go to the view.
        const char* field;
        std::vector<int> keys;
    };
    const Typed typed[] = {
        { "Kavelo.MenuBar", "MenuBarView", QSize(330, 400), nullptr, { Qt::Key_Tab } },
        { "Kavelo.Library", "LibraryView", QSize(1000, 700), "searchInput", { Qt::Key_A, Qt::Key_Backspace } },
    };
    // The readings of the application that does not answer, so far.
    const auto readings = [&] { return desk.counters().attributeReads; };
    for (const Typed& view : typed) {
        SCOPED_TRACE(view.view);
        const int shown = readings();
        ASSERT_NE(loadView(view.module, view.view, view.size), nullptr);
        // Read once the window has the focus and has drawn (its frame comes from the render
        // thread under the threaded render loop).
        for (int i = 0; i < 50 && readings() == shown; ++i)
            pump();
        ASSERT_GT(readings(), shown) << "no first reading";
        if (view.field != nullptr)
            views->click(find(view.field));
        // A key every quarter of a second for 9 s: two readings' time and more.
        const int before = readings();
        for (int i = 0; i < 36; ++i) {
            views->key(view.keys[std::size_t(i) % view.keys.size()]);
            test::QmlHarness::wait(250);
            settle();
        }
        EXPECT_EQ(readings(), before) << "the desktop was read while the person typed";
        for (int i = 0; i < 40 && readings() == before; ++i) {
            test::QmlHarness::wait(100);
            settle();
        }
        EXPECT_GT(readings(), before) << "no reading once the person paused";
    }
    EXPECT_TRUE(views->messages().isEmpty()) << views->messages().join("\n").toStdString();
}

// The only workspace's file damaged as it was just written, waiting to settle and be recovered
// from its backup: the window does not say there are no workspaces; once the file and its backup
// are gone, it does.
TEST_F(MenuBarViewTest, ADamagedFileWaitingForItsRecoveryIsNotNoWorkspaces)
{
    onboard();
    startModel();
    Workspace work = saveWorkspace("Work");
    work.name = "Work, edited";
    store().save(work); // the first version is the backup now
    const auto file = store().url(work.id());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "{\"id\": "; // damaged, just written
    model->reload();
    ASSERT_EQ(model->workspaces()->count(), 0);

    QQuickItem* view = loadView("Kavelo.MenuBar", "MenuBarView", QSize(330, 400));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(find("menuBarEmpty"), nullptr);
    EXPECT_FALSE(find("menuBarEmpty")->isVisible());
    // Something where the rows go all the same: the workspace is on its way.
    ASSERT_NE(find("menuBarSettling"), nullptr);
    EXPECT_TRUE(find("menuBarSettling")->isVisible());
    screenshot(*views->window(), "menu-bar-settling");

    std::filesystem::remove(file);
    std::filesystem::remove(store().backupURL(work.id()));
    model->reload();
    EXPECT_TRUE(find("menuBarEmpty")->isVisible());
    EXPECT_FALSE(find("menuBarSettling")->isVisible());
}

// Automatic snapshots that cannot be saved are said in the menu-bar window, under "Restore last
// session", whose session is then older than the person thinks; the next one saved takes it away.
TEST_F(MenuBarViewTest, AnAutomaticSnapshotThatCannotBeSavedIsSaidUnderTheLastSession)
{
    onboard();
    runningApplication("com.example.Mail", "Mail");
    startModel();
    model->settings()->setAutoSnapshotMinutes(5);
    runFor(1s); // one saved at once
    ASSERT_EQ(model->sessions()->count(), 1);
    std::filesystem::remove_all(data / "sessions");
    std::ofstream(data / "sessions") << "in the way"; // no folder can be made there
    runningApplication("com.example.Notes", "Notes");
    runFor(5min);
    ASSERT_FALSE(model->autoSnapshotError().isEmpty());

    QQuickItem* view = loadView("Kavelo.MenuBar", "MenuBarView", QSize(330, 500));
    ASSERT_NE(view, nullptr);
    auto* said = find("menuBarSessionError");
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->isVisible());
    EXPECT_TRUE(said->property("text").toString().startsWith("Couldn't save the last session: "))
        << said->property("text").toString().toStdString();
    screenshot(*views->window(), "menu-bar-session-error");

    std::filesystem::remove(data / "sessions");
    runFor(5min);
    EXPECT_TRUE(model->autoSnapshotError().isEmpty());
    EXPECT_FALSE(said->isVisible());
}

TEST_F(MenuBarViewTest, MenuBarWithoutThePermissionOffersTheSetupAndDisablesRestores)
{
    onboard();
    startModel();
    runningApplication("com.example.Mail", "Mail");
    saveCurrent("Morning");
    desk.setTrusted(false);
    runFor(1100ms);
    ASSERT_FALSE(model->accessibilityGranted());

    QQuickItem* view = loadView("Kavelo.MenuBar", "MenuBarView", QSize(330, 400));
    ASSERT_NE(view, nullptr);
    QQuickItem* setup = find("menuBarSetup");
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(setup->isVisible());
    EXPECT_FALSE(find("nowCard")->isVisible());
    QSignalSpy closed(view, SIGNAL(closeRequested()));
    QQuickItem* row = find("shelfRow0");
    auto* button = test::QmlHarness::findIn(row, "shelfRowButton");
    EXPECT_FALSE(button->isEnabled());
    // A row that cannot restore looks it: dimmed, and the pointer over it neither lights it up
    // nor shows the restore pill.
    EXPECT_LT(test::QmlHarness::findIn(row, "shelfRowContent")->opacity(), 1.0);
    QTest::mouseMove(views->window(), row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    test::QmlHarness::wait(50);
    EXPECT_TRUE(row->property("hovered").toBool());
    EXPECT_FALSE(button->property("selected").toBool());
    EXPECT_FALSE(test::QmlHarness::findIn(row, "shelfPill")->isVisible());
    views->click(button);
    EXPECT_EQ(model->restoreRun(), nullptr);
    EXPECT_EQ(closed.count(), 0);

    // The row's context menu lists all five entries, the restores among them enabled: they carry
    // no condition of their own (the model's guards decide).
    QTest::mouseClick(
        views->window(), Qt::RightButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    test::QmlHarness::wait(50);
    ASSERT_TRUE(row->findChild<QObject*>("shelfMenu")->property("visible").toBool());
    for (const auto* entry : { "keep", "hide", "quit", "preview", "update" }) {
        QQuickItem* item = find(QStringLiteral("shelfMenu_") + entry);
        ASSERT_NE(item, nullptr) << entry;
        EXPECT_TRUE(item->isVisible()) << entry;
        EXPECT_TRUE(item->isEnabled()) << entry;
    }
    views->key(Qt::Key_Escape);
    EXPECT_FALSE(row->findChild<QObject*>("shelfMenu")->property("visible").toBool());
    const auto requests = hooks.mainWindowRequests;
    views->click(setup);
    EXPECT_EQ(hooks.mainWindowRequests, requests + 1);
    EXPECT_EQ(closed.count(), 1);

    // The switcher shortcut's label follows the settings at once.
    auto* open = find("menuBarOpen");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->property("keycap").toString(), "Meta+Ctrl+Alt+R");
    model->settings()->setShortcut(app::HotKeyAction::switcher, { 15, 0x0900, "R" });
    EXPECT_EQ(open->property("keycap").toString(), "Ctrl+Alt+R");
    // A combination that does nothing from anywhere is not offered: the global shortcuts off, or
    // the combination held by another program (the settings say it is taken).
    model->settings()->setShortcutsEnabled(false);
    EXPECT_EQ(open->property("keycap").toString(), "");
    system.hotKeys.takeByOtherProgram(15, 0x0900);
    model->settings()->setShortcutsEnabled(true);
    ASSERT_TRUE(model->settings()->switcherShortcutUnavailable());
    EXPECT_EQ(open->property("keycap").toString(), "");
    system.hotKeys.releaseByOtherProgram(15, 0x0900);
    model->settings()->setShortcutsEnabled(false);
    model->settings()->setShortcutsEnabled(true);
    EXPECT_EQ(open->property("keycap").toString(), "Ctrl+Alt+R");
}

} // namespace
} // namespace kavelo::testing
