/*
 * Tests how app settings are kept, read back and edited: the record's defaults and which shortcut
 * is in force, the codec that turns the record into JSON and back through user defaults, and the
 * SettingsModel that the views edit through. The helper chosen() builds one record with every
 * member set away from its default, and withMember() edits that record's JSON text, so each
 * decoding test can break exactly one member. Decoding is expected to give up only on the broken
 * member, or on the whole record when the text is no JSON object.
 */
#include "app/AppSettings.h"
#include "app/AppSettingsCodec.h"
#include "app/SettingsModel.h"
#include "base/JsonReader.h"
#include "platform/sim/system/SimUserDefaults.h"

#include <gtest/gtest.h>

#include <string>

using namespace kavelo;
using namespace kavelo::app;

namespace {

// The ⌃, ⌥ and ⌘ bits (0x1000, 0x0800 and 0x0100 in the cases below) together, which is the
// modifier set of both default shortcuts.
constexpr std::uint32_t ctrlOptCmd = 0x1900;

AppSettings chosen()
{
    AppSettings settings;
    settings.autoSnapshotMinutes = 30;
    settings.onboarded = true;
    settings.enabledAdapters = { "finder", "safari" };
    settings.excludedBundleIdentifiers = { "com.example.secret" };
    settings.excludedDomains = { "bank.example" };
    settings.shortcutsEnabled = false;
    settings.shortcuts = { { "2", Shortcut { 17, 0x0100, "T" } } };
    settings.appearance = Appearance::dark;
    return settings;
}

// The chosen record's JSON with one member replaced by `member` (a "name": value text), or
// removed when the value part is empty.
std::string withMember(const std::string& name, const std::string& value)
{
    // This text must decode to exactly chosen(); one of the round-trip tests checks that, so both
    // have to be changed together.
    std::string json = R"({"autoSnapshotMinutes":30,"onboarded":true,"enabledAdapters":["finder","safari"],)"
                       R"("excludedBundleIdentifiers":["com.example.secret"],"excludedDomains":["bank.example"],)"
                       R"("shortcutsEnabled":false,"shortcuts":{"2":{"keyCode":17,"modifiers":256,"key":"T"}},)"
                       R"("appearance":"dark"})";
    const auto key = "\"" + name + "\":";
    const auto start = json.find(key);
    // Scans the value after the key, tracking bracket depth and whether it is inside a string, and
    // stops at the first comma or closing bracket at depth 0, so `end` points just past the value.
    std::size_t end = start + key.size();
    int depth = 0;
    bool inString = false;
    for (; end < json.size(); ++end) {
        const char c = json[end];
        if (c == '"')
            inString = !inString;
        if (inString)
            continue;
        if (c == '{' || c == '[')
            ++depth;
        if (c == '}' || c == ']') {
            if (depth == 0)
                break;
            --depth;
        }
        if (c == ',' && depth == 0)
            break;
    }
    // An empty value removes the member together with one comma: the comma after it, or the comma
    // before it when it is last. For example, removing "appearance" finds '}' at `end` and erases
    // from the preceding comma up to the brace.
    if (value.empty()) {
        const bool last = json[end] == '}';
        const auto from = last ? start - 1 : start;
        const auto to = last ? end : end + 1;
        json.erase(from, to - from);
    } else {
        json.replace(start + key.size(), end - start - key.size(), value);
    }
    return json;
}

} // namespace

TEST(AppSettingsTest, DefaultsAndTheShortcutsInForce)
{
    const AppSettings settings;
    EXPECT_EQ(settings.autoSnapshotMinutes, 0);
    EXPECT_FALSE(settings.onboarded);
    EXPECT_TRUE(settings.shortcutsEnabled);
    EXPECT_EQ(settings.appearance, Appearance::system);
    // Both defaults use all three modifiers and differ only in key code and key.
    EXPECT_EQ(settings.shortcut(HotKeyAction::save), (Shortcut { 1, ctrlOptCmd, "S" }));
    EXPECT_EQ(settings.shortcut(HotKeyAction::switcher), (Shortcut { 15, ctrlOptCmd, "R" }));
    // Shows how ⌃⌥⌘ is spelled in labels.
    EXPECT_EQ(settings.shortcut(HotKeyAction::save).label(), "Meta+Ctrl+Alt+S");
}

TEST(AppSettingsTest, AStoredShortcutIsUsedOnlyWithACommandOptionOrControlModifierAndAKey)
{
    struct Case {
        Shortcut stored;
        bool used;
    };
    const Case cases[] {
        { { 17, 0x0100, "T" }, true }, // ⌘T
        { { 17, 0x0800, "T" }, true }, // ⌥T
        { { 17, 0x1000, "T" }, true }, // ⌃T
        { { 17, 0, "T" }, false }, // a bare key would be taken from every program
        { { 17, 0x0200, "T" }, false }, // Shift alone
        { { 17, 0x0100, "" }, false }, // no key
    };
    for (const auto& c : cases) {
        // Labels each failure with the stored shortcut.
        SCOPED_TRACE(c.stored.label());
        AppSettings settings;
        settings.shortcuts["1"] = c.stored;
        // Key "1" is the save action's entry. A stored shortcut that is refused leaves the default
        // in force, and the switcher never picks up the save entry.
        EXPECT_EQ(settings.shortcut(HotKeyAction::save), c.used ? c.stored : Shortcut::defaultFor(HotKeyAction::save));
        EXPECT_EQ(settings.shortcut(HotKeyAction::switcher), Shortcut::defaultFor(HotKeyAction::switcher));
    }
}

TEST(AppSettingsTest, AppearanceTexts)
{
    EXPECT_EQ(appearanceFromText("dark"), Appearance::dark);
    // Matching is case-sensitive, and the empty text is no appearance.
    EXPECT_EQ(appearanceFromText("Dark"), std::nullopt);
    EXPECT_EQ(appearanceFromText(""), std::nullopt);
    EXPECT_EQ(appearanceText(Appearance::light), "light");
}

TEST(AppSettingsTest, SavedSettingsReadBackEqual)
{
    sim::SimUserDefaults defaults;
    // With nothing stored, loading gives the default record.
    EXPECT_EQ(AppSettingsCodec::load(defaults), AppSettings {});
    EXPECT_FALSE(defaults.contains("settings")); // reading never writes
    auto settings = chosen();
    settings.shortcuts["9"] = Shortcut { 3, 0x0100, "F" }; // kept and written back, never used
    AppSettingsCodec::save(defaults, settings);
    EXPECT_EQ(AppSettingsCodec::load(defaults), settings);
    // Replacing "appearance" with its own value leaves the text as written, so this checks that
    // the literal JSON decodes to chosen().
    EXPECT_EQ(AppSettingsCodec::decode(withMember("appearance", "\"dark\"")), chosen());
}

TEST(AppSettingsTest, EachMemberFallsBackAloneToItsDefault)
{
    const AppSettings defaults;
    struct Case {
        const char* member;
        const char* value; // "" removes the member
        std::function<void(AppSettings&)> expected; // applied to the chosen record
    };
    // Builds the expected change for a minutes case; accepted values here are 0, 5, 10, 30 and 60,
    // and anything else (7, -5, 30.5, a string, an overflowing 1e400) gives 0.
    const auto minutes = [](std::int64_t m) { return [m](AppSettings& s) { s.autoSnapshotMinutes = m; }; };
    // Each case breaks one member, and `expected` resets only that field of chosen(). In the last
    // shortcuts case the entry with a non-string key is dropped while entry "2" survives.
    const Case cases[] {
        { "autoSnapshotMinutes", "", minutes(0) },
        { "autoSnapshotMinutes", "null", minutes(0) },
        { "autoSnapshotMinutes", "\"30\"", minutes(0) },
        { "autoSnapshotMinutes", "7", minutes(0) },
        { "autoSnapshotMinutes", "-5", minutes(0) },
        { "autoSnapshotMinutes", "30.5", minutes(0) },
        { "autoSnapshotMinutes", "5", minutes(5) },
        { "autoSnapshotMinutes", "10", minutes(10) },
        { "autoSnapshotMinutes", "60", minutes(60) },
        { "autoSnapshotMinutes", "0", minutes(0) },
        { "autoSnapshotMinutes", "1e400", minutes(0) },
        { "onboarded", "", [](AppSettings& s) { s.onboarded = false; } },
        { "onboarded", "1", [](AppSettings& s) { s.onboarded = false; } },
        { "enabledAdapters", "null", [](AppSettings& s) { s.enabledAdapters.clear(); } },
        { "enabledAdapters", "\"finder\"", [](AppSettings& s) { s.enabledAdapters.clear(); } },
        { "enabledAdapters", "[\"finder\",3]", [](AppSettings& s) { s.enabledAdapters.clear(); } },
        { "excludedDomains", "{}", [](AppSettings& s) { s.excludedDomains.clear(); } },
        { "shortcutsEnabled", "\"no\"", [](AppSettings& s) { s.shortcutsEnabled = true; } },
        { "shortcuts", "[]", [](AppSettings& s) { s.shortcuts.clear(); } },
        { "shortcuts", R"({"2":{"keyCode":17,"modifiers":256}})", [](AppSettings& s) { s.shortcuts.clear(); } },
        { "shortcuts", R"({"2":{"keyCode":-1,"modifiers":256,"key":"T"}})",
            [](AppSettings& s) { s.shortcuts.clear(); } },
        { "shortcuts", R"({"1":{"keyCode":1,"modifiers":4352,"key":7},"2":{"keyCode":17,"modifiers":256,"key":"T"}})",
            [](AppSettings&) {} }, // only the broken entry goes
        { "appearance", "\"Dark\"", [](AppSettings& s) { s.appearance = Appearance::system; } },
        { "appearance", "\"sepia\"", [](AppSettings& s) { s.appearance = Appearance::system; } },
        { "appearance", "2", [](AppSettings& s) { s.appearance = Appearance::system; } },
        { "appearance", "\"light\"", [](AppSettings& s) { s.appearance = Appearance::light; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " = " + c.value);
        // Starts from the chosen record so that any other member changing would fail the
        // comparison.
        auto expected = chosen();
        c.expected(expected);
        EXPECT_EQ(AppSettingsCodec::decode(withMember(c.member, c.value)), expected);
    }
}

// A settings file grown by other builds or by hand: the actions of this build are kept, and of
// the others only the first few keys that could name an action of a newer build; the rest (any
// other key, and a flood of numbered ones) is dropped, so what is written back stays small.
TEST(AppSettingsTest, OnlyTheKnownActionsAndAFewNumberedOthersOfTheShortcutsAreKept)
{
    // Every entry uses 6400 (0x1900), a valid modifier set, so only the key decides whether an
    // entry is kept.
    const auto entry
        = [](int keyCode) { return R"({"keyCode":)" + std::to_string(keyCode) + R"(,"modifiers":6400,"key":"K"})"; };
    std::string shortcuts = "{";
    // Keys that are not plain numbers: letters, a leading zero, a negative, a fraction, a large
    // number and the empty text. All of them are dropped.
    for (const char* key : { "abc", "007", "-3", "1.5", "1234567890", "" })
        shortcuts += "\"" + std::string(key) + "\":" + entry(1) + ",";
    // Twenty thousand numbered keys from 3 up; only 3 through 10 survive.
    for (int i = 3; i < 20'003; ++i)
        shortcuts += "\"" + std::to_string(i) + "\":" + entry(i) + ",";
    // "2" and "1" come last, so keeping them does not depend on their position in the input.
    shortcuts += "\"2\":" + entry(2) + ",\"1\":" + entry(1) + "}";

    const AppSettings read = AppSettingsCodec::decode(withMember("shortcuts", shortcuts));
    std::vector<std::string> keys;
    for (const auto& [key, shortcut] : read.shortcuts)
        keys.push_back(key);
    // The keys come back in string order, which puts "10" between "1" and "2".
    EXPECT_EQ(keys, (std::vector<std::string> { "1", "10", "2", "3", "4", "5", "6", "7", "8", "9" }));
    EXPECT_EQ(read.shortcuts.at("2"), (Shortcut { 2, 6400, "K" }));
    // What is kept encodes and decodes to the same record.
    EXPECT_EQ(AppSettingsCodec::decode(AppSettingsCodec::encode(read)), read);
}

// Writing many entries is linear in their number (measured by kavelo_app_model_bench's
// BM_SaveSettingsWithManyShortcuts); here: they are all written, each once, in order.
TEST(AppSettingsTest, ManyShortcutEntriesAreWrittenWhole)
{
    AppSettings settings;
    // The keys "0" to "49999" all pass through encode untouched, whether or not they are valid
    // actions.
    for (std::uint32_t i = 0; i < 50'000; ++i)
        settings.shortcuts[std::to_string(i)] = Shortcut { i, 0x1900, "K" };
    const std::string bytes = AppSettingsCodec::encode(settings);
    const auto parsed = JsonReader::parse(bytes);
    ASSERT_TRUE(parsed.value);
    const JsonValue::Object& written = *parsed.value->find("shortcuts")->asObject();
    ASSERT_EQ(written.size(), settings.shortcuts.size());
    auto it = settings.shortcuts.begin();
    // Walks the written object and the map side by side, so the written order must equal the map's
    // string order.
    for (const auto& [key, value] : written) {
        EXPECT_EQ(key, it->first);
        EXPECT_EQ(value.find("keyCode")->asInt64(), it->second.keyCode);
        ++it;
    }
}

TEST(AppSettingsTest, TextThatIsNoObjectReadsAsDefaults)
{
    // Empty, array, null, malformed and unterminated texts give defaults, and so does "{}".
    for (const auto* text : { "", "{}", "[]", "null", "not json", "{\"onboarded\":true" })
        EXPECT_EQ(AppSettingsCodec::decode(text), AppSettings {}) << text;
    sim::SimUserDefaults defaults;
    defaults.setText("settings", "{\"onboarded\":true}"); // not a data value
    // A text value under "settings" is not read as settings.
    EXPECT_EQ(AppSettingsCodec::load(defaults), AppSettings {});
}

TEST(AppSettingsTest, TheViewsChangeOneFieldAtATime)
{
    AppSettings record;
    int assignments = 0;
    // The model reads through the first function and writes whole records through the second. The
    // third reports true for the switcher only, which is what makes switcherShortcutUnavailable()
    // true below.
    SettingsModel settings([&]() -> const AppSettings& { return record; },
        [&](AppSettings changed) {
            record = std::move(changed);
            ++assignments;
        },
        [](HotKeyAction action) { return action == HotKeyAction::switcher; });

    settings.setAutoSnapshotMinutes(10);
    settings.setAutoSnapshotMinutes(15); // not offered: off
    EXPECT_EQ(record.autoSnapshotMinutes, 0);
    settings.setAdapterEnabled("finder", true);
    settings.addExcludedDomain("bank.example");
    // A text that is not an appearance is ignored and does not write the record.
    settings.setAppearance("Dark"); // not an appearance: nothing
    EXPECT_EQ(record.appearance, Appearance::system);
    EXPECT_EQ(settings.enabledAdapters(), QStringList { "finder" });

    EXPECT_FALSE(settings.setShortcut(HotKeyAction::save, { 17, 0, "T" })); // no modifier: refused
    EXPECT_FALSE(settings.setShortcut(HotKeyAction::save, { 17, 0x0100, "" })); // no key: refused
    EXPECT_TRUE(settings.setShortcut(HotKeyAction::save, { 17, 0x0100, "T" }));
    // The ⌘ bit 0x0100 is labelled "Ctrl".
    EXPECT_EQ(settings.saveShortcutLabel(), "Ctrl+T");
    EXPECT_EQ(settings.switcherShortcutLabel(), "Meta+Ctrl+Alt+R");
    // The default again removes the entry.
    EXPECT_TRUE(settings.setShortcut(HotKeyAction::save, Shortcut::defaultFor(HotKeyAction::save)));
    // Setting an action back to its default removes its stored entry instead of storing the
    // default.
    EXPECT_TRUE(record.shortcuts.empty());
    EXPECT_TRUE(settings.switcherShortcutUnavailable());
    EXPECT_FALSE(settings.saveShortcutUnavailable());
    // Six writes: two for the minutes, one for the adapter, one for the domain and two accepted
    // shortcuts. The ignored appearance and the two refused shortcuts write nothing.
    EXPECT_EQ(assignments, 6);
}
