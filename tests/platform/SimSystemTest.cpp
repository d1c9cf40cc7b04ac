/*
 * Tests the simulated system facilities one by one: typed user defaults, hot keys, the login item,
 * the software updater, power notices, desktop services and the random source. It also checks that
 * the combined SimSystemServices hands out views of the objects it owns. The last test checks the
 * virtual key code table, covering each lookup and the X11 modifier masks. Each test builds its
 * own objects and needs no desktop scene.
 */
#include "platform/sim/system/SimSystemServices.h"
#include "platform/system/VirtualKeyCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace kavelo {
namespace {

using platform::HotKeyID;
using platform::LoginItemStatus;
using platform::PowerEvent;
using platform::UpdateItem;

constexpr std::uint32_t sig = 0x4B564C4F; // 'KVLO'

// A value is stored with its kind: a typed read of another kind gives nullopt, while contains
// still reports the key.
TEST(SimUserDefaults, AKeyOfAnotherKindReadsAsNoneForEveryTypedRead)
{
    sim::SimUserDefaults defaults;
    defaults.setText("settings", "{}");
    defaults.setInteger("flag", 1);
    EXPECT_EQ(defaults.data("settings"), std::nullopt);
    EXPECT_EQ(defaults.boolean("settings"), std::nullopt);
    EXPECT_EQ(defaults.boolean("flag"), std::nullopt);
    EXPECT_TRUE(defaults.contains("settings"));

    // Writing a value of another kind replaces both the value and its kind.
    defaults.setData("flag", "bytes");
    EXPECT_EQ(defaults.data("flag"), "bytes");
    EXPECT_EQ(defaults.boolean("flag"), std::nullopt);
    defaults.setBoolean("flag", false);
    EXPECT_EQ(defaults.boolean("flag"), false);
    EXPECT_EQ(defaults.data("flag"), std::nullopt);

    defaults.remove("flag");
    EXPECT_FALSE(defaults.contains("flag"));
}

TEST(SimHotKeyService, ATakenOrRepeatedCombinationIsRefusedAndPressesReachTheNewestHandler)
{
    sim::SimHotKeyService keys;
    // A combination taken by another program is refused with eventHotKeyExistsErr, and so is one
    // this service has already registered.
    keys.takeByOtherProgram(1, 0x1900);
    const auto taken = keys.registerHotKey(1, 0x1900, { sig, 1 });
    EXPECT_EQ(taken.status, platform::eventHotKeyExistsErr);
    EXPECT_EQ(taken.ref, std::nullopt);

    const auto mine = keys.registerHotKey(15, 0x1900, { sig, 2 });
    ASSERT_EQ(mine.status, platform::hotKeyNoErr);
    ASSERT_TRUE(mine.ref);
    EXPECT_EQ(keys.registerHotKey(15, 0x1900, { sig, 3 }).status, platform::eventHotKeyExistsErr);

    std::vector<std::pair<int, std::uint32_t>> received;
    const auto first = keys.installHandler([&](HotKeyID id) { received.push_back({ 1, id.id }); });
    keys.installHandler([&](HotKeyID id) { received.push_back({ 2, id.id }); });
    // A press reaches only the newest handler, and it returns true only for a registered
    // combination.
    EXPECT_FALSE(keys.press(1, 0x1900));
    EXPECT_FALSE(keys.press(15, 0x1800));
    EXPECT_TRUE(keys.press(15, 0x1900));
    EXPECT_EQ(received, (std::vector<std::pair<int, std::uint32_t>> { { 2, 2 } }));

    keys.unregisterHotKey(*mine.ref);
    EXPECT_FALSE(keys.press(15, 0x1900));
    EXPECT_TRUE(keys.registrations().empty());
    keys.removeHandler(first);
    EXPECT_EQ(keys.handlerCount(), 1u);

    // With the service unavailable, registration fails with eventHotKeyInvalidErr.
    keys.setServiceAvailable(false);
    EXPECT_EQ(keys.registerHotKey(2, 0x1900, { sig, 1 }).status, platform::eventHotKeyInvalidErr);
}

TEST(SimLoginItem, RegisterAndUnregisterMoveTheStatusUnlessTheyFail)
{
    sim::SimLoginItem item;
    item.setStatusAfterRegister(LoginItemStatus::requiresApproval);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::requiresApproval);

    // A failing unregister returns the error and leaves the status unchanged.
    item.failUnregister(sim::SimLoginItem::error("Operation not permitted"));
    const auto failure = item.unregisterItem();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->localizedDescription, "Operation not permitted");
    EXPECT_EQ(item.status(), LoginItemStatus::requiresApproval);

    item.failUnregister(std::nullopt);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    // Both unregister calls are counted, the failed one included.
    EXPECT_EQ(item.unregisterCalls(), 2);
}

// Records each callback as a string and keeps the install action from onUpdateReady so the test
// can call it later.
class RecordingListener : public platform::UpdateListener {
public:
    std::vector<std::string> calls;
    std::function<void()> installNow;

    void onUpdateFound(const UpdateItem& item) override { calls.push_back("found " + item.displayVersion); }
    void onNoUpdateFound() override { calls.push_back("nothing"); }
    void onCheckFailed(const platform::PlatformError& error) override
    {
        calls.push_back("failed " + error.localizedDescription);
    }
    void onUpdateReady(const UpdateItem& item, std::function<void()> action) override
    {
        calls.push_back("ready " + item.displayVersion);
        installNow = std::move(action);
    }
};

TEST(SimSoftwareUpdater, ObserverHearsEveryFlagChangeAndTheChecksReachTheListener)
{
    sim::SimSoftwareUpdater updater;
    int notified = 0;
    // Registering an observer calls it once at once, and each of the four setters below calls it
    // again, which gives 5.
    updater.observeFlags([&] { ++notified; });
    EXPECT_EQ(notified, 1); // the current values, at once
    updater.setAutomaticChecks(true);
    updater.setAutomaticDownloads(true);
    updater.setCanCheck(true);
    updater.setHasFeed(false);
    EXPECT_EQ(notified, 5);
    EXPECT_TRUE(updater.automaticChecks() && updater.automaticDownloads());
    EXPECT_FALSE(updater.hasFeed());
    // An empty function stops notifications, so the later setter leaves the count at 5.
    updater.observeFlags({});
    updater.setCanCheck(false);
    EXPECT_EQ(notified, 5);

    // findUpdate returns whether a listener heard the update.
    EXPECT_FALSE(updater.findUpdate({ "2.0" })); // no listener: nobody hears it
    RecordingListener listener;
    updater.setListener(&listener);
    EXPECT_TRUE(updater.findUpdate({ "2.0" }));
    EXPECT_TRUE(updater.makeReady({ "2.0" }));
    updater.fail({ "Kavelo.UpdateFeed", 4, "No network" });
    updater.findNothing();
    EXPECT_EQ(listener.calls, (std::vector<std::string> { "found 2.0", "ready 2.0", "failed No network", "nothing" }));
    ASSERT_TRUE(listener.installNow);
    listener.installNow();
    EXPECT_EQ(updater.installNowCalls(), 1);
}

TEST(SimPowerEvents, EachNoticeCountsItsDoneCallsEvenWhenAnsweredLater)
{
    sim::SimPowerEvents power;
    std::function<void()> later;
    // A willSleep notice is answered inside the handler, and willPowerOff is answered later
    // through the stored done function.
    power.setHandler([&](PowerEvent event, std::function<void()> done) {
        if (event == PowerEvent::willSleep)
            done();
        else
            later = std::move(done);
    });
    const auto sleep = power.fire(PowerEvent::willSleep);
    const auto off = power.fire(PowerEvent::willPowerOff);
    EXPECT_TRUE(power.isDone(sleep));
    EXPECT_FALSE(power.isDone(off));
    later();
    EXPECT_EQ(power.doneCalls(off), 1);

    power.setHandler({});
    // Without a handler nothing calls done, so the notice stays unfinished.
    EXPECT_FALSE(power.isDone(power.fire(PowerEvent::willSleep)));
}

TEST(SimDesktopServices, RecordsOpenedAddressesUnlessNothingHandlesTheScheme)
{
    sim::SimDesktopServices desktop;
    desktop.setNoHandlerFor("x-unknown");
    EXPECT_TRUE(desktop.openURL(*Url::parse("https://example.com/")));
    // The no-handler scheme matches regardless of case, and a refused URL is not recorded.
    EXPECT_FALSE(desktop.openURL(*Url::parse("X-Unknown:thing")));
    desktop.activateFileViewerSelectingURLs({ *Url::parse("file:///tmp/a.kavelo.json") });
    ASSERT_EQ(desktop.openedURLs().size(), 1u);
    EXPECT_EQ(desktop.openedURLs()[0].text(), "https://example.com/");
    ASSERT_EQ(desktop.revealed().size(), 1u);
    // Each reveal is recorded as one group of URLs.
    EXPECT_EQ(desktop.revealed()[0][0].text(), "file:///tmp/a.kavelo.json");
}

TEST(SimRandomSource, TheSameSeedGivesTheSameChoicesAndQueuedAnswersComeFirst)
{
    sim::SimRandomSource a(42), b(42);
    std::vector<std::size_t> fromA, fromB;
    for (int i = 0; i < 20; ++i) {
        fromA.push_back(a.index(8));
        fromB.push_back(b.index(8));
    }
    EXPECT_EQ(fromA, fromB);
    for (auto value : fromA)
        EXPECT_LT(value, 8u);
    // A range of 0 gives 0.
    EXPECT_EQ(a.index(0), 0u);
    a.answer(11);
    // The queued answer is used ahead of the seeded choices: 11 comes back as 3 for a range of 8.
    EXPECT_EQ(a.index(8), 3u);
}

TEST(SimSystemServices, TheViewRefersToTheOwnedFacilities)
{
    sim::SimSystemServices sim;
    const platform::SystemServices services = sim.services();
    // A write through the view shows up in the owned defaults, since the view refers to the same
    // objects.
    services.defaults.setBoolean("launchAtLoginDefaultConfigured", true);
    EXPECT_EQ(sim.defaults.boolean("launchAtLoginDefaultConfigured"), true);
    EXPECT_EQ(&services.hotKeys, &sim.hotKeys);
    EXPECT_EQ(&services.random, &sim.random);
}

TEST(VirtualKeyCodes, KeysAreFoundByKeyCodeKeysymAndQtKeyWithOrWithoutShift)
{
    namespace K = platform::VirtualKeyCodes;
    EXPECT_EQ(K::keysym(1), 0x73u); // S grabs XK_s
    EXPECT_EQ(K::keysym(15), 0x72u); // R grabs XK_r
    EXPECT_EQ(K::keysym(96), 0xffc2u); // F5
    EXPECT_EQ(K::keysym(51), 0xff08u); // Delete is BackSpace
    EXPECT_EQ(K::keysym(200), std::nullopt);
    EXPECT_EQ(K::byKeysym(0x25)->keyCode, 23); // '%' is Shift+5
    EXPECT_EQ(K::byKeysym(0x53)->keyCode, 1); // 'S'
    EXPECT_EQ(K::byQtKey(0x01000002)->keyCode, 48); // Backtab is Shift+Tab
    EXPECT_EQ(K::byKeyCode(23)->shiftedCharacters, "%");

    // No two keys share a code, and every key reads back by each of its own values.
    std::set<std::uint16_t> codes;
    // Each key's code must be unique, and looking it up by its keysym or Qt key must return the
    // same code.
    for (const auto& key : K::all()) {
        EXPECT_TRUE(codes.insert(key.keyCode).second) << key.name;
        EXPECT_EQ(K::byKeysym(key.keysym)->keyCode, key.keyCode) << key.name;
        EXPECT_EQ(K::byQtKey(key.qtKey)->keyCode, key.keyCode) << key.name;
    }
    EXPECT_EQ(K::all().size(), 68u);

    EXPECT_EQ(K::x11Modifiers(0x1900), 4 | 8 | 64);
    EXPECT_EQ(K::x11Modifiers(0x0200 | 0x0400), 1); // Caps Lock is no grab modifier
}

} // namespace
} // namespace kavelo
