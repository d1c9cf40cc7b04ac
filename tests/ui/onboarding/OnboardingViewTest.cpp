// The first-run flow as a person uses it: the real QML with the real model on the simulated
// desktop, offscreen, driven by clicks.
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/settings/RecorderSession.h"
#include "ui/support/Eventually.h"
#include "ui/support/ShellSceneTest.h"
#include "ui/theme/Motion.h"

#include <QQmlEngine>

#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

// MARK: Onboarding

class OnboardingTest : public ShellSceneTest {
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
    EXPECT_EQ(recorder->property("label").toString(), "Meta+Ctrl+Alt+S");
    click(*window, "onboardingRecorder1");
    EXPECT_TRUE(recorder->property("recording").toBool());
    EXPECT_TRUE(system.hotKeys.registrations().empty()); // suspended while it records
    // The other action's combination is refused with a word, as in the settings: the step's
    // note says why while the recording lasts; a refusal the beep alone answers says nothing.
    QQuickItem* note = findItem(*window, "onboardingShortcutNote1");
    ASSERT_NE(note, nullptr);
    const QString described = note->property("text").toString();
    EXPECT_EQ(described, "Snapshot every open window into a workspace.");
    QTest::keyClick(window, Qt::Key_K);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(note->property("text").toString(), described);
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier); // the switcher's
    EXPECT_EQ(note->property("text").toString(), "Already used for Open switcher");
    EXPECT_EQ(
        findItem(*window, "onboardingShortcutNote2")->property("text").toString(), "Jump between saved workspaces.");
    screenshot(*window, "onboarding-shortcut-refused");
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier); // paste, in every program
    EXPECT_EQ(note->property("text").toString(), described);
    EXPECT_EQ(session->refusedCount(), 4);
    EXPECT_TRUE(recorder->property("recording").toBool());
    EXPECT_EQ(step(*window), 2);
    EXPECT_TRUE(model->settingsRecord().shortcuts.empty());
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(note->property("text").toString(), "Already used for Open switcher");
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(recorder->property("recording").toBool());
    EXPECT_EQ(note->property("text").toString(), described);
    EXPECT_EQ(model->settings()->saveShortcutLabel(), "Ctrl+Shift+K");
    EXPECT_EQ(recorder->property("label").toString(), "Ctrl+Shift+K");
    EXPECT_EQ(model->settingsRecord().shortcuts.count("1"), 1u);
    EXPECT_TRUE(system.hotKeys.isRegistered(40, 0x0300));

    click(*window, "onboardingRecorder1");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(recorder->property("recording").toBool());
    EXPECT_EQ(model->settings()->saveShortcutLabel(), "Ctrl+Shift+K");
    click(*window, "onboardingRecorder1");
    QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_EQ(model->settingsRecord().shortcuts.count("1"), 0u);
    EXPECT_EQ(recorder->property("label").toString(), "Meta+Ctrl+Alt+S");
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

// Walked by keyboard, the focus goes with the flow: each new step's first action takes it with its
// ring, "Continue" takes it from "Open System Settings" once access is granted, and Tab goes round
// the shown step's controls only. Walked by clicks, no ring appears. (The focus stayed on the first
// step's hidden "Continue": no ring anywhere, and Tab went on among the hidden steps' controls.)
TEST_F(OnboardingTest, TheFocusGoesWithTheSteps)
{
    desk.setTrusted(false);
    desk.setTrustPromptGrantsAfter(2s);
    runningApplication("com.example.Mail", "Mail");
    startShell();
    QQuickWindow* window = openMain();
    ASSERT_NE(window, nullptr);
    // The step that leaves slides out first.
    const auto settle = [&] {
        pump(600ms);
        test::QmlHarness::wait(500);
    };
    // The item with the keyboard focus: shown, with its ring (`visualFocus`), and named.
    const auto focusIsOn = [&](const QString& name) {
        QQuickItem* focused = window->activeFocusItem();
        EXPECT_NE(focused, nullptr);
        if (!focused)
            return;
        // A recorder's chip is the button inside it.
        QQuickItem* named = focused;
        while (named && named->objectName().isEmpty())
            named = named->parentItem();
        EXPECT_EQ(named ? named->objectName().toStdString() : "", name.toStdString());
        EXPECT_TRUE(focused->isVisible()) << focused->objectName().toStdString();
        EXPECT_TRUE(focused->property("visualFocus").toBool()) << focused->objectName().toStdString();
    };
    QTest::keyClick(window, Qt::Key_Tab);
    focusIsOn("onboardingContinue0");
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(step(*window), 1);
    settle();
    focusIsOn("onboardingOpenSettings");
    QTest::keyClick(window, Qt::Key_Return); // the prompt
    pump(2100ms);
    pump(1100ms);
    ASSERT_TRUE(model->accessibilityGranted());
    focusIsOn("onboardingContinue1");
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(step(*window), 2);
    settle();
    focusIsOn("onboardingContinue2");
    for (const auto* name : { "onboardingRecorder1", "onboardingRecorder2", "onboardingContinue2" }) {
        QTest::keyClick(window, Qt::Key_Tab);
        focusIsOn(name);
    }
    QTest::keyClick(window, Qt::Key_Backtab);
    focusIsOn("onboardingRecorder2");
    QTest::keyClick(window, Qt::Key_Tab);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(step(*window), 3);
    settle();
    focusIsOn("onboardingSave");
    QTest::keyClick(window, Qt::Key_Tab);
    focusIsOn("onboardingSkip");
    QTest::keyClick(window, Qt::Key_Tab);
    focusIsOn("onboardingSave");

    // The permission withdrawn on the last step: back to its step, the focus with it.
    desk.setTrusted(false);
    pump(1100ms);
    EXPECT_EQ(step(*window), 1);
    settle();
    focusIsOn("onboardingOpenSettings");
}

TEST_F(OnboardingTest, ClickedThroughNoRingAppears)
{
    runningApplication("com.example.Mail", "Mail");
    startShell();
    QQuickWindow* window = openMain();
    ASSERT_NE(window, nullptr);
    for (const auto* name : { "onboardingContinue0", "onboardingContinue1", "onboardingContinue2" }) {
        click(*window, name);
        pump(600ms);
        QQuickItem* focused = window->activeFocusItem();
        ASSERT_NE(focused, nullptr) << name;
        EXPECT_TRUE(focused->isVisible()) << name << " then " << focused->objectName().toStdString();
        EXPECT_FALSE(focused->property("visualFocus").toBool()) << name;
    }
    EXPECT_EQ(step(*window), 3);
    // Return still acts on the step shown: the first save's capture.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(model->settingsRecord().onboarded);
}

// A combination another program holds is said to be taken on its row of the shortcuts step, as
// in the settings, until another is recorded. (The step said only what the shortcut does, and
// that both "work from any app".)
TEST_F(OnboardingTest, AShortcutAnotherProgramHoldsIsSaidTaken)
{
    system.hotKeys.takeByOtherProgram(15, 0x1900); // the switcher's default
    runningApplication("com.example.Mail", "Mail");
    startShell();
    QQuickWindow* window = openMain();
    ASSERT_NE(window, nullptr);
    click(*window, "onboardingContinue0");
    click(*window, "onboardingContinue1");
    ASSERT_EQ(step(*window), 2);
    QQuickItem* saveNote = findItem(*window, "onboardingShortcutNote1");
    QQuickItem* switcherNote = findItem(*window, "onboardingShortcutNote2");
    ASSERT_TRUE(saveNote && switcherNote);
    EXPECT_EQ(saveNote->property("text").toString(), "Snapshot every open window into a workspace.");
    EXPECT_EQ(switcherNote->property("text").toString(), "Taken by another app — pick a different combination.");
    screenshot(*window, "onboarding-shortcut-taken");

    click(*window, "onboardingRecorder2");
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(system.hotKeys.isRegistered(40, 0x0300));
    EXPECT_EQ(switcherNote->property("text").toString(), "Jump between saved workspaces.");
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

// Changing step, the outgoing step slides out to the left while fading and the new one slides in
// from the right; with reduce motion the new step replaces the old one at once.
TEST_F(OnboardingTest, TheOutgoingStepSlidesOutAndTheNewOneIn)
{
    runningApplication("com.example.Mail", "Mail");
    startShell();
    QQuickWindow* window = openMain();
    ASSERT_NE(window, nullptr);
    QQuickItem* intro = findItem(*window, "onboardingIntro");
    QQuickItem* permission = findItem(*window, "onboardingPermission");
    ASSERT_TRUE(intro && permission);

    click(*window, "onboardingContinue0");
    EXPECT_EQ(step(*window), 1);
    EXPECT_TRUE(intro->isVisible()); // leaving
    EXPECT_TRUE(permission->isVisible());
    KAVELO_ASSERT_EVENTUALLY(intro->x() < -4 && intro->opacity() < 1, 2000);
    EXPECT_GT(permission->x(), -0.5); // the new step comes from the right
    KAVELO_ASSERT_EVENTUALLY(!intro->isVisible(), 2000);
    EXPECT_EQ(intro->x(), 0); // ready to be shown again
    EXPECT_EQ(intro->opacity(), 1);
    KAVELO_ASSERT_EVENTUALLY(qFuzzyIsNull(permission->x()), 2000);

    auto* engine = qmlEngine(findItem(*window, "onboardingView"));
    ASSERT_NE(engine, nullptr);
    engine->singletonInstance<ui::Motion*>(qmlTypeId("Kavelo.Theme", 1, 0, "Motion"))->setReduceMotion(true);
    click(*window, "onboardingContinue1");
    EXPECT_EQ(step(*window), 2);
    EXPECT_FALSE(permission->isVisible());
    EXPECT_TRUE(findItem(*window, "onboardingShortcuts")->isVisible());
    EXPECT_EQ(findItem(*window, "onboardingShortcuts")->x(), 0);
}

} // namespace
} // namespace kavelo::testing
