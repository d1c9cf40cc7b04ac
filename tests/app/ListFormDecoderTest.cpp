/*
 * Checks that ListFormDecoder, reading a record's raw bytes, gives the same list form that
 * WorkspaceRef::listForm makes from the record Store::decode returns, and that it gives one
 * exactly when WorkspaceFastDecoder accepts the bytes. The helpers build one fixed workspace whose
 * snapshot has look-alike terminal and file manager windows and browser contexts, and encode it
 * with Store::encode. Each case then edits that text in one place with replaced.
 * expectSameListForm is the single check that all three tests run over hand-made cases, fuzzing
 * seeds and randomly drawn snapshots.
 */
#include "app/library/ListFormDecoder.h"

#include "app/library/LibraryRows.h"
#include "app/records/ListedParts.h"
#include "engine/store/Store.h"
#include "engine/store/WorkspaceFastDecoder.h"
#include "support/StoreSamples.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace kavelo;
using namespace kavelo::app;
using namespace kavelo::testing;

namespace {

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as stored, so the decoders see line endings untranslated.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `text` with the first occurrence of `from` replaced by `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    // Only the first match is edited. A pattern that is absent fails the test here, but the text
    // comes back unchanged, so the case still runs.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The id and dates are fixed so that encodings of the same snapshot differ only where a case edits
// them. Hide mode puts the "cleanSlate" : "hide" text in the record, which the bad clean slate
// case replaces.
Workspace named(std::string name, WorkspaceSnapshot snapshot)
{
    Workspace made(
        uuid("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90"), std::move(name), "folder", "teal", std::move(snapshot));
    made.createdAt = at("2025-03-01T09:00:00Z");
    made.updatedAt = at("2025-03-04T10:00:00Z");
    made.lastRestoredAt = at("2025-03-05T10:00:00Z");
    made.cleanSlate = CleanSlateMode::hide;
    return made;
}

// Fills in the fields the cases do not vary: the subrole, the normalized frame and both flags are
// always the same. The display defaults to "MAIN", and the caller gives the index last.
WindowSnapshot placed(std::optional<std::string> title, Rect frame, std::optional<DesktopSnapshot> desktop,
    std::int64_t index, std::optional<std::string> display = "MAIN")
{
    return WindowSnapshot(std::move(title), "AXStandardWindow", std::nullopt, frame, std::move(display),
        std::move(desktop), Rect(0.1, 0.1, 0.5, 0.5), false, false, std::nullopt, index);
}

// What the migration changes: a terminal's and the file manager's windows that look alike fold into
// one with tabs (one on no desktop takes its look-alikes' desktop), their context follows the folded
// windows, and a browser's context keeps only its web addresses, split around the new-tab page.
WorkspaceSnapshot foldedSnapshot()
{
    // Two displays, so that windows and desktops can sit on either one; the side display's text is
    // what the window-without-display and desktop cases cut.
    const DisplaySnapshot main("MAIN", Rect(0, 0, 1600, 1000), Rect(0, 25, 1600, 975), 2, true);
    const DisplaySnapshot side("SIDE", Rect(1600, 0, 1920, 1080), Rect(1600, 25, 1920, 1055), 1, false);
    // Only the first desktop has an identifier. The null-optional case and the
    // desktop-identifier-as-a-number case both replace that text.
    const DesktopSnapshot first("MAIN", 0, "AAAAAAAA-1111-2222-3333-444444444444");
    const DesktopSnapshot other("SIDE", 1, std::nullopt);
    // Shares its frame with shell 1 and shell 2 so all three look alike. Its first tab title "a"
    // is what the folded window's tab case turns into an array.
    WindowSnapshot tabbed = placed("shell 3", Rect(10, 10, 600, 400), first, 2);
    tabbed.tabs = std::vector<TabSnapshot> { TabSnapshot("a", std::nullopt), TabSnapshot(std::nullopt, std::nullopt) };
    // The "other" window has its own frame and display, so it stays apart. The terminal's context
    // uses the "safari" adapter; its source window id 9 is what the negative number case replaces.
    ApplicationSnapshot terminal("com.apple.Terminal", "Terminal", url("file:///System/Applications/Terminal.app/"),
        { placed("shell 1", Rect(10, 10, 600, 400), first, 0),
            placed("shell 2", Rect(10, 10, 600, 400), std::nullopt, 1), tabbed,
            placed("other", Rect(1700, 10, 600, 400), other, 3, "SIDE") },
        AppContext("safari",
            { ContextWindow(1, std::nullopt, { url("https://a.example/") }),
                ContextWindow(2, 9, { url("https://b.example/"), url("https://c.example/") }) }));
    // Two same-framed windows on one desktop, each with a context window at indices 0 and 1, so
    // the context has to follow the fold.
    ApplicationSnapshot finder("com.apple.finder", "Finder", std::nullopt,
        { placed("Projects", Rect(100, 100, 700, 500), first, 0), placed("Music", Rect(100, 100, 700, 500), first, 1) },
        AppContext("finder",
            { ContextWindow(0, 3, { url("file:///Users/p/Projects/") }),
                ContextWindow(1, 4, { url("file:///Users/p/Music/") }) }));
    // The first context window's source id 77 is what the beyond-32-bits case replaces. Its second
    // context window has no index, no id and no addresses. Its "Mail" window has no desktop and no
    // display, and its title is what the title cases replace.
    ApplicationSnapshot browser("com.google.Chrome", "Chrome", std::nullopt,
        { placed("News", Rect(0, 0, 1200, 900), other, 0, "SIDE"),
            placed("Mail", Rect(5, 5, 900, 700), std::nullopt, 1, std::nullopt) },
        AppContext("chromium",
            { ContextWindow(0, 77,
                  { url("https://example.com/chrome://newtab/https://second.example/"), url("chrome://settings/"),
                      url("ftp://files.example/"), url("HTTPS://upper.example/") }),
                ContextWindow(std::nullopt, std::nullopt, {}) }));
    // An application with no windows and no context still has to be read. Its bundle identifier is
    // what the number case replaces.
    ApplicationSnapshot windowless("com.example.daemon", "Daemon", std::nullopt, {}, std::nullopt);
    // The desktops are given in the order other, then first, not the order in which the windows
    // use them.
    return WorkspaceSnapshot(
        at("2025-03-04T08:15:12Z"), { main, side }, { other, first }, { terminal, finder, browser, windowless });
}

std::string encoded(const Workspace& workspace)
{
    // Cases start from the store's own output, so their patterns match its spacing ("key" : value)
    // and its escaped slashes (\/).
    return Store::encode(workspace);
}

// Every list form read straight from `bytes` is the list form of the whole record the store decodes
// from them; it reads exactly the files the quick path reads (any other the whole decoding reads).
void expectSameListForm(std::string_view bytes, const std::string& what)
{
    // Every failure below is tagged with the case's name.
    SCOPED_TRACE(what);
    const std::optional<WorkspaceRef> listed = ListFormDecoder::decode(bytes);
    const bool quick = WorkspaceFastDecoder::decode(bytes).has_value();
    // The list form has to exist exactly when the quick path decodes, so both sides reject the
    // same files. When neither reads the file, nothing more is compared.
    ASSERT_EQ(listed.has_value(), quick);
    if (!listed)
        return;
    // The reference is the whole decoding, migration included, cut down to its list form.
    const WorkspaceRef expected = WorkspaceRef::listForm(Store::decode(bytes));
    ASSERT_TRUE(expected.isListForm());
    ASSERT_TRUE(listed->isListForm());
    // sameListForm gives the verdict. The field-by-field checks that follow show which part
    // differs.
    EXPECT_TRUE(sameListForm(*listed, expected));
    const ListedParts& p = *listed->listedParts();
    const ListedParts& q = *expected.listedParts();
    EXPECT_EQ(p.windowCount, q.windowCount);
    EXPECT_EQ(p.tabs, q.tabs);
    EXPECT_EQ(p.folders, q.folders);
    EXPECT_EQ(p.identifiers, q.identifiers);
    EXPECT_EQ(p.windows, q.windows);
    EXPECT_EQ(p.desktops, q.desktops);
    EXPECT_EQ(listed->get().schemaVersion, expected.get().schemaVersion);
    // The list form carries neither notes nor desktops, whatever the file held.
    EXPECT_FALSE(listed->get().snapshot.notes.has_value());
    EXPECT_FALSE(listed->get().snapshot.desktops.has_value());
}

} // namespace

TEST(ListFormDecoder, ReadsTheListFormOfTheWholeRecord)
{
    // A stored file, not one made by Store::encode, so formatting the encoder never writes gets
    // covered too.
    const std::string example = readFile(std::filesystem::path(KAVELO_TEST_DATA_DIR) / "worked-example.json");
    const std::string folded = encoded(named("Folded", foldedSnapshot()));
    Workspace version1 = named("Old", foldedSnapshot());
    // The same snapshot with an older schema version tests that the list form still matches after
    // the whole decoding migrates it.
    version1.schemaVersion = 1;
    Workspace noDesktops1 = version1;
    noDesktops1.snapshot.desktops.reset();
    Workspace noDesktops2 = named("No desktops", foldedSnapshot());
    noDesktops2.snapshot.desktops.reset();
    // No displays, desktops or applications. Clearing the two optionals leaves their keys out of
    // the text.
    Workspace empty = named("Empty", WorkspaceSnapshot(at("2025-03-04T08:15:12Z"), {}, {}, {}));
    empty.cleanSlate.reset();
    empty.lastRestoredAt.reset();
    Workspace rich = named("Rich", richSnapshot());
    // Each edited case still has to pass the quick decoder. The repeated-key case checks that both
    // sides keep "B".
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "the sample", encoded(workspace("Base", "2025-03-04T10:00:00Z")) },
        { "everything a capture records", encoded(rich) },
        { "the worked example", example },
        { "windows that fold, addresses the migration drops", folded },
        { "schema version 1", encoded(version1) },
        { "schema version 1 without desktops", encoded(noDesktops1) },
        { "schema version 2 without desktops", encoded(noDesktops2) },
        { "nothing captured", encoded(empty) },
        { "a key given twice keeps its last value",
            replaced(folded, "\"name\" : \"Folded\"", "\"name\" : \"A\", \"name\" : \"B\"") },
        { "unknown keys", replaced(folded, "\"subrole\" :", "\"extra\" : [1, {\"a\" : null}], \"subrole\" :") },
        { "null optionals",
            replaced(replaced(folded, "\"title\" : \"shell 1\"", "\"title\" : null"), "\"uuid\" : \"AAAAAAAA",
                "\"uuid\" : null, \"x\" : \"") },
        { "a window without its display",
            replaced(folded, "\"displayID\" : \"SIDE\",\n            \"frame\"", "\"frame\"") },
        { "escapes in an identifier", replaced(folded, "\"displayID\" : \"SIDE\"", "\"displayID\" : \"S\\u0049DE\"") },
        { "escaped addresses", replaced(folded, "https:\\/\\/a.example\\/", "https:\\/\\/a.example\\/\\u00e9") },
    };
    for (const auto& [what, bytes] : cases) {
        // Every case here must decode on the quick path, so each reaches the full comparison
        // rather than the early return.
        ASSERT_TRUE(WorkspaceFastDecoder::decode(bytes).has_value()) << what;
        expectSameListForm(bytes, what);
    }
    // The decoder's fuzzing seeds, whichever way each reads.
    const auto seeds = std::filesystem::path(KAVELO_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / "decoder";
    // Counting the seeds keeps an empty or unreadable corpus folder from passing unnoticed. The
    // seeds may decode or not, and expectSameListForm covers both.
    int seen = 0;
    for (const auto& seed : std::filesystem::directory_iterator(seeds)) {
        expectSameListForm(readFile(seed.path()), seed.path().filename().string());
        ++seen;
    }
    EXPECT_GT(seen, 0);
    // The folding and the dropped addresses count: of 10 windows, 5 stay; the terminal's first
    // window holds 4 tabs, the browser keeps 2 of its 5 address texts.
    const std::optional<WorkspaceRef> listed = ListFormDecoder::decode(folded);
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->windowCount(), 5);
    EXPECT_EQ(listed->tabCount(), 9);
    EXPECT_EQ(listed->folderCount(), 2);
}

// Windows of the applications whose native tabs fold, drawn from a few frames, displays, subroles,
// desktops and tab lists, so that most of them look alike, share or lack a desktop, and fold.
TEST(ListFormDecoder, FoldsNativeTabsAsTheMigrationDoes)
{
    // A fixed seed gives the same 200 snapshots on every run, so a failing round can be repeated.
    std::mt19937 random(20261216);
    // Draws evenly from 0 to count − 1. pick(8) can give zero windows, while 1 + pick(3) gives one
    // to three applications.
    const auto pick
        = [&random](std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(random); };
    const std::vector<Rect> frames { Rect(0, 0, 800, 600), Rect(10, 10, 800, 600), Rect(0, 0, 640, 480) };
    const std::vector<std::optional<std::string>> displays { "MAIN", "SIDE", std::nullopt };
    const std::vector<std::optional<std::string>> subroles { "AXStandardWindow", "AXDialog", std::nullopt };
    // Two of the five choices are empty, so about two windows in five have no desktop and must
    // take one from their look-alikes or keep none.
    const std::vector<std::optional<DesktopSnapshot>> desktops { DesktopSnapshot("MAIN", 0, std::nullopt),
        DesktopSnapshot("MAIN", 0, "U1"), DesktopSnapshot("SIDE", 1, std::nullopt), std::nullopt, std::nullopt };
    // No tab list, an empty one and two tabs, so folding meets all three.
    const std::vector<std::optional<std::vector<TabSnapshot>>> tabLists { std::nullopt, std::vector<TabSnapshot> {},
        std::vector<TabSnapshot> { TabSnapshot("t", std::nullopt), TabSnapshot(std::nullopt, url("file:///t")) } };
    // The two bundle identifiers with com.apple prefixes are also used in the fixed snapshot
    // above.
    const std::vector<std::string> bundles { "com.apple.Terminal", "com.apple.finder", "com.corvane.ghostty",
        "com.example.editor" };
    for (int round = 0; round < 200; ++round) {
        std::vector<ApplicationSnapshot> applications;
        const std::size_t appCount = 1 + pick(3);
        for (std::size_t a = 0; a < appCount; ++a) {
            std::vector<WindowSnapshot> windows;
            const std::size_t windowCount = pick(8);
            for (std::size_t w = 0; w < windowCount; ++w) {
                // Each flag is set in about one window in four. The index is the window's position
                // in its application.
                WindowSnapshot window(std::nullopt, subroles[pick(subroles.size())], std::nullopt,
                    frames[pick(frames.size())], displays[pick(displays.size())], desktops[pick(desktops.size())],
                    Rect(0.1, 0.1, 0.5, 0.5), pick(4) == 0, pick(4) == 0, std::nullopt, static_cast<std::int64_t>(w));
                window.tabs = tabLists[pick(tabLists.size())];
                windows.push_back(std::move(window));
            }
            std::optional<AppContext> context;
            // Half the applications get a context of two windows. Their source indices run from 0
            // to 3 and may point past the windows drawn.
            if (pick(2) == 0)
                context = AppContext(pick(2) == 0 ? "finder" : "safari",
                    { ContextWindow(static_cast<std::int64_t>(pick(4)), std::nullopt, { url("https://x.example/") }),
                        ContextWindow(static_cast<std::int64_t>(pick(4)), 5, { url("https://y.example/") }) });
            const std::string& bundle = bundles[pick(bundles.size())];
            applications.emplace_back(bundle, "App", std::nullopt, std::move(windows), std::move(context));
        }
        const std::string bytes = encoded(named("Round " + std::to_string(round),
            WorkspaceSnapshot(at("2025-03-04T08:15:12Z"), {}, {}, std::move(applications))));
        // Nothing checks that the quick path accepts these, so a round that neither side reads
        // still passes.
        expectSameListForm(bytes, "round " + std::to_string(round));
    }
}

// What the list form does not keep is still read as the whole decoding reads it: a file that does
// not decode exactly there gives no list form either, and the store decodes it whole (and names its
// fault).
TEST(ListFormDecoder, LeavesToTheWholeDecodingWhatItLeaves)
{
    // Every edit below starts from one of these two bases.
    const std::string text = encoded(named("Folded", foldedSnapshot()));
    const std::string rich = encoded(named("Rich", richSnapshot()));
    // Each case breaks one value, and one cuts or empties the whole text. The quick decoder must
    // refuse every one, from wrong types and bad addresses to out-of-range or fractional numbers,
    // an unknown schema version and invalid UTF-8.
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "a title as a number", replaced(text, "\"title\" : \"Mail\"", "\"title\" : 5") },
        { "a folded window's title as a number", replaced(text, "\"title\" : \"shell 2\"", "\"title\" : 5") },
        { "a subrole as a number", replaced(text, "\"subrole\" : \"AXStandardWindow\"", "\"subrole\" : true") },
        { "a bad document address", replaced(rich, "file:\\/\\/\\/Users\\/p\\/notes.txt", "notes.txt") },
        { "a bad tab address", replaced(rich, "file:\\/\\/\\/Users\\/p\\/a.txt", "a.txt") },
        { "a tab's title as a number", replaced(rich, "\"title\" : \"b\"", "\"title\" : 2") },
        { "a folded window's tab as text", replaced(text, "\"title\" : \"a\"", "\"title\" : [\"a\"]") },
        { "tabs as an object", replaced(rich, "\"tabs\" : [", "\"tabs\" : {\"x\" : [") + "" },
        { "a note as a number", replaced(rich, "\"a note\"", "1") },
        { "notes as text", replaced(rich, "\"notes\" : [\n      \"a note\"\n    ]", "\"notes\" : \"a note\"") },
        { "a window's desktop identifier as a number",
            replaced(text, "\"uuid\" : \"AAAAAAAA-1111-2222-3333-444444444444\"", "\"uuid\" : 7") },
        { "a desktop's display missing",
            replaced(text, "\"displayID\" : \"SIDE\",\n        \"index\" : 1", "\"index\" : 1") },
        { "a bad context address", replaced(text, "https:\\/\\/b.example\\/", "b.example") },
        { "a bad browser address", replaced(text, "ftp:\\/\\/files.example\\/", "files") },
        { "a context address as a number", replaced(text, "\"file:\\/\\/\\/Users\\/p\\/Music\\/\"", "3") },
        { "a window number beyond 32 bits",
            replaced(text, "\"sourceWindowID\" : 77", "\"sourceWindowID\" : 4294967296") },
        { "a negative window number", replaced(text, "\"sourceWindowID\" : 9", "\"sourceWindowID\" : -1") },
        { "a source window index with a fraction",
            replaced(text, "\"sourceWindowIndex\" : 2", "\"sourceWindowIndex\" : 2.5") },
        { "context windows missing their addresses", replaced(text, "\"urls\" : [\n\n", "\"other\" : [\n\n") },
        { "an adapter as a number", replaced(text, "\"adapter\" : \"safari\"", "\"adapter\" : 1") },
        { "a bad normalized frame", replaced(text, "\"normalizedFrame\" : [", "\"normalizedFrame\" : [[1, 2, 3], ") },
        { "a full-screen confirmation as text",
            replaced(rich, "\"fullscreenConfirmed\" : false", "\"fullscreenConfirmed\" : \"no\"") },
        { "a window index with a fraction", replaced(text, "\"index\" : 3", "\"index\" : 3.5") },
        { "a whole number with a fraction", replaced(text, "\"scale\" : 2", "\"scale\" : 2.0") },
        { "-0", replaced(text, "\"index\" : 3", "\"index\" : -0") },
        { "a bad application address", replaced(text, "file:\\/\\/\\/System", "System") },
        { "a bundle identifier as a number", replaced(text, "\"com.example.daemon\"", "4") },
        { "a bad date", replaced(text, "2025-03-04T08:15:12Z", "2025-13-04T08:15:12Z") },
        { "a bad clean slate", replaced(text, "\"cleanSlate\" : \"hide\"", "\"cleanSlate\" : \"nope\"") },
        { "schema version 3", replaced(text, "\"schemaVersion\" : 2", "\"schemaVersion\" : 3") },
        { "invalid UTF-8 in a title", replaced(text, "\"Mail\"", "\"M\xFF\"") },
        { "a cut text", text.substr(0, text.size() / 2) },
        { "nothing", "" },
    };
    for (const auto& [what, bytes] : cases) {
        // Because the quick path refuses, expectSameListForm then requires the list form to be
        // absent as well, and returns before comparing anything.
        EXPECT_FALSE(WorkspaceFastDecoder::decode(bytes).has_value()) << what;
        expectSameListForm(bytes, what);
    }
}
