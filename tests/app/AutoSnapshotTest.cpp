#include "support/AppScene.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::testing;
using namespace std::chrono_literals;
using Apps = std::vector<std::string>;

namespace {

class AutoSnapshotTest : public AppTest {
public:
    AutoSnapshotTest() { runningApplication("com.example.editor", "Editor"); }

    // Makes every capture take virtual time (each accessibility call 100 ms), so that a change
    // scheduled on the desktop happens in the middle of one.
    void slowCaptures() { desk.options().accessibilityCallTime = 100ms; }
    // Runs `change` during the next capture.
    void duringCapture(std::function<void()> change)
    {
        desk.schedule(50ms, [change = std::move(change)](sim::SimDesktop&) { change(); });
    }
};

} // namespace

TEST_F(AutoSnapshotTest, SwitchingOnFromOffTakesOneAtOnceThenOneEveryInterval)
{
    storeInterval(0);
    auto& model = startModel();
    model.settings()->setAutoSnapshotMinutes(10);
    runFor(1s);
    EXPECT_EQ(latestSession(), Apps { "Editor" });
    EXPECT_EQ(model.sessions()->count(), 1);

    runningApplication("com.example.mail", "Mail");
    runFor(9min);
    EXPECT_EQ(latestSession(), Apps { "Editor" });
    runFor(1min);
    EXPECT_EQ(latestSession(), (Apps { "Editor", "Mail" }));
    EXPECT_EQ(model.sessions()->count(), 2); // the former latest record is archived
    EXPECT_EQ(model.autoSnapshotError(), "");
}

TEST_F(AutoSnapshotTest, AtLaunchAndOnAChangeOfIntervalTheCountStartsOver)
{
    storeInterval(30);
    auto& model = startModel();
    runFor(29min);
    EXPECT_TRUE(latestSession().empty());
    runFor(1min);
    EXPECT_EQ(latestSession(), Apps { "Editor" });

    runningApplication("com.example.mail", "Mail");
    runFor(5min);
    model.settings()->setAutoSnapshotMinutes(10); // no snapshot at once from 30 to 10
    runFor(9min);
    EXPECT_EQ(latestSession(), Apps { "Editor" });
    runFor(1min);
    EXPECT_EQ(latestSession(), (Apps { "Editor", "Mail" }));

    // Another setting leaves the timer alone.
    runningApplication("com.example.notes", "Notes");
    runFor(5min);
    model.settings()->addExcludedDomain("bank.example");
    runFor(5min);
    EXPECT_EQ(latestSession(), (Apps { "Editor", "Mail", "Notes" }));
}

TEST_F(AutoSnapshotTest, NothingBeforeOnboardingWithoutTrustOrWhileADraftIsOpen)
{
    app::AppSettings settings;
    settings.autoSnapshotMinutes = 5;
    storeSettings(settings);
    auto& model = startModel();
    runFor(5min);
    EXPECT_TRUE(latestSession().empty());

    model.settings()->setOnboarded(true);
    desk.setTrusted(false);
    runFor(5min);
    EXPECT_TRUE(latestSession().empty());

    desk.setTrusted(true);
    runFor(1s);
    model.beginCapture();
    runFor(1s);
    ASSERT_TRUE(model.draft());
    EXPECT_FALSE(model.canRelaunchForUpdate());
    runFor(5min);
    const auto notice = system.power.fire(platform::PowerEvent::willSleep);
    settle();
    EXPECT_EQ(system.power.doneCalls(notice), 1);
    EXPECT_TRUE(latestSession().empty());
    model.discardDraft();
    runFor(5min);
    EXPECT_EQ(latestSession(), Apps { "Editor" });
}

TEST_F(AutoSnapshotTest, AChangeDuringACaptureDropsItsResult)
{
    struct Case {
        const char* name;
        std::function<void(app::AppModel&, sim::SimDesktop&)> change;
        bool sessionsEmptied;
    };
    const Case cases[] {
        { "switched off", [](app::AppModel& m, sim::SimDesktop&) { m.settings()->setAutoSnapshotMinutes(0); }, false },
        { "another interval", [](app::AppModel& m, sim::SimDesktop&) { m.settings()->setAutoSnapshotMinutes(60); },
            false },
        { "another setting", [](app::AppModel& m, sim::SimDesktop&) { m.settings()->addExcludedDomain("a.example"); },
            false },
        { "trust lost", [](app::AppModel&, sim::SimDesktop& desk) { desk.setTrusted(false); }, false },
        { "history deleted", [](app::AppModel& m, sim::SimDesktop&) { m.deleteSessionHistory(); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppScene scene;
        scene.runningApplication("com.example.editor", "Editor");
        scene.storeInterval(10);
        auto& model = scene.startModel();
        scene.runFor(10min); // the first snapshot
        ASSERT_EQ(scene.latestSession(), Apps { "Editor" });

        scene.runningApplication("com.example.mail", "Mail");
        scene.desk.options().accessibilityCallTime = 100ms;
        scene.runFor(10min - 1ms);
        scene.desk.schedule(50ms, [&](sim::SimDesktop& desk) { c.change(model, desk); });
        scene.runFor(1min);
        EXPECT_FALSE(model.autoSnapshotRunning());
        EXPECT_EQ(scene.latestSession(), c.sessionsEmptied ? Apps {} : Apps { "Editor" });
        EXPECT_EQ(model.sessions()->count(), c.sessionsEmptied ? 0 : 1);
    }
}

TEST_F(AutoSnapshotTest, AFailedSaveIsReportedAndTheNextSuccessClearsIt)
{
    storeInterval(5);
    auto& model = startModel();
    // Something that is no folder stands where the history's folder goes.
    std::ofstream(data / "sessions") << "in the way";
    runFor(5min);
    EXPECT_TRUE(model.autoSnapshotError().startsWith("Couldn't save the last session: "));
    EXPECT_EQ(model.sessions()->count(), 0);
    EXPECT_FALSE(model.autoSnapshotRunning());

    std::filesystem::remove(data / "sessions");
    runFor(5min);
    EXPECT_EQ(model.autoSnapshotError(), "");
    EXPECT_EQ(model.sessions()->count(), 1);

    // The same session again writes nothing new, but is no error either.
    runFor(5min);
    EXPECT_EQ(model.sessions()->count(), 1);
    EXPECT_EQ(model.autoSnapshotError(), "");
}

TEST_F(AutoSnapshotTest, DeletingTheHistoryFailsVisiblyAndKeepsTheTimer)
{
    storeInterval(5);
    auto& model = startModel();
    runFor(5min);
    ASSERT_EQ(model.sessions()->count(), 1);
    model.deleteSessionHistory();
    EXPECT_EQ(model.sessions()->count(), 0);
    EXPECT_FALSE(std::filesystem::exists(data / "sessions"));
    runFor(5min);
    EXPECT_EQ(model.sessions()->count(), 1);
}

TEST_F(AutoSnapshotTest, EverySleepNoticeIsAnsweredExactlyOnce)
{
    storeInterval(30);
    slowCaptures();
    auto& model = startModel();
    // A second notice while the first snapshot runs is answered at once.
    std::optional<std::size_t> refused;
    duringCapture([&] { refused = system.power.fire(platform::PowerEvent::willPowerOff); });
    const auto taken = system.power.fire(platform::PowerEvent::willSleep);
    EXPECT_EQ(system.power.doneCalls(taken), 0);
    runFor(1min);
    ASSERT_TRUE(refused);
    EXPECT_EQ(system.power.doneCalls(*refused), 1);
    EXPECT_EQ(system.power.doneCalls(taken), 1);
    EXPECT_EQ(latestSession(), Apps { "Editor" });

    // A notice whose snapshot is cancelled, or whose model goes, is answered too.
    runningApplication("com.example.mail", "Mail");
    duringCapture([&] { model.settings()->setAutoSnapshotMinutes(0); }); // cancels it
    const auto cut = system.power.fire(platform::PowerEvent::willSleep);
    runFor(1min);
    EXPECT_EQ(latestSession(), Apps { "Editor" });
    EXPECT_EQ(system.power.doneCalls(cut), 1);
    const auto last = system.power.fire(platform::PowerEvent::willSleep);
    this->model.reset();
    executor.runFor(1min);
    EXPECT_EQ(system.power.doneCalls(last), 1);
    EXPECT_FALSE(system.power.hasHandler());
}

// A capture the person asks for while an automatic snapshot is under way only brings the main
// window forward, each time, with no message: no capture starts then or once the snapshot has
// ended, and the snapshot is kept.
TEST_F(AutoSnapshotTest, ACaptureAskedForDuringASnapshotOnlyBringsTheWindowForward)
{
    storeInterval(10);
    auto& model = startModel();
    runFor(10min); // the first snapshot
    ASSERT_EQ(model.sessions()->count(), 1);

    runningApplication("com.example.mail", "Mail");
    slowCaptures();
    runFor(10min - 1ms);
    const QString toast = model.toast();
    const int opened = hooks.mainWindowRequests;
    bool asked = false;
    duringCapture([&] {
        ASSERT_TRUE(model.autoSnapshotRunning());
        model.beginCapture();
        model.beginCapture();
        EXPECT_FALSE(model.capturing());
        asked = true;
    });
    runFor(1min);
    ASSERT_TRUE(asked);
    EXPECT_EQ(hooks.mainWindowRequests, opened + 2);
    EXPECT_FALSE(model.capturing());
    EXPECT_FALSE(model.draft());
    EXPECT_EQ(model.toast().toStdString(), toast.toStdString());
    EXPECT_EQ(latestSession(), (Apps { "Editor", "Mail" }));
}

// A restore asked for while an automatic snapshot is under way (the switcher's Return, the search
// field's) is ignored, as during any other activity: no run then or once the snapshot has ended,
// no toast, no window brought forward.
TEST_F(AutoSnapshotTest, ARestoreAskedForDuringASnapshotIsIgnored)
{
    storeInterval(10);
    saveWorkspace("Work");
    auto& model = startModel();
    runFor(10min); // the first snapshot
    const auto work = listed("Work");
    ASSERT_TRUE(work.valid());

    runningApplication("com.example.mail", "Mail");
    slowCaptures();
    runFor(10min - 1ms);
    const QString toast = model.toast();
    const int opened = hooks.mainWindowRequests;
    bool asked = false;
    duringCapture([&] {
        ASSERT_TRUE(model.autoSnapshotRunning());
        model.restore(work);
        asked = true;
    });
    runFor(1min);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(model.autoSnapshotRunning());
    EXPECT_FALSE(model.restoreRun());
    EXPECT_EQ(model.toast().toStdString(), toast.toStdString());
    EXPECT_EQ(hooks.mainWindowRequests, opened);
    EXPECT_EQ(latestSession(), (Apps { "Editor", "Mail" }));
}
