// The settings screen's decisions: the recorder's key handling, the stored form of an excluded
// website, the rows' texts and states, the lists' orders and the panes.
#include "ui/settings/logic/SettingsRules.h"

#include <Qt>
#include <gtest/gtest.h>

namespace kavelo::ui {
namespace {

using app::Shortcut;
using Outcome = SettingsRules::RecorderOutcome;
using Status = SettingsRules::LoginStatus;

constexpr auto Ctrl = Qt::ControlModifier; // ⌘ (cmdKey 0x100)
constexpr auto Alt = Qt::AltModifier; // ⌥ (optionKey 0x800)
constexpr auto Meta = Qt::MetaModifier; // ⌃ (controlKey 0x1000)
constexpr auto Shift = Qt::ShiftModifier;

const Shortcut saveDefault = Shortcut::defaultFor(app::HotKeyAction::save);
const Shortcut switcherDefault = Shortcut::defaultFor(app::HotKeyAction::switcher);

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    Outcome outcome;
    std::optional<Shortcut> stored = std::nullopt;
    // The other action's shortcut (the switcher's default unless given).
    Shortcut other = switcherDefault;
    // What the row says of a refusal.
    std::string reason = {};
};

class RecorderKeys : public ::testing::TestWithParam<KeyCase> { };

TEST_P(RecorderKeys, DecideWhatTheSaveRecorderDoes)
{
    const auto& c = GetParam();
    const auto step = SettingsRules::recorderStep(
        c.key, static_cast<std::uint32_t>(c.modifiers.toInt()), saveDefault, app::HotKeyAction::switcher, c.other);
    EXPECT_EQ(step.outcome, c.outcome);
    EXPECT_EQ(step.shortcut, c.stored);
    EXPECT_EQ(step.reason, c.reason);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecorderKeys,
    ::testing::Values(
        // Accepted combinations, with their stored form.
        KeyCase { "CtrlShiftK", Qt::Key_K, Ctrl | Shift, Outcome::accept, Shortcut { 40, 0x0300, "K" } },
        KeyCase { "SuperAltF5", Qt::Key_F5, Meta | Alt, Outcome::accept, Shortcut { 96, 0x1800, "F5" } },
        KeyCase { "CtrlBackspace", Qt::Key_Backspace, Ctrl, Outcome::accept, Shortcut { 51, 0x0100, "⌫" } },
        KeyCase { "CtrlAltSuperS", Qt::Key_S, Ctrl | Alt | Meta, Outcome::accept, saveDefault },
        KeyCase { "CtrlAltTab", Qt::Key_Tab, Ctrl | Alt, Outcome::accept, Shortcut { 48, 0x0900, "⇥" } },
        // No ⌘, ⌥ or ⌃: refused.
        KeyCase { "KAlone", Qt::Key_K, {}, Outcome::refuse }, KeyCase { "ShiftK", Qt::Key_K, Shift, Outcome::refuse },
        KeyCase { "KeyOutsideTheTable", Qt::Key_Home, Ctrl, Outcome::refuse },
        // Delete and Escape.
        KeyCase { "DeleteRestoresTheDefault", Qt::Key_Backspace, {}, Outcome::useDefault, saveDefault },
        KeyCase { "ShiftDeleteToo", Qt::Key_Backspace, Shift, Outcome::useDefault, saveDefault },
        KeyCase { "Escape", Qt::Key_Escape, {}, Outcome::cancel },
        KeyCase { "CtrlEscape", Qt::Key_Escape, Ctrl, Outcome::cancel },
        // A modifier alone waits for its key.
        KeyCase { "ControlAlone", Qt::Key_Control, Ctrl, Outcome::wait },
        KeyCase { "ShiftAlone", Qt::Key_Shift, Shift, Outcome::wait },
        // Reserved: common commands of every program.
        KeyCase { "CtrlC", Qt::Key_C, Ctrl, Outcome::refuse }, KeyCase { "CtrlV", Qt::Key_V, Ctrl, Outcome::refuse },
        KeyCase { "CtrlX", Qt::Key_X, Ctrl, Outcome::refuse }, KeyCase { "CtrlZ", Qt::Key_Z, Ctrl, Outcome::refuse },
        KeyCase { "CtrlShiftZ", Qt::Key_Z, Ctrl | Shift, Outcome::refuse },
        KeyCase { "CtrlA", Qt::Key_A, Ctrl, Outcome::refuse }, KeyCase { "CtrlQ", Qt::Key_Q, Ctrl, Outcome::refuse },
        KeyCase { "CtrlW", Qt::Key_W, Ctrl, Outcome::refuse },
        KeyCase { "CtrlTab", Qt::Key_Tab, Ctrl, Outcome::refuse },
        KeyCase { "CtrlSpace", Qt::Key_Space, Ctrl, Outcome::refuse },
        KeyCase { "AltTab", Qt::Key_Tab, Alt, Outcome::refuse },
        KeyCase { "AltShiftTab", Qt::Key_Backtab, Alt | Shift, Outcome::refuse },
        KeyCase { "AltF4", Qt::Key_F4, Alt, Outcome::refuse },
        KeyCase { "CtrlAltF1", Qt::Key_F1, Ctrl | Alt, Outcome::refuse },
        KeyCase { "CtrlAltF12", Qt::Key_F12, Ctrl | Alt, Outcome::refuse },
        KeyCase { "CtrlAltBackspace", Qt::Key_Backspace, Ctrl | Alt, Outcome::refuse },
        // Not reserved: the same keys with other modifiers.
        KeyCase { "SuperC", Qt::Key_C, Meta, Outcome::accept, Shortcut { 8, 0x1000, "C" } },
        KeyCase { "CtrlAltC", Qt::Key_C, Ctrl | Alt, Outcome::accept, Shortcut { 8, 0x0900, "C" } },
        KeyCase { "AltF5", Qt::Key_F5, Alt, Outcome::accept, Shortcut { 96, 0x0800, "F5" } },
        // The other action's combination, whatever its label.
        KeyCase { "TheSwitchersDefault", Qt::Key_R, Ctrl | Alt | Meta, Outcome::refuse, std::nullopt, switcherDefault,
            "Already used for Open switcher" },
        KeyCase { "TheSwitchersCustomShortcut", Qt::Key_J, Ctrl | Shift, Outcome::refuse, std::nullopt,
            Shortcut { 38, 0x0300, "j" }, "Already used for Open switcher" },
        KeyCase { "DeleteWhenTheOtherHoldsTheDefault", Qt::Key_Backspace, {}, Outcome::refuse, std::nullopt,
            saveDefault, "Already used for Open switcher" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRules, SameKeysIgnoresTheLabel)
{
    EXPECT_TRUE(SettingsRules::sameKeys(Shortcut { 1, 0x0100, "S" }, Shortcut { 1, 0x0100, "s" }));
    EXPECT_FALSE(SettingsRules::sameKeys(Shortcut { 1, 0x0100, "S" }, Shortcut { 1, 0x0300, "S" }));
    EXPECT_FALSE(SettingsRules::sameKeys(Shortcut { 1, 0x0100, "S" }, Shortcut { 2, 0x0100, "S" }));
}

struct DomainCase {
    const char* name;
    const char* entry;
    std::optional<std::string> stored;
};

class DomainEntries : public ::testing::TestWithParam<DomainCase> { };

TEST_P(DomainEntries, AreStoredInTheFormCaptureCompares)
{
    EXPECT_EQ(SettingsRules::normalizedDomain(GetParam().entry), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(Cases, DomainEntries,
    ::testing::Values(DomainCase { "Plain", "example.com", "example.com" },
        DomainCase { "FullAddress", "  HTTPS://Example.COM/path/page?q=1  ", "example.com" },
        DomainCase { "HttpScheme", "http://news.example.com/", "news.example.com" },
        DomainCase { "WwwKept", "www.example.com", "www.example.com" },
        DomainCase { "UserAndPortDropped", "https://me:secret@example.com:8443/x", "example.com" },
        DomainCase { "LeadingSlashes", "//example.com", "example.com" },
        DomainCase { "LineBreaks", "\nexample.com\t\n", "example.com" },
        DomainCase { "OneWord", "localhost", "localhost" }, DomainCase { "TrailingDot", "example.com.", "example.com" },
        DomainCase { "Internationalised", "Bücher.example", "xn--bcher-kva.example" },
        DomainCase { "InternationalisedAddress", "https://MÜNCHEN.de/karte", "xn--mnchen-3ya.de" },
        DomainCase { "AlreadyAscii", "xn--bcher-kva.example", "xn--bcher-kva.example" },
        DomainCase { "OtherSchemeStays", "ftp://example.com", "ftp" }, DomainCase { "Empty", "", std::nullopt },
        DomainCase { "Spaces", "   ", std::nullopt }, DomainCase { "SchemeAlone", "https://", std::nullopt },
        DomainCase { "Slash", "/", std::nullopt }, DomainCase { "SpaceInside", "exa mple.com", std::nullopt },
        DomainCase { "DotAlone", ".", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsRules, LoginRowFollowsTheItemsStatus)
{
    struct Case {
        Status status;
        bool on;
        bool approval;
        const char* subtitle;
    };
    for (const auto& c :
        { Case { Status::NotRegistered, false, false, "Keep Kavelo handy in the tray after you log in." },
            Case { Status::Enabled, true, false, "Keep Kavelo handy in the tray after you log in." },
            Case { Status::RequiresApproval, true, true, "Allow Kavelo in System Settings to finish enabling this." },
            Case { Status::NotFound, false, false, "Keep Kavelo handy in the tray after you log in." } }) {
        EXPECT_EQ(SettingsRules::loginSwitchOn(c.status), c.on);
        EXPECT_EQ(SettingsRules::loginNeedsApproval(c.status), c.approval);
        EXPECT_EQ(SettingsRules::loginSubtitle(c.status, ""), c.subtitle);
        // A failed change says so, whatever the status.
        EXPECT_EQ(SettingsRules::loginSubtitle(c.status, "Couldn't change launch at login: denied"),
            "Couldn't change launch at login: denied");
    }
}

TEST(SettingsRules, UpdateRowTakesTheFirstCaseThatApplies)
{
    auto row = SettingsRules::updateRow("2.1", "2.2", false, true, true);
    EXPECT_EQ(row.title, "Version 2.1 is ready");
    EXPECT_EQ(row.subtitle, "Finish your capture or restore before relaunching.");
    EXPECT_EQ(row.button, "Relaunch to Update");
    EXPECT_FALSE(row.buttonEnabled);
    EXPECT_TRUE(row.relaunches);
    row = SettingsRules::updateRow("2.1", std::nullopt, true, false, true);
    EXPECT_EQ(row.subtitle, "Relaunch now, or keep working and quit later.");
    EXPECT_TRUE(row.buttonEnabled);

    row = SettingsRules::updateRow(std::nullopt, "2.2", true, true, true);
    EXPECT_EQ(row.title, "Version 2.2 is available");
    EXPECT_EQ(row.subtitle, "");
    EXPECT_EQ(row.button, "View Update…");
    EXPECT_TRUE(row.buttonEnabled);
    EXPECT_FALSE(row.relaunches);

    row = SettingsRules::updateRow(std::nullopt, std::nullopt, true, false, true);
    EXPECT_EQ(row.title, "Software update");
    EXPECT_EQ(row.button, "Check for Updates…");
    EXPECT_FALSE(row.buttonEnabled);
    EXPECT_EQ(row.help, "");

    // Without an update feed the plain row says why its button cannot be used.
    row = SettingsRules::updateRow(std::nullopt, std::nullopt, true, true, false);
    EXPECT_EQ(row.title, "Software update");
    EXPECT_EQ(row.subtitle, "This build has no update feed, so it cannot check.");
    EXPECT_FALSE(row.buttonEnabled);
    EXPECT_EQ(row.help, "This build has no update feed");
}

TEST(SettingsRules, TheUpdatesGroupFollowsWhetherTheBuildHasAFeed)
{
    const auto withFeed = SettingsRules::updatesGroup(true);
    EXPECT_EQ(withFeed.automaticSubtitle, "Check hourly for a newer version of Kavelo.");
    EXPECT_TRUE(withFeed.automaticEnabled);
    const auto without = SettingsRules::updatesGroup(false);
    EXPECT_EQ(without.automaticSubtitle, "Off: this build has no update feed.");
    EXPECT_FALSE(without.automaticEnabled);
    EXPECT_TRUE(without.footer.starts_with("This build cannot tell you when a newer version is out")) << without.footer;
    for (const auto& group : { withFeed, without }) {
        EXPECT_TRUE(group.footer.ends_with("Closing a window keeps Kavelo running in the tray.")) << group.footer;
        EXPECT_EQ(group.footer.find("menu bar"), std::string::npos);
    }
}

TEST(SettingsRules, ListsAreAscendingByCharacterCodes)
{
    EXPECT_EQ(SettingsRules::ascending({ "com.b", "com.a", "com.A", "Com.z" }),
        (std::vector<std::string> { "Com.z", "com.A", "com.a", "com.b" }));
    // Canonically equal texts sort alike: a decomposed "é" sorts as the composed one.
    EXPECT_EQ(
        SettingsRules::ascending({ "f", "e\xCC\x81", "e" }), (std::vector<std::string> { "e", "f", "e\xCC\x81" }));
}

TEST(SettingsRules, RunningAppsMenuSortsStablyByNameNamelessFirst)
{
    using App = SettingsRules::RunningApp;
    const auto ordered = SettingsRules::menuOrder({ App { 1, "com.z.notes", "Notes" }, App { 2, "com.x.nameless", {} },
        App { 3, "com.a.notes", "Notes" }, App { 4, "com.b.editor", "Editor" } });
    std::vector<std::int32_t> pids;
    for (const auto& app : ordered)
        pids.push_back(app.processIdentifier);
    EXPECT_EQ(pids, (std::vector<std::int32_t> { 2, 4, 1, 3 }));
    EXPECT_EQ(ordered[0].title(), "com.x.nameless");
    EXPECT_EQ(ordered[1].title(), "Editor");
}

TEST(SettingsRules, PanesComeFromTheirExactTitles)
{
    EXPECT_EQ(SettingsRules::paneFromTitle("Privacy"), SettingsRules::Pane::privacy);
    EXPECT_EQ(SettingsRules::paneFromTitle("privacy"), std::nullopt);
    EXPECT_EQ(SettingsRules::paneFromTitle(""), std::nullopt);
    std::vector<std::string_view> titles;
    for (const auto pane : SettingsRules::allPanes)
        titles.push_back(SettingsRules::paneTitle(pane));
    EXPECT_EQ(titles, (std::vector<std::string_view> { "General", "Integrations", "Privacy", "About" }));
}

} // namespace
} // namespace kavelo::ui
