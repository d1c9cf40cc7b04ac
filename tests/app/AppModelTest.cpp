#include "app/controllers/Toasts.h"
#include "support/AppScene.h"

#include "platform/sim/SimLaunchServices.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;

namespace {
class AppModelTest : public AppTest { };
} // namespace

TEST_F(AppModelTest, StartsFromTheStoredSettingsTheStoreAndTheHistory)
{
    auto settings = app::AppSettings {};
    settings.onboarded = true;
    settings.appearance = app::Appearance::dark;
    storeSettings(settings);
    saveWorkspace("Older");
    runFor(1s);
    saveWorkspace("Newer");
    history().save(WorkspaceSnapshot {});

    auto& model = startModel();
    EXPECT_TRUE(model.settingsRecord().onboarded);
    EXPECT_EQ(names(), (std::vector<std::string> { "Newer", "Older" }));
    EXPECT_EQ(model.sessions()->count(), 1);
    EXPECT_TRUE(model.accessibilityGranted());
    EXPECT_EQ(hooks.appearances, std::vector { app::Appearance::dark });
    EXPECT_TRUE(model.canRelaunchForUpdate());
    EXPECT_FALSE(model.restoreRun());
    EXPECT_FALSE(model.now().valid());
}

TEST_F(AppModelTest, AnUnreadableFileBecomesALoadIssue)
{
    std::filesystem::create_directories(data / "workspaces");
    std::ofstream(data / "workspaces" / "broken.json") << "{ not json";
    auto& model = startModel();
    ASSERT_EQ(model.storageIssues().size(), 1);
    EXPECT_TRUE(model.storageIssues().front().startsWith("Could not read broken.json"));
}

TEST_F(AppModelTest, ThePermissionIsPolledEverySecond)
{
    desk.setTrusted(false);
    auto& model = startModel();
    EXPECT_FALSE(model.accessibilityGranted());
    int changes = 0;
    QObject::connect(&model, &app::AppModel::accessibilityGrantedChanged, [&] { ++changes; });
    runFor(5s);
    desk.setTrusted(true);
    runFor(999ms);
    EXPECT_FALSE(model.accessibilityGranted());
    runFor(1ms);
    EXPECT_TRUE(model.accessibilityGranted());
    desk.setTrusted(false);
    runFor(1s);
    EXPECT_FALSE(model.accessibilityGranted());
    EXPECT_EQ(changes, 2);
}

// The settings page is the managed desktop's: it opens there, and this computer's own desktop
// services are never asked to open an address, however often the person asks.
TEST_F(AppModelTest, TheFirstRequestPromptsAndLaterOnesOpenTheSettingsPage)
{
    const std::string page = "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
    desk.setTrusted(false);
    desk.options().trustPromptGrantsAfter = 3s;
    auto& model = startModel();
    model.requestAccessibility();
    EXPECT_EQ(desk.trustPrompts(), 1);
    EXPECT_TRUE(desk.launchServices().openedURLs().empty());
    model.requestAccessibility();
    EXPECT_EQ(desk.trustPrompts(), 1);
    ASSERT_EQ(desk.launchServices().openedURLs().size(), 1u);
    EXPECT_EQ(desk.launchServices().openedURLs()[0].text(), page);
    EXPECT_EQ(desk.trustSettingsShown(), 1);
    EXPECT_TRUE(system.desktop.openedURLs().empty());
    // The person approves; the poll notices within a second.
    runFor(4s);
    EXPECT_TRUE(model.accessibilityGranted());

    // A desktop where the person never grants it: every later request shows the page again there.
    desk.setTrusted(false);
    desk.options().trustPromptGrantsAfter.reset();
    for (int i = 0; i < 3; ++i) {
        model.requestAccessibility();
        runFor(1s);
    }
    EXPECT_EQ(desk.trustSettingsShown(), 4);
    EXPECT_FALSE(model.accessibilityGranted());
    EXPECT_TRUE(system.desktop.openedURLs().empty());
}

// The model's toast is the toasts' text, announced as it changes (their timing: ToastsTest).
TEST_F(AppModelTest, TheToastIsAnnouncedAndClearedInTime)
{
    auto& model = startModel();
    int changed = 0;
    QObject::connect(&model, &app::AppModel::toastChanged, [&changed] { ++changed; });
    model.show("A");
    EXPECT_EQ(model.toast(), "A");
    runFor(app::Toasts::duration);
    EXPECT_EQ(model.toast(), "");
    EXPECT_EQ(changed, 2);
}

TEST_F(AppModelTest, OpeningTheMainWindowMakesTheProgramRegular)
{
    auto& model = startModel();
    model.openMain();
    EXPECT_EQ(hooks.policies, std::vector { app::ActivationPolicy::regular });
    EXPECT_EQ(hooks.mainWindowRequests, 1);
    model.toggleSwitcher();
    EXPECT_TRUE(hooks.panelOpen("switcher"));
    model.toggleSwitcher();
    EXPECT_FALSE(hooks.panelOpen("switcher"));
}

TEST_F(AppModelTest, EverySettingsChangeIsStoredAndApplied)
{
    auto& model = startModel();
    int notices = 0;
    QObject::connect(model.settings(), &app::SettingsModel::changed, [&] { ++notices; });
    model.settings()->setAppearance("light");
    EXPECT_EQ(storedSettings().appearance, app::Appearance::light);
    EXPECT_EQ(hooks.appearances.back(), app::Appearance::light);
    model.settings()->setOnboarded(true);
    EXPECT_TRUE(storedSettings().onboarded);
    EXPECT_EQ(notices, 2);
    model.setShowingSettings(true);
    EXPECT_TRUE(model.showingSettings());
}

TEST_F(AppModelTest, GlobalShortcutsAreRegisteredAgainOnlyWhenTheyChange)
{
    constexpr std::uint32_t ctrlOptCmd = 0x1900;
    app::AppSettings settings;
    settings.shortcuts["1"] = app::Shortcut { 17, 0, "T" }; // no modifier: never global
    storeSettings(settings);
    system.hotKeys.takeByOtherProgram(15, ctrlOptCmd);
    auto& model = startModel();
    EXPECT_TRUE(system.hotKeys.isRegistered(1, ctrlOptCmd));
    EXPECT_FALSE(system.hotKeys.isRegistered(17, 0));
    EXPECT_TRUE(model.settings()->isShortcutUnavailable(2));
    const auto calls = system.hotKeys.registerCalls();

    model.settings()->setAppearance("dark");
    model.settings()->setAutoSnapshotMinutes(10);
    EXPECT_EQ(system.hotKeys.registerCalls(), calls);

    model.settings()->setShortcutsEnabled(false);
    EXPECT_TRUE(system.hotKeys.registrations().empty());
    model.settings()->setShortcutsEnabled(true);
    EXPECT_TRUE(system.hotKeys.isRegistered(1, ctrlOptCmd));
    ASSERT_TRUE(model.settings()->setShortcut(1, 17, 0x0100, "T"));
    EXPECT_TRUE(system.hotKeys.isRegistered(17, 0x0100));
    EXPECT_FALSE(system.hotKeys.isRegistered(1, ctrlOptCmd));

    // While a shortcut is being recorded, the combinations belong to the recorder.
    model.setShortcutsSuspended(true);
    EXPECT_TRUE(system.hotKeys.registrations().empty());
    model.setShortcutsSuspended(false);
    EXPECT_TRUE(system.hotKeys.isRegistered(17, 0x0100));
}

TEST_F(AppModelTest, TheShortcutsStartACaptureAndToggleTheSwitcher)
{
    runningApplication("com.example.editor", "Editor");
    auto& model = startModel();
    system.hotKeys.press(15, 0x1900);
    settle();
    EXPECT_TRUE(hooks.panelOpen("switcher"));
    system.hotKeys.press(15, 0x1900);
    settle();
    EXPECT_FALSE(hooks.panelOpen("switcher"));
    system.hotKeys.press(1, 0x1900);
    settle();
    runFor(1s);
    EXPECT_TRUE(model.draft());
}

TEST_F(AppModelTest, AFreshInstallLaunchesAtLogin)
{
    auto& model = startModel();
    EXPECT_EQ(model.loginItem()->status(), app::LoginItemController::Status::Enabled);
    EXPECT_TRUE(model.updates() != nullptr);
}

TEST_F(AppModelTest, TheLivePreviewRefreshesOneAtATime)
{
    runningApplication("com.example.editor", "Editor");
    auto& model = startModel();
    int changes = 0;
    QObject::connect(&model, &app::AppModel::nowChanged, [&] { ++changes; });
    model.refreshNow();
    model.refreshNow();
    runFor(1s);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.now().applicationCount(), 1);

    model.beginCapture();
    model.refreshNow(); // refused while capturing
    runFor(1s);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(model.draft());
    model.refreshNow(); // a draft under review does not block it
    runFor(1s);
    EXPECT_EQ(changes, 2);

    desk.setTrusted(false);
    runFor(1s);
    model.refreshNow();
    runFor(1s);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(model.now().valid()); // the last preview stays
}
