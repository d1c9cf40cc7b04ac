#include "app/controllers/Toasts.h"
#include "support/AppScene.h"

#include "platform/sim/SimLaunchServices.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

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

// The folder is read on a thread of its own; a model that ends before the scan does waits for
// it, so that no scan reads on with the store's file system once the model (or the program) is
// gone.
TEST_F(AppModelTest, TheModelsEndWaitsForItsScan)
{
    const auto threads = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
            ++count;
        return count;
    };
    for (int i = 0; i < 300; ++i)
        saveWorkspace("Stored " + std::to_string(i));
    const std::size_t before = threads();
    model = std::make_unique<app::AppModel>(
        executor, system.services(), data.path(), hooks, nullptr, app::AppModel::LibraryLoading::inBackground);
    settle(); // the scan starts
    EXPECT_FALSE(model->libraryReady());
    model.reset();
    EXPECT_EQ(threads(), before);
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

// "Restore last session" (menu bar and settings alike) waits for a capture and its review, and
// needs the permission; each change is announced once.
TEST_F(AppModelTest, RestoringTheLastSessionWaitsForTheReviewAndNeedsThePermission)
{
    runningApplication("com.example.editor", "Editor");
    auto& model = startModel();
    int changes = 0;
    QObject::connect(&model, &app::AppModel::canRestoreLastSessionChanged, [&] { ++changes; });
    EXPECT_TRUE(model.canRestoreLastSession());
    model.beginCapture();
    EXPECT_FALSE(model.canRestoreLastSession());
    runFor(1s);
    ASSERT_TRUE(model.draft());
    EXPECT_FALSE(model.canRestoreLastSession());
    EXPECT_TRUE(model.canRestore()); // a workspace's own restore may start beside a review
    model.discardDraft();
    EXPECT_TRUE(model.canRestoreLastSession());
    EXPECT_EQ(changes, 2);

    desk.setTrusted(false);
    runFor(1s);
    EXPECT_FALSE(model.canRestoreLastSession());
    desk.setTrusted(true);
    runFor(1s);
    EXPECT_TRUE(model.canRestoreLastSession());
    EXPECT_EQ(changes, 4);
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

// A settings change that cannot be kept on disk (a full disk, a read-only folder) is told; the
// change still holds for this run.
TEST_F(AppModelTest, ASettingsChangeThatCannotBeKeptIsTold)
{
    auto& model = startModel();
    system.defaults.failWrites("Could not write the settings file /home/demo/.config/Kavelo/Kavelo.conf.");
    model.settings()->setAppearance("light");
    EXPECT_EQ(model.toast(),
        "Couldn't save settings: Could not write the settings file /home/demo/.config/Kavelo/Kavelo.conf.");
    EXPECT_EQ(model.settings()->appearance(), "light");
    EXPECT_EQ(hooks.appearances.back(), app::Appearance::light);
}

TEST_F(AppModelTest, EverySettingsChangeIsStoredAndApplied)
{
    auto& model = startModel();
    model.settings()->setAppearance("light");
    EXPECT_EQ(storedSettings().appearance, app::Appearance::light);
    EXPECT_EQ(hooks.appearances.back(), app::Appearance::light);
    model.settings()->setOnboarded(true);
    EXPECT_TRUE(storedSettings().onboarded);
    model.setShowingSettings(true);
    EXPECT_TRUE(model.showingSettings());
}

// Each change notifies the property it changed and no other, so a view bound to one setting
// follows it without being rebuilt.
TEST_F(AppModelTest, ASettingsChangeNotifiesExactlyItsOwnProperty)
{
    auto& model = startModel();
    auto* settings = model.settings();
    const QMetaObject& meta = *settings->metaObject();
    std::vector<std::pair<std::string, std::unique_ptr<QSignalSpy>>> spies;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const auto property = meta.property(i);
        if (property.hasNotifySignal())
            spies.emplace_back(property.name(), std::make_unique<QSignalSpy>(settings, property.notifySignal()));
    }
    struct Case {
        const char* name;
        std::function<void()> change;
        std::set<std::string> notified;
    };
    const Case cases[] {
        { "appearance", [&] { settings->setAppearance("dark"); }, { "appearance" } },
        { "interval", [&] { settings->setAutoSnapshotMinutes(10); }, { "autoSnapshotMinutes" } },
        { "same interval", [&] { settings->setAutoSnapshotMinutes(10); }, {} },
        { "adapter", [&] { settings->setAdapterEnabled("finder", true); }, { "enabledAdapters" } },
        { "domain", [&] { settings->addExcludedDomain("bank.example"); }, { "excludedDomains" } },
        { "application", [&] { settings->addExcludedBundleIdentifier("com.example.a"); },
            { "excludedBundleIdentifiers" } },
        { "onboarded", [&] { settings->setOnboarded(true); }, { "onboarded" } },
        { "switcher shortcut",
            [&] {
                settings->setShortcut(app::HotKeyAction::switcher, { 17, 0x0100, "T" });
            },
            { "switcherShortcutLabel", "saveShortcutUnavailable", "switcherShortcutUnavailable" } },
        { "switcher default", [&] { settings->resetShortcut(app::HotKeyAction::switcher); },
            { "switcherShortcutLabel", "saveShortcutUnavailable", "switcherShortcutUnavailable" } },
        { "save default", [&] { settings->resetShortcut(app::HotKeyAction::save); }, {} },
        { "shortcuts off", [&] { settings->setShortcutsEnabled(false); },
            { "shortcutsEnabled", "saveShortcutUnavailable", "switcherShortcutUnavailable" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& [name, spy] : spies)
            spy->clear();
        c.change();
        std::set<std::string> notified;
        for (const auto& [name, spy] : spies) {
            EXPECT_LE(spy->count(), 1) << name;
            if (spy->count() > 0)
                notified.insert(name);
        }
        EXPECT_EQ(notified, c.notified);
    }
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
    EXPECT_TRUE(model.settings()->switcherShortcutUnavailable());
    const auto calls = system.hotKeys.registerCalls();

    model.settings()->setAppearance("dark");
    model.settings()->setAutoSnapshotMinutes(10);
    EXPECT_EQ(system.hotKeys.registerCalls(), calls);

    model.settings()->setShortcutsEnabled(false);
    EXPECT_TRUE(system.hotKeys.registrations().empty());
    model.settings()->setShortcutsEnabled(true);
    EXPECT_TRUE(system.hotKeys.isRegistered(1, ctrlOptCmd));
    ASSERT_TRUE(model.settings()->setShortcut(app::HotKeyAction::save, { 17, 0x0100, "T" }));
    EXPECT_TRUE(system.hotKeys.isRegistered(17, 0x0100));
    EXPECT_FALSE(system.hotKeys.isRegistered(1, ctrlOptCmd));

    // While a shortcut is being recorded, the combinations belong to the recorder.
    model.setShortcutsSuspended(true);
    EXPECT_TRUE(system.hotKeys.registrations().empty());
    model.setShortcutsSuspended(false);
    EXPECT_TRUE(system.hotKeys.isRegistered(17, 0x0100));
}

// A combination another program held is tried again whenever the settings or the switcher open,
// so it works once that program lets go; the settings hear of it.
TEST_F(AppModelTest, ARefusedShortcutIsTakenBackWhenSettingsOrTheSwitcherOpen)
{
    constexpr std::uint32_t ctrlOptCmd = 0x1900;
    system.hotKeys.takeByOtherProgram(15, ctrlOptCmd);
    system.hotKeys.takeByOtherProgram(1, ctrlOptCmd);
    auto& model = startModel();
    auto* settings = model.settings();
    ASSERT_TRUE(settings->switcherShortcutUnavailable());
    ASSERT_TRUE(settings->saveShortcutUnavailable());
    int notices = 0;
    QObject::connect(settings, &app::SettingsModel::shortcutAvailabilityChanged, [&] { ++notices; });

    model.setShowingSettings(true); // still held: nothing changes
    EXPECT_TRUE(settings->switcherShortcutUnavailable());
    EXPECT_EQ(notices, 0);
    model.setShowingSettings(false);

    system.hotKeys.releaseByOtherProgram(15, ctrlOptCmd);
    model.setShowingSettings(true);
    EXPECT_FALSE(settings->switcherShortcutUnavailable());
    EXPECT_TRUE(settings->saveShortcutUnavailable());
    EXPECT_TRUE(system.hotKeys.isRegistered(15, ctrlOptCmd));
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(system.hotKeys.press(15, ctrlOptCmd));
    runFor(10ms);
    EXPECT_TRUE(hooks.panelOpen("switcher"));

    system.hotKeys.releaseByOtherProgram(1, ctrlOptCmd);
    model.toggleSwitcher(); // closing it counts as well
    EXPECT_FALSE(settings->saveShortcutUnavailable());
    EXPECT_TRUE(system.hotKeys.isRegistered(1, ctrlOptCmd));
    EXPECT_EQ(notices, 2);

    // Switched off, nothing is tried.
    settings->setShortcutsEnabled(false);
    system.hotKeys.takeByOtherProgram(1, ctrlOptCmd);
    model.setShowingSettings(true);
    EXPECT_TRUE(system.hotKeys.registrations().empty());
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

// The live preview is read again every 4 s while it is shown; a reading that shows what the last
// one showed keeps the preview as it is, and tells no view to draw it again. Any change shows.
TEST_F(AppModelTest, TheLivePreviewChangesOnlyWhenTheDesktopShowsSomethingElse)
{
    runningApplication("com.example.editor", "Editor");
    auto& model = startModel();
    int changes = 0;
    QObject::connect(&model, &app::AppModel::nowChanged, [&] { ++changes; });
    model.refreshNow();
    runFor(1s);
    ASSERT_EQ(changes, 1);
    const app::SnapshotRef first = model.now();
    for (int i = 0; i < 3; ++i) {
        runFor(4s);
        model.refreshNow();
        runFor(1s);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.now(), first);

    // Another application, then another window of one: each a new preview.
    const auto viewer = runningApplication("com.example.viewer", "Viewer");
    model.refreshNow();
    runFor(1s);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(model.now().applicationCount(), 2);
    const int windows = model.now().windowCount();
    desk.addWindow({ .pid = viewer, .frame = Rect(40, 40, 600, 400), .title = "Viewer 2" });
    model.refreshNow();
    runFor(1s);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(model.now().windowCount(), windows + 1);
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
    runningApplication("com.example.viewer", "Viewer");
    model.refreshNow(); // a draft under review does not block it
    runFor(1s);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(model.now().applicationCount(), 2);

    desk.setTrusted(false);
    runFor(1s);
    model.refreshNow();
    runFor(1s);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(model.now().valid()); // the last preview stays
}
