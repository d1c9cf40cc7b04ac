/*
 * Exercises HotKeys over a simulated hot key service. registerShortcuts registers one combination
 * each for save and switcher, falling back to an action's default where the map gives none. It
 * reports combinations held by another program as unavailable and logs them under "hotkeys". A
 * press reaches the action callback only as a later task on the executor, never inside the
 * service's callback. The tests also cover registering again, unregistering, suspension during
 * recording, and destruction with a press still queued.
 */
#include "app/controllers/HotKeys.h"
#include "platform/SimFixture.h"
#include "platform/sim/system/SimHotKeyService.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace kavelo {
namespace {

using app::HotKeyAction;
using app::HotKeys;
using app::Shortcut;

// The modifier mask shared by both default shortcuts.
constexpr std::uint32_t defaultMask = 0x1900;

class HotKeysTest : public testing::SimTest {
public:
    sim::SimHotKeyService service;
    HotKeys hotKeys { service, executor };
    std::vector<HotKeyAction> actions;

    HotKeysTest()
    {
        hotKeys.setOnAction([this](HotKeyAction action) { actions.push_back(action); });
    }

    // Only messages of the "hotkeys" category, in the order they were logged.
    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        for (const auto& record : desk.logRecords()) {
            if (record.category == "hotkeys")
                lines.push_back(record.message);
        }
        return lines;
    }
};

TEST_F(HotKeysTest, DefaultsAreRegisteredAndAPressRunsTheActionAsALaterTask)
{
    hotKeys.registerShortcuts({});
    const auto registrations = service.registrations();
    ASSERT_EQ(registrations.size(), 2u);
    // Save is registered on key 1 with id 1 and switcher on key 15 with id 2, both under
    // HotKeys::signature.
    EXPECT_EQ(registrations[0],
        (sim::SimHotKeyService::Registration { registrations[0].ref, 1, defaultMask, { HotKeys::signature, 1 } }));
    EXPECT_EQ(registrations[1],
        (sim::SimHotKeyService::Registration { registrations[1].ref, 15, defaultMask, { HotKeys::signature, 2 } }));
    EXPECT_TRUE(hotKeys.unavailable().empty());

    ASSERT_TRUE(service.press(15, defaultMask));
    EXPECT_TRUE(actions.empty()); // not inside the service's callback
    executor.runUntilIdle();
    EXPECT_EQ(actions, std::vector { HotKeyAction::switcher });

    ASSERT_TRUE(service.press(1, defaultMask));
    // Only the id picks the action: id 7 runs nothing, while signature 0 with id 1 still runs
    // save.
    ASSERT_TRUE(service.deliver({ HotKeys::signature, 7 })); // no such action
    ASSERT_TRUE(service.deliver({ 0, 1 })); // the signature is not compared
    executor.runUntilIdle();
    EXPECT_EQ(actions, (std::vector { HotKeyAction::switcher, HotKeyAction::save, HotKeyAction::save }));
}

// One refusal: `shortcuts` overrides the defaults, `taken` is the key and mask another program
// holds beforehand, `refused` is the action expected unavailable, and `logLine` is the exact log
// message.
struct RefusalCase {
    const char* name;
    std::map<HotKeyAction, Shortcut> shortcuts;
    std::pair<std::uint32_t, std::uint32_t> taken;
    HotKeyAction refused;
    std::string logLine;
};

class HotKeysRefusalTest : public HotKeysTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(HotKeysRefusalTest, ARefusedCombinationIsLoggedVerbatimAndTheOtherStillFires)
{
    const auto& c = GetParam();
    service.takeByOtherProgram(c.taken.first, c.taken.second);
    hotKeys.registerShortcuts(c.shortcuts);

    EXPECT_EQ(hotKeys.unavailable(), std::set { c.refused });
    // refs() keeps save at index 0 and switcher at 1; the refused slot is empty.
    const auto index = c.refused == HotKeyAction::save ? 0 : 1;
    ASSERT_EQ(hotKeys.refs().size(), 2u);
    EXPECT_FALSE(hotKeys.refs()[index]);
    EXPECT_TRUE(hotKeys.refs()[1 - index]);
    EXPECT_EQ(logLines(), std::vector { c.logLine });

    const auto other = c.refused == HotKeyAction::save ? HotKeyAction::switcher : HotKeyAction::save;
    // The other action's combination is its override when the case gives one, otherwise its
    // default.
    const auto otherShortcut = c.shortcuts.contains(other) ? c.shortcuts.at(other) : Shortcut::defaultFor(other);
    ASSERT_TRUE(service.press(otherShortcut.keyCode, otherShortcut.modifiers));
    executor.runUntilIdle();
    EXPECT_EQ(actions, std::vector { other });
}

INSTANTIATE_TEST_SUITE_P(Cases, HotKeysRefusalTest,
    ::testing::Values(RefusalCase { "DefaultSave", {}, { 1, defaultMask }, HotKeyAction::save,
                          "hotkey Meta+Ctrl+Alt+S unavailable: -9878" },
        RefusalCase { "PercentLabel", { { HotKeyAction::switcher, Shortcut { 23, 0x0300, "%d%s%@%n" } } },
            { 23, 0x0300 }, HotKeyAction::switcher, "hotkey Ctrl+Shift+%d%s%@%n unavailable: -9878" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotKeysTest, RegisteringAgainStartsOverWithEachCombinationOnce)
{
    service.takeByOtherProgram(1, defaultMask);
    hotKeys.registerShortcuts({});
    EXPECT_EQ(hotKeys.unavailable(), std::set { HotKeyAction::save });

    service.releaseByOtherProgram(1, defaultMask);
    // Registering again clears the earlier refusal and frees the old save combination; it keeps a
    // single handler, so one press gives one action.
    hotKeys.registerShortcuts({ { HotKeyAction::save, Shortcut { 2, 0x0100, "D" } } });
    EXPECT_TRUE(hotKeys.unavailable().empty());
    EXPECT_EQ(service.handlerCount(), 1u);
    const auto registrations = service.registrations();
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_TRUE(service.isRegistered(2, 0x0100));
    EXPECT_TRUE(service.isRegistered(15, defaultMask));
    EXPECT_FALSE(service.isRegistered(1, defaultMask));

    service.press(2, 0x0100);
    executor.runUntilIdle();
    EXPECT_EQ(actions, std::vector { HotKeyAction::save }); // once: one handler
}

TEST_F(HotKeysTest, UnregisterRemovesEverythingAndIsHarmlessWhenIdle)
{
    // Unregistering before any registration leaves the service untouched.
    hotKeys.unregister();
    EXPECT_EQ(service.handlerCount(), 0u);

    service.takeByOtherProgram(15, defaultMask);
    hotKeys.registerShortcuts({});
    hotKeys.unregister();
    EXPECT_TRUE(service.registrations().empty());
    EXPECT_EQ(service.handlerCount(), 0u);
    EXPECT_TRUE(hotKeys.refs().empty());
    EXPECT_TRUE(hotKeys.unavailable().empty());
    EXPECT_FALSE(service.press(1, defaultMask));
}

TEST_F(HotKeysTest, SuspensionFreesTheCombinationsAndBringsBackTheLastRegistration)
{
    service.takeByOtherProgram(15, defaultMask);
    hotKeys.registerShortcuts({});
    // Suspension frees every combination and handler, but the refusal is still reported; a
    // registration arriving meanwhile is kept and applied only on resume.
    hotKeys.setSuspended(true);
    EXPECT_TRUE(service.registrations().empty());
    EXPECT_EQ(service.handlerCount(), 0u);
    EXPECT_EQ(hotKeys.unavailable(), std::set { HotKeyAction::switcher }); // still shown while recording
    EXPECT_FALSE(service.press(1, defaultMask));

    // The recorder's result arrives while suspended: it waits for the end of the recording.
    const Shortcut recorded { 3, 0x0900, "F" };
    hotKeys.registerShortcuts({ { HotKeyAction::switcher, recorded } });
    EXPECT_TRUE(service.registrations().empty());

    hotKeys.setSuspended(false);
    EXPECT_TRUE(service.isRegistered(1, defaultMask));
    EXPECT_TRUE(service.isRegistered(3, 0x0900));
    EXPECT_TRUE(hotKeys.unavailable().empty());
    service.press(3, 0x0900);
    executor.runUntilIdle();
    EXPECT_EQ(actions, std::vector { HotKeyAction::switcher });

    // Switched off during a recording: nothing comes back.
    hotKeys.setSuspended(true);
    // Unregistering while suspended clears the kept registration, so resuming brings nothing back.
    hotKeys.unregister();
    hotKeys.setSuspended(false);
    EXPECT_TRUE(service.registrations().empty());
    EXPECT_EQ(service.handlerCount(), 0u);
}

TEST_F(HotKeysTest, APressQueuedWhenTheRegistrarIsGoneDoesNothing)
{
    {
        HotKeys doomed(service, executor);
        bool called = false;
        doomed.setOnAction([&](HotKeyAction) { called = true; });
        doomed.registerShortcuts({});
        service.press(1, defaultMask);
        // `called` outlives the registrar, so a wrong call would be seen.
        ASSERT_FALSE(called);
        executor.runReady(); // before destruction: the path works
        EXPECT_TRUE(called);
        called = false;
        // This press is still queued when the registrar goes: destruction unregisters, and the
        // queued task must not reach the replaced callback, which would fail the test.
        service.press(1, defaultMask);
        doomed.setOnAction([](HotKeyAction) { FAIL() << "ran after the registrar was destroyed"; });
    }
    EXPECT_TRUE(service.registrations().empty());
    EXPECT_EQ(service.handlerCount(), 0u);
    executor.runUntilIdle();
}

} // namespace
} // namespace kavelo
