// The switcher panel as a person uses it: the real QML with the real model on the simulated
// desktop, offscreen, driven by keys and clicks.
#include "platform/sim/SimLaunchServices.h"
#include "ui/support/ShellSceneTest.h"
#include "ui/switcher/SwitcherState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

using SwitcherViewTest = ShellSceneTest;

// MARK: Switcher

TEST_F(SwitcherViewTest, SwitcherFiltersRestoresTheChosenWorkspaceAndCloses)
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

TEST_F(SwitcherViewTest, SwitcherEscapeClosesAndCtrlSCaptures)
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
TEST_F(SwitcherViewTest, SwitcherSelectionFollowsTheListAndActsAfterItsViewIsGone)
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
    finishWrites();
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

} // namespace
} // namespace kavelo::testing
