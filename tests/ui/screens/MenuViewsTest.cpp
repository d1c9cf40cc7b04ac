// The menu-bar window, the switcher and the onboarding as a person uses them: the real QML with
// the real model on the simulated desktop, offscreen, driven by clicks and keys.
#include "support/AppScene.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/settings/RecorderSession.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"
#include "ui/support/QmlHarness.h"
#include "ui/switcher/SwitcherState.h"

#include "platform/sim/SimLaunchServices.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

class MenuViewsTest : public ::testing::Test, public AppScene {
protected:
    MenuViewsTest() { ui::registerShellModules(); }
    ~MenuViewsTest() override
    {
        views.reset();
        if (shell)
            shell->closeAll();
        model.reset();
    }

    // The item named `name` in the visual tree below `item` (delegates included).
    static QQuickItem* below(QQuickItem* item, const QString& name)
    {
        if (!item)
            return nullptr;
        if (item->objectName() == name)
            return item;
        for (auto* child : item->childItems()) {
            if (auto* found = below(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem* find(const QString& name) { return below(views->window()->contentItem(), name); }

    void onboard(bool onboarded = true)
    {
        app::AppSettings settings;
        settings.onboarded = onboarded;
        storeSettings(settings);
    }

    // The model with the shell as its views.
    app::AppModel& startShell()
    {
        shell = std::make_unique<ui::Shell>(harness.engine(), dock);
        model = std::make_unique<app::AppModel>(executor, system.services(), data.path(), *shell);
        shell->setModel(model.get());
        return *model;
    }

    // Saves what is open now as `name` through the model.
    app::WorkspaceRef saveCurrent(const std::string& name)
    {
        model->beginCapture();
        runFor(1s);
        EXPECT_NE(model->draft(), nullptr);
        model->draft()->setName(QString::fromStdString(name));
        model->commit(model->draft());
        return listed(name);
    }

    QQuickItem* loadView(const QString& uri, const QString& type, QSize size)
    {
        return views->load(uri, type, { { "model", QVariant::fromValue(model.get()) } }, size, true);
    }

    // With KAVELO_SCREENSHOT_DIR set (scripts/screenshots), saves the window's picture there.
    static void screenshot(QQuickWindow& window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        QTest::qWait(400); // animations settle
        QDir().mkpath(folder);
        EXPECT_TRUE(window.grabWindow().save(QDir(folder).filePath(name + ".png")));
    }

    static QQuickItem* findItem(QQuickWindow& window, const QString& name) { return below(window.contentItem(), name); }

    // Types `text` into the view's window, key by key.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(views->window(), *c);
    }

    // Lets the model's time and the event loop both move on.
    void pump(std::chrono::milliseconds time = 100ms)
    {
        runFor(time);
        test::QmlHarness::wait(20);
    }

    test::QmlHarness harness;
    std::unique_ptr<test::QmlHarness> views = std::make_unique<test::QmlHarness>();
    ui::DockPresence dock;
    std::unique_ptr<ui::Shell> shell;
};

// MARK: Switcher

TEST_F(MenuViewsTest, SwitcherFiltersRestoresTheChosenWorkspaceAndCloses)
{
    onboard();
    startModel();
    runningApplication("com.example.Mail", "Mail");
    saveCurrent("Morning");
    const auto terminal = runningApplication("com.example.Terminal", "Terminal");
    saveCurrent("Deep work");
    ASSERT_EQ(model->workspaces()->count(), 2);

    QQuickItem* view = loadView("Kavelo.Switcher", "SwitcherView", QSize(480, 400));
    ASSERT_NE(view, nullptr);
    QSignalSpy closed(view, SIGNAL(closeRequested()));
    auto* state = view->findChild<ui::SwitcherState*>("switcherState");
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->count(), 2);

    // Typing filters by an application's name; ↓ then typing returns to the first row.
    views->key(Qt::Key_Down);
    EXPECT_EQ(state->index(), 1);
    type("term");
    EXPECT_EQ(state->query(), "term");
    EXPECT_EQ(state->count(), 1);
    EXPECT_EQ(state->index(), 0);
    EXPECT_EQ(state->results().at(0).value<app::WorkspaceRef>().name(), "Deep work");
    screenshot(*views->window(), "switcher");

    // A plain "s" is typed; nothing matches: the no-match line and the save row, selected.
    type("s");
    EXPECT_EQ(state->count(), 0);
    EXPECT_TRUE(find("switcherNoMatch")->isVisible());
    EXPECT_EQ(find("switcherList")->height(), 96);
    views->key(Qt::Key_Backspace);

    desk.launchServices().hide(terminal); // changed since the save
    views->key(Qt::Key_Return);
    EXPECT_EQ(closed.count(), 1);
    auto* run = model->restoreRun();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->workspace().name(), "Deep work");
    runUntilReported(*run);
    EXPECT_GT(run->property("restoredCount").toInt() + run->property("adjustedCount").toInt(), 0);
}

TEST_F(MenuViewsTest, SwitcherEscapeClosesAndCtrlSCaptures)
{
    onboard();
    startModel();
    runningApplication("com.example.Mail", "Mail");
    saveCurrent("Morning");
    QQuickItem* view = loadView("Kavelo.Switcher", "SwitcherView", QSize(480, 400));
    ASSERT_NE(view, nullptr);
    QSignalSpy closed(view, SIGNAL(closeRequested()));
    views->key(Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(model->capturing());
    EXPECT_EQ(model->restoreRun(), nullptr);

    views->key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(closed.count(), 2);
    EXPECT_TRUE(model->capturing());
}

// The selection is clamped whenever the results change, so Return never acts on a row that is
// gone, and the action is decided before the panel closes: a view destroyed by its close still
// sees its action carried out.
TEST_F(MenuViewsTest, SwitcherSelectionFollowsTheListAndActsAfterItsViewIsGone)
{
    onboard();
    startModel();
    runningApplication("com.example.Mail", "Mail");
    const auto morning = saveCurrent("Morning");
    saveCurrent("Evening");
    saveCurrent("Night");

    auto* state = new ui::SwitcherState;
    state->setModel(model.get());
    state->setIndex(2);
    EXPECT_EQ(state->index(), 2);
    model->deleteWorkspace(listed("Night"));
    model->deleteWorkspace(listed("Evening"));
    EXPECT_EQ(state->count(), 1);
    EXPECT_EQ(state->index(), 1); // the save row, not past it
    state->setIndex(0);

    bool closedFirst = false;
    QObject::connect(state, &ui::SwitcherState::closeRequested, [&] {
        closedFirst = model->restoreRun() == nullptr;
        delete state; // the panel goes with its view
    });
    state->pick();
    EXPECT_TRUE(closedFirst);
    ASSERT_NE(model->restoreRun(), nullptr);
    EXPECT_EQ(model->restoreRun()->workspace().id(), morning.id());
}

// MARK: Menu bar

TEST_F(MenuViewsTest, MenuBarRowsRestoreAndTheContextMenuHidesTheOtherApplications)
{
    onboard();
    startModel();
    runningApplication("com.example.Mail", "Mail");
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
    auto* button = below(row, "shelfRowButton");
    ASSERT_NE(button, nullptr);

    QSignalSpy closed(view, SIGNAL(closeRequested()));
    screenshot(*views->window(), "menu-bar");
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
    button = below(row, "shelfRowButton");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(desk.launchServices().isHidden(other)); // the workspace's own choice: keep

    // The context menu: "Kavelo · Hide other apps".
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(views->window(), Qt::RightButton, {}, centre.toPoint());
    test::QmlHarness::wait(50);
    QQuickItem* hide = find("shelfMenu_hide");
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->property("text").toString(), "Kavelo · Hide other apps");
    views->click(hide);
    EXPECT_EQ(closed.count(), 2);
    auto* second = model->restoreRun();
    ASSERT_NE(second, first);
    runUntilReported(*second);
    EXPECT_TRUE(desk.launchServices().isHidden(other));
}

TEST_F(MenuViewsTest, MenuBarWithoutThePermissionOffersTheSetupAndDisablesRestores)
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
    auto* button = below(row, "shelfRowButton");
    EXPECT_FALSE(button->isEnabled());
    // A row that cannot restore looks it: dimmed, and the pointer over it neither lights it up
    // nor shows the restore pill.
    EXPECT_LT(below(row, "shelfRowContent")->opacity(), 1.0);
    QTest::mouseMove(views->window(), row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    test::QmlHarness::wait(50);
    EXPECT_TRUE(row->property("hovered").toBool());
    EXPECT_FALSE(button->property("selected").toBool());
    EXPECT_FALSE(below(row, "shelfPill")->isVisible());
    views->click(button);
    EXPECT_EQ(model->restoreRun(), nullptr);
    EXPECT_EQ(closed.count(), 0);
    const auto requests = hooks.mainWindowRequests;
    views->click(setup);
    EXPECT_EQ(hooks.mainWindowRequests, requests + 1);
    EXPECT_EQ(closed.count(), 1);

    // The switcher shortcut's label follows the settings at once.
    auto* open = find("menuBarOpen");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->property("keycap").toString(), "⌃⌥⌘R");
    model->settings()->setShortcut(2, 15, 0x0900, "R");
    EXPECT_EQ(open->property("keycap").toString(), "⌥⌘R");
}

// MARK: Onboarding

class OnboardingTest : public MenuViewsTest {
protected:
    QQuickWindow* openMain()
    {
        model->openMain();
        QQuickWindow* window = shell->mainWindow();
        EXPECT_NE(window, nullptr);
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }
    int step(QQuickWindow& window)
    {
        QQuickItem* view = findItem(window, "onboardingView");
        auto* flow = view ? view->findChild<ui::OnboardingFlow*>("onboardingFlow") : nullptr;
        return flow ? flow->step() : -1;
    }
    void click(QQuickWindow& window, const QString& name)
    {
        QQuickItem* item = findItem(window, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(item->isVisible()) << name.toStdString();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
};

TEST_F(OnboardingTest, AFirstStartWalksTheStepsAndReviewsTheFirstWorkspace)
{
    desk.setTrusted(false);
    desk.setTrustPromptGrantsAfter(2s);
    runningApplication("com.example.Mail", "Mail");
    startShell();
    QQuickWindow* window = openMain();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(findItem(*window, "onboardingView"), nullptr);
    EXPECT_EQ(step(*window), 0);
    screenshot(*window, "onboarding-1-welcome");

    click(*window, "onboardingContinue0");
    EXPECT_EQ(step(*window), 1);
    EXPECT_EQ(findItem(*window, "onboardingStatus")->property("text").toString(), "Waiting for access…");
    screenshot(*window, "onboarding-2-permission");
    QTest::keyClick(window, Qt::Key_Return); // "Open System Settings": the prompt
    EXPECT_EQ(desk.trustPrompts(), 1);
    pump(2100ms);
    pump(1100ms);
    EXPECT_TRUE(model->accessibilityGranted());
    EXPECT_EQ(findItem(*window, "onboardingStatus")->property("text").toString(), "Access granted");
    EXPECT_EQ(step(*window), 1); // it does not advance by itself
    click(*window, "onboardingContinue1");
    EXPECT_EQ(step(*window), 2);

    // The save shortcut through the settings' recorder: refusals keep it recording (the keys
    // reach nothing else: Return does not leave the step), Ctrl (⌘) Shift K is taken, Escape
    // leaves it as it is, Delete brings the default back and so removes the entry.
    QQuickItem* recorder = findItem(*window, "onboardingRecorder1");
    ASSERT_NE(recorder, nullptr);
    auto* session = recorder->findChild<ui::RecorderSession*>();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(recorder->property("label").toString(), "⌃⌥⌘S");
    click(*window, "onboardingRecorder1");
    EXPECT_TRUE(recorder->property("recording").toBool());
    EXPECT_TRUE(system.hotKeys.registrations().empty()); // suspended while it records
    QTest::keyClick(window, Qt::Key_K);
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier); // the switcher's
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier); // paste, in every program
    EXPECT_EQ(session->refusedCount(), 4);
    EXPECT_TRUE(recorder->property("recording").toBool());
    EXPECT_EQ(step(*window), 2);
    EXPECT_TRUE(model->settingsRecord().shortcuts.empty());
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(recorder->property("recording").toBool());
    EXPECT_EQ(model->settings()->shortcutLabel(1), "⇧⌘K");
    EXPECT_EQ(recorder->property("label").toString(), "⇧⌘K");
    EXPECT_EQ(model->settingsRecord().shortcuts.count("1"), 1u);
    EXPECT_TRUE(system.hotKeys.isRegistered(40, 0x0300));

    click(*window, "onboardingRecorder1");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(recorder->property("recording").toBool());
    EXPECT_EQ(model->settings()->shortcutLabel(1), "⇧⌘K");
    click(*window, "onboardingRecorder1");
    QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_EQ(model->settingsRecord().shortcuts.count("1"), 0u);
    EXPECT_EQ(recorder->property("label").toString(), "⌃⌥⌘S");
    click(*window, "onboardingRecorder1");
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model->settingsRecord().shortcuts.count("1"), 1u);
    screenshot(*window, "onboarding-3-shortcuts");
    click(*window, "onboardingContinue2");
    EXPECT_EQ(step(*window), 3);
    QTest::qWait(400); // the step's entrance
    screenshot(*window, "onboarding-4-first-save");

    click(*window, "onboardingSave");
    EXPECT_TRUE(model->settingsRecord().onboarded);
    for (int i = 0; i < 50 && !model->draft(); ++i)
        pump();
    ASSERT_NE(model->draft(), nullptr);
    EXPECT_TRUE(model->draft()->testRestoreAfterSave());
    auto* sheet = window->findChild<QQuickWindow*>("reviewSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_NE(findItem(*window, "libraryView"), nullptr);
}

TEST_F(OnboardingTest, SkipLeadsToTheLibraryAndALostPermissionReturnsToItsStep)
{
    runningApplication("com.example.Mail", "Mail");
    startShell();
    QQuickWindow* window = openMain();
    ASSERT_NE(window, nullptr);
    click(*window, "onboardingContinue0");
    click(*window, "onboardingContinue1");
    click(*window, "onboardingContinue2");
    ASSERT_EQ(step(*window), 3);

    // Withdrawn during the last step: back to the permission step.
    desk.setTrusted(false);
    pump(1100ms);
    EXPECT_EQ(step(*window), 1);
    desk.setTrusted(true);
    pump(1100ms);
    click(*window, "onboardingContinue1");
    click(*window, "onboardingContinue2");

    click(*window, "onboardingSkip");
    EXPECT_TRUE(model->settingsRecord().onboarded);
    EXPECT_FALSE(model->capturing());
    test::QmlHarness::wait(20);
    EXPECT_NE(findItem(*window, "libraryView"), nullptr);

    // Withdrawn later: the flow at the permission step; granted: the library, with no click.
    desk.setTrusted(false);
    pump(1100ms);
    ASSERT_NE(findItem(*window, "onboardingView"), nullptr);
    EXPECT_EQ(step(*window), 1);
    desk.setTrusted(true);
    pump(1100ms);
    EXPECT_NE(findItem(*window, "libraryView"), nullptr);
    EXPECT_EQ(findItem(*window, "onboardingView"), nullptr);
}

} // namespace
} // namespace kavelo::testing
