// The settings screen as a person uses it: the real QML with the real model on the simulated
// desktop, offscreen, driven by clicks and keys.
#include "engine/adapters/AppleScript.h"
#include "platform/sim/SimScriptHost.h"
#include "support/AppScene.h"
#include "ui/settings/RecorderSession.h"
#include "ui/shell/DockPresence.h"
#include "ui/shell/Shell.h"
#include "ui/shell/ShellModules.h"
#include "ui/support/Eventually.h"
#include "ui/support/QmlHarness.h"
#include "ui/theme/Theme.h"

#include <QAccessible>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <thread>

namespace kavelo::testing {
namespace {

using namespace std::chrono_literals;

class SettingsViewTest : public ::testing::Test, public AppScene {
protected:
    SettingsViewTest() { ui::registerShellModules(); }
    ~SettingsViewTest() override
    {
        harness.reset();
        if (shell)
            shell->closeAll();
        model.reset();
    }

    // The model with the shell as its views, so appearance changes reach the theme.
    app::AppModel& start()
    {
        shell = std::make_unique<ui::Shell>(harness->engine(), dock);
        model = std::make_unique<app::AppModel>(executor, system.services(), data.path(), *shell);
        shell->setModel(model.get());
        settle();
        return *model;
    }

    // A new settings screen (as the library makes one each time it shows the settings).
    QQuickItem* open(QSize size = QSize(820, 900))
    {
        QQuickItem* item
            = harness->load("Kavelo.Settings", "SettingsView", { { "model", QVariant::fromValue(model.get()) } }, size);
        test::QmlHarness::wait(50);
        return item;
    }

    // Through the visual tree of the whole window, so that items a Repeater made and the
    // contents of popups are found too.
    QQuickItem* find(const QString& name) const { return test::QmlHarness::findIn(harness->window(), name); }
    void click(const QString& name)
    {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        ASSERT_TRUE(item->isVisible()) << name.toStdString();
        harness->click(item);
        test::QmlHarness::wait(20);
        settle();
    }
    void showPane(const QString& title) { click("pane" + title); }
    QString text(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString("<missing " + name + ">");
    }
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(harness->window(), c.toLatin1());
        test::QmlHarness::wait(10);
    }
    // The stand-in for a new start of the program: a new model over the same stored data.
    void restart()
    {
        harness.reset();
        if (shell)
            shell->closeAll();
        shell.reset();
        model.reset();
        harness = std::make_unique<test::QmlHarness>();
        start();
    }

    std::unique_ptr<test::QmlHarness> harness = std::make_unique<test::QmlHarness>();
    ui::DockPresence dock;
    std::unique_ptr<ui::Shell> shell;
};

void onboarded(AppScene& scene, const std::function<void(app::AppSettings&)>& change = {})
{
    app::AppSettings settings;
    settings.onboarded = true;
    if (change)
        change(settings);
    scene.storeSettings(settings);
}

TEST_F(SettingsViewTest, PanesSwitchAndANewScreenStartsOnGeneral)
{
    onboarded(*this);
    start();
    open();
    EXPECT_NE(find("generalSettings"), nullptr);
    EXPECT_EQ(find("panePicker")->property("selection").toString(), "General");

    for (const QString pane : { "Integrations", "Privacy", "About" }) {
        showPane(pane);
        EXPECT_EQ(find("panePicker")->property("selection").toString(), pane);
    }
    EXPECT_EQ(find("generalSettings"), nullptr);
    EXPECT_EQ(text("aboutName"), "Kavelo");
    EXPECT_TRUE(text("aboutVersion").startsWith("Version "));
    showPane("Privacy");
    ASSERT_NE(find("privacySettings"), nullptr);

    open();
    EXPECT_NE(find("generalSettings"), nullptr);
    EXPECT_EQ(find("privacySettings"), nullptr);
}

TEST_F(SettingsViewTest, ChoosingAThemeStoresItAndChangesThePalette)
{
    onboarded(*this);
    start();
    auto* theme = ui::Theme::of(harness->engine());
    ASSERT_NE(theme, nullptr);
    open();
    const QColor before = theme->canvas();
    click("themeDark");
    EXPECT_EQ(storedSettings().appearance, app::Appearance::dark);
    EXPECT_TRUE(theme->dark());
    EXPECT_NE(theme->canvas(), before);
    EXPECT_EQ(find("themePicker")->property("selection").toString(), "dark");
    click("themeLight");
    EXPECT_FALSE(theme->dark());
    EXPECT_EQ(theme->canvas(), before);
}

TEST_F(SettingsViewTest, TheIntervalIsStoredAndShownAfterARestart)
{
    onboarded(*this);
    start();
    open();
    EXPECT_EQ(text("intervalPicker"), "Off");
    click("intervalPicker");
    // The menu checks the interval in force, and only it.
    const auto checkedItems = [&] {
        QStringList checked;
        for (int i = 0; QQuickItem* item = find(QStringLiteral("intervalPickerItem%1").arg(i)); ++i) {
            if (item->property("checked").toBool())
                checked << item->property("text").toString();
        }
        return checked;
    };
    EXPECT_EQ(checkedItems(), QStringList { "Off" });
    click("intervalPickerItem2");
    EXPECT_EQ(storedSettings().autoSnapshotMinutes, 10);
    EXPECT_EQ(text("intervalPicker"), "Every 10 minutes");

    restart();
    open();
    EXPECT_EQ(text("intervalPicker"), "Every 10 minutes");
    click("intervalPicker");
    EXPECT_EQ(checkedItems(), QStringList { "Every 10 minutes" });
}

TEST_F(SettingsViewTest, GlobalShortcutsOffDimsTheRecordersAndRegistersNothing)
{
    onboarded(*this);
    start();
    open();
    EXPECT_FALSE(system.hotKeys.registrations().empty());
    click("globalShortcuts");
    EXPECT_FALSE(storedSettings().shortcutsEnabled);
    EXPECT_TRUE(system.hotKeys.registrations().empty());
    for (const QString name : { "recorder1", "recorder2" }) {
        QQuickItem* recorder = find(name);
        ASSERT_NE(recorder, nullptr);
        EXPECT_FALSE(recorder->isEnabled());
        EXPECT_DOUBLE_EQ(recorder->opacity(), 0.45);
        click(name);
        EXPECT_FALSE(recorder->property("recording").toBool());
    }
    EXPECT_TRUE(system.hotKeys.registrations().empty());

    click("globalShortcuts");
    EXPECT_EQ(system.hotKeys.registrations().size(), 2u);
    EXPECT_DOUBLE_EQ(find("recorder1")->opacity(), 1.0);
}

TEST_F(SettingsViewTest, RecordingAShortcutSuspendsTheHotKeysAndStoresTheNewCombination)
{
    onboarded(*this);
    start();
    open();
    QAccessible::setActive(true);
    QQuickItem* recorder = find("recorder1");
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->property("label").toString(), "Meta+Ctrl+Alt+S");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(recorder)->text(QAccessible::Name), "Shortcut Meta+Ctrl+Alt+S");
    // The chip is in the interface's one family, as the key caps are, recording or not.
    const std::string family = ui::Theme::systemFont(11, QFont::Normal).family().toStdString();
    const auto chipFamily = [&] {
        return test::QmlHarness::findIn(recorder, "shortcutText")
            ->property("font")
            .value<QFont>()
            .family()
            .toStdString();
    };
    EXPECT_EQ(chipFamily(), family);

    click("recorder1");
    EXPECT_TRUE(recorder->property("recording").toBool());
    EXPECT_EQ(text("shortcutText"), "Press keys…");
    EXPECT_EQ(chipFamily(), family);
    // While it records, the global hot keys are given back.
    EXPECT_TRUE(system.hotKeys.registrations().empty());

    auto* session = recorder->findChild<ui::RecorderSession*>();
    ASSERT_NE(session, nullptr);
    // Refused, each with the beep, and recording goes on: no modifier, a common command, the
    // switcher's combination.
    harness->key(Qt::Key_K);
    harness->key(Qt::Key_K, Qt::ShiftModifier);
    harness->key(Qt::Key_C, Qt::ControlModifier);
    harness->key(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(session->refusedCount(), 4);
    EXPECT_EQ(system.windows.beeps(), 4);
    EXPECT_TRUE(recorder->property("recording").toBool());
    EXPECT_TRUE(storedSettings().shortcuts.empty());

    harness->key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    EXPECT_FALSE(recorder->property("recording").toBool());
    const app::Shortcut recorded { 40, 0x0300, "K" };
    EXPECT_EQ(storedSettings().shortcuts.at("1"), recorded);
    EXPECT_EQ(recorder->property("label").toString(), "Ctrl+Shift+K");
    EXPECT_TRUE(system.hotKeys.isRegistered(40, 0x0300));
    EXPECT_EQ(system.hotKeys.registrations().size(), 2u);

    // Escape leaves it as it is; Delete goes back to the default, which removes the entry.
    click("recorder1");
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(recorder->property("recording").toBool());
    EXPECT_EQ(storedSettings().shortcuts.at("1"), recorded);
    click("recorder1");
    harness->key(Qt::Key_Backspace);
    settle();
    EXPECT_FALSE(storedSettings().shortcuts.contains("1"));
    EXPECT_EQ(recorder->property("label").toString(), "Meta+Ctrl+Alt+S");
}

// The other action's combination is refused, and its row says why while the recording lasts.
TEST_F(SettingsViewTest, TheOtherActionsCombinationIsRefusedAndTheRowSaysWhy)
{
    onboarded(*this);
    start();
    open();
    QQuickItem* row = find("shortcutRow2");
    ASSERT_NE(row, nullptr);
    click("recorder2");
    harness->key(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_TRUE(find("recorder2")->property("recording").toBool());
    EXPECT_EQ(system.windows.beeps(), 1);
    EXPECT_EQ(row->property("subtitle").toString(), "Already used for Save current desktop");
    EXPECT_EQ(find("shortcutRow1")->property("subtitle").toString(), "");
    test::QmlHarness::wait(50);
    const QImage picture = harness->grab();
    if (const auto dir = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !dir.isEmpty())
        picture.save(dir + "/settings-shortcut-refused.png");

    // A refusal the beep alone answers says nothing; Escape ends the recording and its note.
    harness->key(Qt::Key_K);
    EXPECT_EQ(row->property("subtitle").toString(), "");
    harness->key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(row->property("subtitle").toString(), "");
    harness->key(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(row->property("subtitle").toString(), "Already used for Save current desktop");
    harness->key(Qt::Key_Escape);
    EXPECT_FALSE(find("recorder2")->property("recording").toBool());
    EXPECT_EQ(row->property("subtitle").toString(), "");
    EXPECT_TRUE(storedSettings().shortcuts.empty());
}

// A combination another program holds is named as taken on its row; when that program lets go,
// the settings opening again take it back and the note goes.
TEST_F(SettingsViewTest, AShortcutAnotherProgramHoldsIsTakenUntilItIsFreeAndTheSettingsOpen)
{
    onboarded(*this);
    system.hotKeys.takeByOtherProgram(15, 0x1900);
    start();
    model->setShowingSettings(true);
    open();
    const QString taken = "Taken by another app — pick a different combination.";
    ASSERT_NE(find("shortcutRow2"), nullptr);
    EXPECT_EQ(find("shortcutRow2")->property("subtitle").toString(), taken);
    EXPECT_EQ(find("shortcutRow1")->property("subtitle").toString(), "");

    system.hotKeys.releaseByOtherProgram(15, 0x1900);
    model->setShowingSettings(false);
    model->setShowingSettings(true);
    EXPECT_EQ(find("shortcutRow2")->property("subtitle").toString(), "");
    EXPECT_TRUE(system.hotKeys.isRegistered(15, 0x1900));
}

TEST_F(SettingsViewTest, OneRecorderAtATimeAndLeavingThePaneStopsIt)
{
    onboarded(*this);
    start();
    open();
    QQuickItem* save = find("recorder1");
    QQuickItem* switcher = find("recorder2");
    click("recorder1");
    click("recorder2");
    EXPECT_FALSE(save->property("recording").toBool());
    EXPECT_TRUE(switcher->property("recording").toBool());
    EXPECT_TRUE(system.hotKeys.registrations().empty());
    harness->key(Qt::Key_Escape);
    EXPECT_EQ(system.hotKeys.registrations().size(), 2u);

    // Leaving the pane while recording stops it and brings the hot keys back.
    click("recorder1");
    EXPECT_TRUE(system.hotKeys.registrations().empty());
    showPane("About");
    EXPECT_EQ(ui::RecorderSession::active(), nullptr);
    EXPECT_EQ(system.hotKeys.registrations().size(), 2u);
}

// Turning the shortcuts off while one records dims the recorder but leaves it recording: the
// keys that end a recording still end it, each as it does on an enabled one, and the hot keys
// stay off afterwards. A disabled recorder starts no recording.
TEST_F(SettingsViewTest, ADisabledRecorderRecordsOnUntilAKeyOrLeavingEndsIt)
{
    struct Case {
        const char* name;
        std::function<void(test::QmlHarness&)> press;
        const char* label;
    };
    const std::vector<Case> cases {
        { "Escape", [](test::QmlHarness& h) { h.key(Qt::Key_Escape); }, "Ctrl+Shift+J" },
        { "a combination", [](test::QmlHarness& h) { h.key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier); },
            "Ctrl+Shift+K" },
        { "Delete", [](test::QmlHarness& h) { h.key(Qt::Key_Backspace); }, "Meta+Ctrl+Alt+S" },
    };
    onboarded(*this, [](app::AppSettings& s) { s.shortcuts["1"] = app::Shortcut { 38, 0x0300, "J" }; });
    start();
    open();
    QQuickItem* recorder = find("recorder1");
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        click("recorder1");
        ASSERT_TRUE(recorder->property("recording").toBool());
        click("globalShortcuts");
        EXPECT_FALSE(recorder->isEnabled());
        EXPECT_DOUBLE_EQ(recorder->opacity(), 0.45);
        EXPECT_TRUE(recorder->property("recording").toBool());
        EXPECT_EQ(text("shortcutText"), "Press keys…");
        if (const auto dir = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
            !dir.isEmpty() && each.label == cases[0].label)
            harness->grab().save(dir + "/settings-disabled-recorder-recording.png");
        // Refused keys are still taken by the recording: K reaches nothing.
        harness->key(Qt::Key_K);
        EXPECT_TRUE(recorder->property("recording").toBool());
        each.press(*harness);
        settle();
        EXPECT_FALSE(recorder->property("recording").toBool());
        EXPECT_EQ(ui::RecorderSession::active(), nullptr);
        EXPECT_EQ(recorder->property("label").toString(), each.label);
        EXPECT_TRUE(system.hotKeys.registrations().empty());
        // A click on the disabled recorder starts nothing.
        harness->click(recorder);
        EXPECT_FALSE(recorder->property("recording").toBool());
        click("globalShortcuts");
        EXPECT_EQ(system.hotKeys.registrations().size(), 2u);
    }

    // Leaving the pane ends a disabled recorder's recording too.
    click("recorder1");
    click("globalShortcuts");
    ASSERT_TRUE(find("recorder1")->property("recording").toBool());
    showPane("About");
    EXPECT_EQ(ui::RecorderSession::active(), nullptr);
    EXPECT_TRUE(system.hotKeys.registrations().empty());
}

TEST_F(SettingsViewTest, DeleteHistoryDeletesAtOnce)
{
    runningApplication("com.example.notes", "Notes");
    onboarded(*this, [](app::AppSettings& s) { s.autoSnapshotMinutes = 5; });
    auto& model = start();
    runFor(5min);
    ASSERT_GE(model.sessions()->count(), 1);
    open();
    ASSERT_TRUE(find("lastSavedRow")->isVisible());

    click("deleteHistory");
    EXPECT_EQ(model.sessions()->count(), 0);
    EXPECT_FALSE(find("lastSavedRow")->isVisible());
}

// Another program (a sync tool, a person in the file manager) changes the session history while
// the settings show it: its folder removed, made again with a record in it, a record added. The
// rows and the times offered show what the folder holds now; "Restore last session" restored a
// session whose files were gone.
TEST_F(SettingsViewTest, TheSessionHistoryShownIsWhatItsFolderHoldsNow)
{
    onboarded(*this);
    const auto sessions = data.path() / "sessions";
    WorkspaceSnapshot session;
    session.applications.push_back(ApplicationSnapshot("com.example.notes", "Notes", std::nullopt, {}, {}));
    ASSERT_TRUE(history().save(session));
    auto& model = start();
    ASSERT_EQ(model.sessions()->count(), 1);
    open();
    ASSERT_TRUE(find("lastSavedRow")->isVisible());
    const auto times = [&] { return find("restoreEarlier")->property("entries").toStringList().size(); };
    EXPECT_EQ(times(), 1);

    std::filesystem::remove_all(sessions);
    ASSERT_TRUE(system.folders.change(data.path()));
    runFor(1s);
    EXPECT_EQ(model.sessions()->count(), 0);
    EXPECT_FALSE(find("lastSavedRow")->isVisible());

    ASSERT_TRUE(history().save(session));
    ASSERT_TRUE(system.folders.change(data.path()));
    runFor(1s);
    EXPECT_EQ(model.sessions()->count(), 1);
    EXPECT_TRUE(find("lastSavedRow")->isVisible());

    session.applications.push_back(ApplicationSnapshot("com.example.mail", "Mail", std::nullopt, {}, {}));
    ASSERT_TRUE(history().save(session)); // the first record archived
    ASSERT_TRUE(system.folders.change(sessions));
    runFor(1s);
    EXPECT_EQ(model.sessions()->count(), 2);
    EXPECT_EQ(times(), 2);
}

// The screen scrolled down to the last session by Tab: Space on "Restore last session" starts the
// restore and the screen stays where it was, though the button, disabled while the restore runs,
// gives up the keyboard focus. (The focus fell back to the pane, whose top the screen showed.)
TEST_F(SettingsViewTest, RestoringTheLastSessionLeavesTheScreenWhereItWas)
{
    runningApplication("com.example.notes", "Notes");
    onboarded(*this, [](app::AppSettings& s) { s.autoSnapshotMinutes = 5; });
    auto& model = start();
    runFor(5min);
    ASSERT_GE(model.sessions()->count(), 1);
    open(QSize(820, 480));
    QQuickItem* scroller = find("settingsScroller");
    QQuickItem* button = find("restoreLastSession");
    ASSERT_NE(scroller, nullptr);
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < 30 && harness->window()->activeFocusItem() != button; ++i)
        harness->key(Qt::Key_Tab);
    ASSERT_EQ(harness->window()->activeFocusItem(), button);
    const qreal scrolled = scroller->property("contentY").toReal();
    ASSERT_GT(scrolled, 0);

    QSignalSpy restoring(&model, &app::AppModel::restoreRunChanged);
    harness->key(Qt::Key_Space);
    settle();
    EXPECT_GE(restoring.count(), 1);
    test::QmlHarness::wait(50);
    EXPECT_DOUBLE_EQ(scroller->property("contentY").toReal(), scrolled);
    runFor(30s);
}

TEST_F(SettingsViewTest, IntegrationsSwitchOnAndOff)
{
    onboarded(*this, [](app::AppSettings& s) { s.enabledAdapters = { "retired" }; });
    start();
    open();
    showPane("Integrations");
    EXPECT_EQ(find("adapterRow_finder")->property("title").toString(), "Finder");
    EXPECT_FALSE(find("adapter_finder")->property("checked").toBool());
    click("adapter_finder");
    EXPECT_EQ(storedSettings().enabledAdapters, (app::AppSettings::TextSet { "finder", "retired" }));
    EXPECT_TRUE(find("adapter_finder")->property("checked").toBool());
    click("adapter_finder");
    EXPECT_EQ(storedSettings().enabledAdapters, (app::AppSettings::TextSet { "retired" }));
}

// The "Updates" group as a person meets it with and without an update feed in the build: without
// one, the texts say so, the switch and the button cannot be used, and resting the pointer on the
// disabled button shows why in its tooltip.
TEST_F(SettingsViewTest, WithoutAnUpdateFeedTheUpdatesGroupSaysSo)
{
    for (const bool feed : { true, false }) {
        SCOPED_TRACE(feed ? "feed" : "no feed");
        system.updater.setHasFeed(feed);
        system.updater.setCanCheck(feed);
        system.updater.setAutomaticChecks(false);
        onboarded(*this);
        restart();
        open();
        QQuickItem* button = find("updateButton");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->property("text").toString(), "Check for Updates…");
        EXPECT_EQ(button->isEnabled(), feed);
        EXPECT_EQ(find("updateRow")->property("subtitle").toString(),
            feed ? "" : "This build has no update feed, so it cannot check.");
        EXPECT_EQ(find("automaticUpdatesRow")->property("subtitle").toString(),
            feed ? "Check hourly for a newer version of Kavelo." : "Off: this build has no update feed.");

        click("automaticUpdates");
        EXPECT_EQ(system.updater.automaticChecks(), feed);
        const int checks = system.updater.userChecks();
        click("updateButton");
        EXPECT_EQ(system.updater.userChecks(), checks + (feed ? 1 : 0));
        system.updater.setAutomaticChecks(false);

        QObject* tip = nullptr;
        for (auto* object : harness->root()->findChildren<QObject*>()) {
            if (object->objectName() == "updateButtonTip")
                tip = object;
        }
        ASSERT_NE(tip, nullptr);
        harness->moveMouse(button->mapToScene(QPointF(button->width() / 2, button->height() / 2)));
        if (feed) {
            test::QmlHarness::wait(700);
            EXPECT_FALSE(tip->property("opened").toBool()); // nothing to explain
        } else {
            KAVELO_ASSERT_EVENTUALLY(tip->property("opened").toBool(), 3000);
            EXPECT_EQ(tip->property("text").toString(), "This build has no update feed");
        }
        harness->moveMouse(QPointF(2, 2));
    }
}

// The notes under the groups as the person reads them, pane by pane: each says what holds on this
// computer without referring to anything not said, and no text of any pane names a variable of the
// program's environment (the update feed's is in the README).
TEST_F(SettingsViewTest, GroupNotesReadAsTheyShouldHere)
{
    system.updater.setHasFeed(false);
    onboarded(*this);
    start();
    open();
    const std::map<QString, QString> expected {
        { "Context integrations",
            "Each integration is off by default. The simulated desktop asks for no permission when one is first "
            "used; an application can still refuse it. Window positions work without any of these." },
        { "Never capture",
            "Password managers and system security windows are always excluded. You can also untick individual "
            "windows when saving." },
        { "Excluded websites",
            "Kavelo skips matching domains and all of their subdomains when capturing browser context." },
        { "Your data",
            "Workspaces are plain JSON on this computer. Nothing is uploaded, and window titles, paths and URLs are "
            "never written to logs." },
    };
    std::map<QString, QString> notes;
    QStringList internal;
    for (const QString pane : { "General", "Integrations", "Privacy", "About" }) {
        showPane(pane);
        std::vector<QQuickItem*> pending { harness->window()->contentItem() };
        while (!pending.empty()) {
            QQuickItem* item = pending.back();
            pending.pop_back();
            const auto children = item->childItems();
            pending.insert(pending.end(), children.begin(), children.end());
            if (!item->isVisible())
                continue;
            if (item->property("footer").isValid() && item->property("title").isValid())
                notes[item->property("title").toString()] = item->property("footer").toString();
            for (const char* property : { "text", "subtitle", "footer" }) {
                const QString shown = item->property(property).toString();
                if (shown.contains("KAVELO_"))
                    internal << pane + ": " + shown;
            }
        }
    }
    for (const auto& [group, note] : expected)
        EXPECT_EQ(notes[group].toStdString(), note.toStdString()) << group.toStdString();
    EXPECT_TRUE(internal.isEmpty()) << internal.join('\n').toStdString();
}

class SettingsCaptureTest : public SettingsViewTest {
protected:
    sim::SimScriptHost host { desk };
};

TEST_F(SettingsCaptureTest, ExcludedApplicationAndWebsiteAreLeftOutOfTheNextCapture)
{
    runningApplication("com.example.notes", "Notes");
    runningApplication("com.example.editor", "Editor");
    const auto chrome = desk.addApplication({ .bundleIdentifier = "com.google.Chrome", .name = "Google Chrome" }).pid;
    sim::BrowserWindowState tabs;
    tabs.tabs = { "https://a.test/", "https://docs.Example.com/page", "https://example.com/" };
    host.addBrowserWindow({ .pid = chrome, .frame = Rect(0, 30, 800, 600), .title = "window" }, tabs);
    onboarded(*this, [](app::AppSettings& s) { s.enabledAdapters = { "chromium" }; });
    auto& model = start();
    open();
    showPane("Privacy");
    QAccessible::setActive(true);

    click("excludeRunningApp");
    // The menu: the regular applications by name.
    EXPECT_EQ(text("runningApp0"), "Editor");
    EXPECT_EQ(text("runningApp1"), "Google Chrome");
    EXPECT_EQ(text("runningApp2"), "Notes");
    // Each with its application's icon before its name, as the excluded ones are listed (the
    // entries were names alone).
    for (const auto& [entry, bundle] : { std::pair { "runningApp0", "com.example.editor" },
             std::pair { "runningApp1", "com.google.Chrome" }, std::pair { "runningApp2", "com.example.notes" } }) {
        SCOPED_TRACE(entry);
        QQuickItem* item = find(entry);
        ASSERT_NE(item, nullptr);
        QQuickItem* icon = test::QmlHarness::findIn(item, "menuItemIcon");
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(icon->isVisible());
        EXPECT_EQ(icon->property("bundleIdentifier").toString(), bundle);
        auto* label = item->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(label, nullptr);
        const QRectF iconRect = icon->mapRectToItem(item, QRectF(0, 0, icon->width(), icon->height()));
        EXPECT_GE(label->x() + label->property("leftPadding").toReal(), iconRect.right());
        EXPECT_GT(iconRect.width(), 0);
    }
    if (const auto dir = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        auto* theme = ui::Theme::of(harness->engine());
        for (const char* look : { "light", "dark" }) {
            theme->setAppearance(QString::fromLatin1(look));
            test::QmlHarness::wait(300); // the menu's opening transition
            harness->grab().save(dir + "/settings-exclude-app-menu-" + look + ".png");
        }
        theme->setAppearance(QStringLiteral("system"));
    }
    click("runningApp2");
    EXPECT_EQ(storedSettings().excludedBundleIdentifiers, (app::AppSettings::TextSet { "com.example.notes" }));
    QQuickItem* remove = find("removeApp_com.example.notes");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(remove)->text(QAccessible::Name), "Remove com.example.notes");

    // The website field: the address becomes its host in the form capture compares.
    EXPECT_FALSE(find("excludeDomain")->isEnabled());
    find("domainField")->forceActiveFocus();
    type("  HTTPS://Example.COM/path ");
    EXPECT_TRUE(find("excludeDomain")->isEnabled());
    click("excludeDomain");
    EXPECT_EQ(storedSettings().excludedDomains, (app::AppSettings::TextSet { "example.com" }));
    EXPECT_EQ(text("domainField"), "");
    EXPECT_FALSE(find("excludeDomain")->isEnabled());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find("removeDomain_example.com"))->text(QAccessible::Name),
        "Allow example.com");
    // The × buttons sit inside their rows, within the card's inset.
    for (const auto& [button, row] : { std::pair { "removeApp_com.example.notes", "excludedApp_com.example.notes" },
             std::pair { "removeDomain_example.com", "excludedDomain_example.com" } }) {
        SCOPED_TRACE(button);
        const auto rect = [&](const char* name) {
            QQuickItem* item = find(name);
            return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
        };
        EXPECT_FALSE(rect(button).isEmpty());
        EXPECT_LE(rect(button).right(), rect(row).right() - 14 + 0.5);
        EXPECT_GE(rect(button).left(), rect(row).left());
    }

    model.beginCapture();
    for (int i = 0; i < 100 && !model.draft(); ++i)
        runFor(100ms);
    ASSERT_NE(model.draft(), nullptr);
    const auto& snapshot = model.draft()->snapshot().get();
    std::vector<std::string> names;
    for (const auto& application : snapshot.applications) {
        names.push_back(application.name);
        if (application.bundleIdentifier == "com.google.Chrome") {
            ASSERT_TRUE(application.context);
            std::vector<std::string> addresses;
            for (const auto& window : application.context->windows) {
                for (const auto& url : window.urls)
                    addresses.push_back(url.text());
            }
            EXPECT_EQ(addresses, std::vector<std::string> { "https://a.test/" });
        }
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "Notes"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Editor"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Google Chrome"), 1);
}

TEST_F(SettingsViewTest, DeleteEverythingCancelKeepsAllConfirmEmptiesTheLibraryKeepsTheExclusions)
{
    onboarded(*this, [](app::AppSettings& s) {
        s.excludedBundleIdentifiers = { "com.example.secret" };
        s.excludedDomains = { "example.com" };
    });
    saveWorkspace("Work");
    saveWorkspace("Play");
    auto& model = start();
    ASSERT_EQ(model.workspaces()->count(), 2);
    open();
    showPane("Privacy");

    click("deleteAllData");
    QObject* dialog = harness->root()->findChild<QObject*>("confirmDeleteAll");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), "Delete all saved workspaces?");
    EXPECT_EQ(text("confirmDeleteAllConfirm"), "Delete Everything");
    click("confirmDeleteAllCancel");
    EXPECT_FALSE(dialog->property("visible").toBool());
    EXPECT_EQ(model.workspaces()->count(), 2);

    click("deleteAllData");
    {
        // The files held back on the write queue: the library is empty at once, and the pane says
        // the deletion is under way and offers no other.
        std::promise<void> release;
        std::promise<void> taken;
        std::thread holder([store = store(), released = release.get_future(), &taken] {
            const auto lock = store.lockForWriting();
            taken.set_value();
            released.wait_for(30s);
        });
        taken.get_future().wait();
        click("confirmDeleteAllConfirm");
        EXPECT_EQ(model.workspaces()->count(), 0);
        EXPECT_TRUE(model.deletingAllData());
        EXPECT_EQ(find("deleteAllDataRow")->property("subtitle").toString(), "Deleting all workspace data…");
        EXPECT_FALSE(find("deleteAllData")->isEnabled());
        release.set_value();
        holder.join();
    }
    finishWrites();
    EXPECT_EQ(model.toast(), "Deleted all workspace data");
    EXPECT_EQ(find("deleteAllDataRow")->property("subtitle").toString(), "");
    EXPECT_TRUE(find("deleteAllData")->isEnabled());
    EXPECT_EQ(model.workspaces()->count(), 0);
    EXPECT_FALSE(std::filesystem::exists(data.path() / "workspaces"));
    EXPECT_EQ(storedSettings().excludedBundleIdentifiers, (app::AppSettings::TextSet { "com.example.secret" }));
    EXPECT_EQ(storedSettings().excludedDomains, (app::AppSettings::TextSet { "example.com" }));
    EXPECT_NE(find("excludedApp_com.example.secret"), nullptr);
    EXPECT_NE(find("excludedDomain_example.com"), nullptr);
}

// Each pane drawn with some content; with KAVELO_SCREENSHOT_DIR set (scripts/screenshots) the
// pictures are saved there as settings-<pane>.png.
TEST_F(SettingsViewTest, Pictures)
{
    runningApplication("com.example.notes", "Notes");
    onboarded(*this, [](app::AppSettings& s) {
        s.autoSnapshotMinutes = 10;
        s.excludedBundleIdentifiers = { "com.example.notes" };
        s.excludedDomains = { "bank.example.com" };
        s.enabledAdapters = { "chromium" };
    });
    system.updater.setHasFeed(false); // as the build scripts/run makes
    start();
    runFor(1min);
    open();
    const QString folder = qEnvironmentVariable("KAVELO_SCREENSHOT_DIR");
    for (const QString pane : { "General", "Integrations", "Privacy", "About" }) {
        showPane(pane);
        test::QmlHarness::wait(300);
        const QImage picture = harness->grab();
        EXPECT_FALSE(test::QmlHarness::isBlank(picture)) << pane.toStdString();
        if (!folder.isEmpty()) {
            EXPECT_TRUE(picture.save(folder + "/settings-" + pane.toLower() + ".png"));
        }
    }
}

} // namespace
} // namespace kavelo::testing
