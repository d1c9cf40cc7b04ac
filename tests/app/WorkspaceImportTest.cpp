/*
 * Checks the name rules in WorkspaceNames and the copying in WorkspaceImport. Saved names are
 * trimmed, while imported names also lose line breaks and control characters and are cut to 200
 * characters. Export names become a single file-system component of at most fileNameLimit bytes,
 * and unique names gain a number while comparing without case. importedCopy gives a workspace a
 * new id and name, clears its clean-slate mode and last restore time, and keeps only some document
 * and context URLs. It resolves application locations through the lookup it is given.
 */
#include "app/WorkspaceImport.h"
#include "app/WorkspaceNames.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kavelo;
using namespace kavelo::app;

namespace {

Url url(const char* text)
{
    // Dereferences the parse result, so every test URL text must parse.
    return *Url::parse(text);
}

WindowSnapshot window(std::optional<Url> document, std::optional<std::vector<TabSnapshot>> tabs = {})
{
    // Builds a window with only a document URL and optional tabs; other fields keep their
    // defaults.
    WindowSnapshot made;
    made.documentURL = std::move(document);
    made.tabs = std::move(tabs);
    return made;
}

} // namespace

TEST(WorkspaceNamesTest, SavedAndImportedNames)
{
    EXPECT_EQ(WorkspaceNames::saved("  Focus  "), "Focus");
    EXPECT_EQ(WorkspaceNames::saved("\tFocus\t"), "Focus");
    // Trimming also covers non-ASCII whitespace: no-break and ideographic spaces leave nothing,
    // which gives Untitled.
    EXPECT_EQ(WorkspaceNames::saved("\u00a0\u3000"), "Untitled");
    EXPECT_EQ(WorkspaceNames::saved("Two\nlines"), "Two\nlines"); // a typed name keeps its line breaks
    EXPECT_EQ(WorkspaceNames::imported("Two\r\nlines\u2028here"), "Two  lines here");
    EXPECT_EQ(WorkspaceNames::imported(" \n\t"), "Untitled");
    // Long names are cut to 200 characters.
    EXPECT_EQ(WorkspaceNames::imported(std::string(250, 'x')), std::string(200, 'x'));
    // Cut at 200 characters, never inside one.
    std::string wide;
    for (int i = 0; i < 210; ++i)
        wide += "é";
    std::string expected;
    for (int i = 0; i < 200; ++i)
        expected += "é";
    EXPECT_EQ(WorkspaceNames::imported(wide), expected);
    // A cut at 200 that ends in a space drops the space, leaving 199 x's.
    EXPECT_EQ(WorkspaceNames::imported(std::string(199, 'x') + " y"), std::string(199, 'x'));
    // A byte that is not valid UTF-8 becomes the replacement character.
    EXPECT_EQ(WorkspaceNames::imported("bad \xff byte"), "bad \uFFFD byte");
    // Control characters, which show as nothing or as boxes, go: the name shown is the name kept.
    EXPECT_EQ(WorkspaceNames::imported(std::string("Go\x07od\x7f\tand\xc2\x9b\0more\x1b", 18)), "Good andmore");
    // A name of only control characters is empty after cleaning, so it becomes Untitled.
    EXPECT_EQ(WorkspaceNames::imported(std::string("\0\x01\x02", 3)), "Untitled");
}

// An export proposes one file name that fits the file system, whatever the workspace is named.
TEST(WorkspaceNamesTest, AnExportProposesOneFileNameThatFits)
{
    const auto repeated = [](std::string_view text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    const std::string_view suffix = WorkspaceNames::exportSuffix;
    const std::size_t room = WorkspaceNames::fileNameLimit - suffix.size(); // 243 bytes
    // Separators become hyphens, and names of only dots or blanks become Untitled. NUL, tabs and
    // line breaks become spaces. Long names are cut by bytes to room without splitting a
    // character: 243 / 3 gives 81 euro signs, and 243 / 4 gives 60 emoji.
    const struct {
        std::string name;
        std::string stem; // the proposal without ".kavelo.json"
    } cases[] {
        { "Work", "Work" },
        { "Q3/Q4 plans", "Q3-Q4 plans" },
        { "../../escape", "..-..-escape" },
        { "C:\\Users\\me", "C:-Users-me" },
        { "/", "-" },
        { ".", "Untitled" },
        { "..", "Untitled" },
        { " .. ", "Untitled" },
        { "", "Untitled" },
        { "Two\nlines\ton\x7f\u0085one\u2028row", "Two lines on  one row" },
        { std::string("nul\0inside", 10), "nul inside" },
        { "\x01\x02", "Untitled" },
        { "bad \xff byte", "bad \uFFFD byte" },
        { ".hidden", ".hidden" },
        { repeated("x", 10'000), repeated("x", int(room)) },
        // 200 three-byte characters: 81 fit, never half of one.
        { repeated("\u20AC", 200), repeated("\u20AC", int(room / 3)) },
        // Four-byte characters: 60 fit (240 bytes), the 61st would not.
        { repeated("\U0001F600", 70), repeated("\U0001F600", 60) },
        // A cut that ends in spaces drops them.
        { repeated("x", int(room) - 1) + "  tail", repeated("x", int(room) - 1) },
    };
    for (const auto& c : cases) {
        // Only the first 40 bytes label a failing case, keeping the 10,000-character row readable.
        SCOPED_TRACE(c.name.substr(0, 40));
        const std::string proposed = WorkspaceNames::exportFileName(c.name);
        EXPECT_EQ(proposed, c.stem + std::string(suffix));
        // Besides the exact stem, each proposal must fit the limit, contain no slash and be its
        // own filename, so it names one entry in one folder.
        EXPECT_LE(proposed.size(), WorkspaceNames::fileNameLimit);
        EXPECT_EQ(proposed.find('/'), std::string::npos);
        EXPECT_EQ(std::filesystem::path(proposed).filename().string(), proposed);
    }
}

TEST(WorkspaceNamesTest, UniqueNamesIgnoreCase)
{
    EXPECT_EQ(WorkspaceNames::uniqueName("Work", {}), "Work");
    // Compared without case, work clashes with Work and gets 2; with WORK 2 also taken it gets 3.
    // The suffix keeps the wanted name's own casing.
    EXPECT_EQ(WorkspaceNames::uniqueName("work", { "Work" }), "work 2");
    EXPECT_EQ(WorkspaceNames::uniqueName("work", { "Work", "WORK 2" }), "work 3");
    // Non-ASCII letters fold as well, so Ä matches ä.
    EXPECT_EQ(WorkspaceNames::uniqueName("Ärger", { "ärger" }), "Ärger 2");
}

// A name compared with many (the library's quick comparison) finds the same names taken as the
// comparison of two texts does: plain ASCII letter by letter, and a name with other characters the
// full way (the Kelvin sign is a "k" without regard to case).
TEST(WorkspaceNamesTest, TheQuickComparisonOfANameWithManyAgreesWithTheFullOne)
{
    const struct {
        std::string a;
        std::string b;
    } cases[] = { { "Work", "work" }, { "Work", "Work " }, { "Work 2", "WORK 2" }, { "Work", "Wrok" }, { "", "" },
        { "a", "" }, { "Ärger", "ärger" }, { "Ärger", "Arger" }, { "kelvin", "\u212Aelvin" },
        { "\u212Aelvin", "KELVIN" }, { "stra\u00DFe", "STRASSE" }, { "Zoë", "ZOË" }, { "[x]", "{x}" }, { "@", "`" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        // Each pair is checked both ways, so a CaselessName built from either side must agree with
        // sameIgnoringCase.
        const bool full = WorkspaceNames::sameIgnoringCase(c.a, c.b);
        EXPECT_EQ(WorkspaceNames::CaselessName(c.a).sameAs(c.b), full);
        EXPECT_EQ(WorkspaceNames::CaselessName(c.b).sameAs(c.a), full);
    }
    // And the names it makes unique are those of the comparison of two texts.
    const std::vector<std::string> taken { "Work", "\u212Aelvin", "WORK 2" };
    // Builds one CaselessName per candidate and compares it with every taken name.
    const auto isTaken = [&](std::string_view candidate) {
        const WorkspaceNames::CaselessName wanted(candidate);
        return std::any_of(taken.begin(), taken.end(), [&](const std::string& name) { return wanted.sameAs(name); });
    };
    // work and WORK 2 are both taken, so the result is 3. KELVIN matches the name spelled with the
    // Kelvin sign, so it gets 2.
    EXPECT_EQ(WorkspaceNames::uniqueNameWhere("work", isTaken), "work 3");
    EXPECT_EQ(WorkspaceNames::uniqueNameWhere("KELVIN", isTaken), "KELVIN 2");
    EXPECT_EQ(WorkspaceNames::uniqueNameWhere("Play", isTaken), "Play");
}

TEST(WorkspaceImportTest, AnImportedWorkspaceKeepsOnlyWhatIsSafeToReopenHere)
{
    WorkspaceSnapshot snapshot;
    // Three applications. Finder's saved location differs from the one the lookup returns. Chrome
    // has no location but has file and web URLs mixed in its documents and context. Other has a
    // location the lookup does not resolve.
    snapshot.applications = {
        ApplicationSnapshot("com.apple.finder", "Finder", url("file:///elsewhere/Finder.app/"),
            { window(url("file:///Users/a/notes.txt")) },
            AppContext("finder",
                { ContextWindow(0, {}, { url("file:///Users/a/"), url("https://example.com/") }),
                    ContextWindow(1, {}, { url("smb://server/share") }) })),
        ApplicationSnapshot("com.google.Chrome", "Chrome", std::nullopt,
            { window(url("https://example.com/doc"),
                std::vector { TabSnapshot("a", url("file:///tmp/a")), TabSnapshot("b", url("https://b.example/")) }) },
            AppContext("chromium",
                { ContextWindow(0, {},
                      { url("https://example.com/"), url("file:///etc/passwd"), url("about:blank"),
                          url("chrome://settings"), url("HTTP://upper.example/") }),
                    ContextWindow(1, {}, { url("javascript:alert(1)") }) })),
        ApplicationSnapshot("com.example.other", "Other", url("file:///Applications/Other.app/"), {},
            AppContext("custom", { ContextWindow(0, {}, { url("https://example.com/") }) })),
    };
    Workspace source(Uuid::random(), "From elsewhere", "star", "rose", snapshot);
    source.cleanSlate = CleanSlateMode::quit;
    source.lastRestoredAt = Timestamp::now();

    // Only the Finder identifier resolves. The results show Finder's location replaced, Chrome's
    // missing location left missing, and Other's location dropped.
    const auto copy = WorkspaceImport::importedCopy(source, "Imported", [](std::string_view bundleIdentifier) {
        return bundleIdentifier == "com.apple.finder" ? std::optional(url("file:///System/Finder.app/")) : std::nullopt;
    });
    EXPECT_NE(copy.id(), source.id());
    EXPECT_EQ(copy.name, "Imported");
    EXPECT_EQ(copy.icon, "star");
    // Clean-slate mode and last restore time are cleared, while the icon is copied unchanged.
    EXPECT_FALSE(copy.cleanSlate);
    EXPECT_FALSE(copy.lastRestoredAt);

    const auto& finder = copy.snapshot.applications[0];
    EXPECT_EQ(finder.applicationURL, url("file:///System/Finder.app/"));
    EXPECT_EQ(finder.windows[0].documentURL, url("file:///Users/a/notes.txt"));
    ASSERT_TRUE(finder.context);
    ASSERT_EQ(finder.context->windows.size(), 1u);
    // Finder keeps its file document, but its context keeps only the local file URL. The web URL
    // leaves the first window, and the window holding only an smb URL is dropped entirely.
    EXPECT_EQ(finder.context->windows[0].urls, std::vector { url("file:///Users/a/") });

    const auto& chrome = copy.snapshot.applications[1];
    EXPECT_FALSE(chrome.applicationURL);
    // For Chrome the web document URL of the window is removed, while the file URL of the first
    // tab is kept.
    EXPECT_FALSE(chrome.windows[0].documentURL);
    EXPECT_EQ(chrome.windows[0].tabs->at(0).documentURL, url("file:///tmp/a"));
    // A tab whose web URL is removed still keeps its title.
    EXPECT_EQ(chrome.windows[0].tabs->at(1).title, "b");
    EXPECT_FALSE(chrome.windows[0].tabs->at(1).documentURL);
    ASSERT_TRUE(chrome.context);
    ASSERT_EQ(chrome.context->windows.size(), 1u);
    EXPECT_EQ(chrome.context->windows[0].urls, std::vector { url("https://example.com/") });

    const auto& other = copy.snapshot.applications[2];
    EXPECT_FALSE(other.applicationURL); // not installed here
    // Other's context is dropped as a whole, along with its location.
    EXPECT_FALSE(other.context);
}
