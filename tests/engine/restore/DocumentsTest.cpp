/*
 * Checks the restore helpers that turn file addresses into comparison keys, standardized addresses
 * and display names, and the rule for which files are refused when reopened. The first two tests
 * build a key with Restore::documentKey and compare it with WindowMatcher::score on the same
 * address pairs, so the two readings of an address stay in agreement. The last test walks a table
 * of paths and application identifiers through Restore::refusal. Files, folders and links are made
 * under a TemporaryFolder, so real link resolution and execute bits are exercised.
 */
#include "engine/restore/Documents.h"

#include "engine/restore/WindowMatcher.h"
#include "support/RestoreFixture.h"

#include <gtest/gtest.h>

#include <QString>

using namespace kavelo;
using namespace kavelo::testing;

namespace {

class DocumentsTest : public RestoreTest {
protected:
    // Gives every test its own folder; the paths returned by file, link and folder are made inside
    // it and the cases build on them.
    TemporaryFolder folder;
};

} // namespace

TEST_F(DocumentsTest, OneKeyForLetterCaseDotStepsLinksAndAFinalSlash)
{
    const std::string report = folder.file("Reports/Q3.txt");
    const std::string link = folder.link("latest.txt", report);
    const std::string base = folder.path().string();
    // A bare path is first turned into a file address with fileURL; as the next expectation spells
    // out, the key is that path folded to lower case.
    const auto key = Restore::documentKey(fileURL(report));
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, QString::fromStdString(report).toLower().toStdString());
    // The folder x is never created, so the .. step has to be dropped from the text rather than
    // followed on disk; with the case fold, "reports/q3.TXT" lands on the same key as
    // "Reports/Q3.txt".
    EXPECT_EQ(Restore::documentKey(fileURL(base + "/reports/./x/../q3.TXT")), key);
    // The link latest.txt is followed to the report it points at, so both addresses share one key.
    EXPECT_EQ(Restore::documentKey(fileURL(link)), key);
    // The Reports folder address with and without fileURL's second argument, the final slash of
    // the test name, must key alike.
    EXPECT_EQ(Restore::documentKey(fileURL(base + "/Reports", true)), Restore::documentKey(fileURL(base + "/Reports")));
    // Only file addresses with an absolute path get a key: a web address and a relative file
    // address give an empty result.
    EXPECT_FALSE(Restore::documentKey(*Url::parse("https://example.com/Q3.txt")));
    EXPECT_FALSE(Restore::documentKey(*Url::parse("file:relative.txt")));
}

// The window matcher and the document key read a file address in one lexical form. These are the
// pairs the two used to tell apart differently; the document key also folds letter case and
// resolves links, which the matcher leaves to the file names it reads.
TEST_F(DocumentsTest, MatcherAndDocumentKeyAgreeOnTheSameDocument)
{
    // Each pair names one document in two spellings: a doubled slash, a final slash, a .. step
    // with and without a final slash, percent-encoded versus literal letters, an encoded .. step,
    // and a localhost host.
    const std::vector<std::pair<const char*, const char*>> same {
        { "file:///Users/a//Notes.txt", "file:///Users/a/Notes.txt" },
        { "file:///Users/a/", "file:///Users/a" },
        { "file:///Users/a/b/..", "file:///Users/a" },
        { "file:///Users/a/b/../", "file:///Users/a/" },
        { "file:///Users/a/caf%C3%A9.txt", "file:///Users/a/caf\u00E9.txt" },
        { "file:///Users/a/x/%2E%2E/Notes.txt", "file:///Users/a/Notes.txt" },
        { "file://localhost/Users/a/Notes.txt", "file:///Users/a/Notes.txt" },
    };
    // Wraps an address in an otherwise default saved window, so the score depends only on the
    // document address.
    const auto window = [](const Url& document) {
        WindowSnapshot saved;
        saved.documentURL = document;
        return saved;
    };
    for (const auto& [first, second] : same) {
        const Url a = *Url::parse(first);
        const Url b = *Url::parse(second);
        EXPECT_EQ(Restore::documentKey(a), Restore::documentKey(b)) << first;
        LiveWindowInfo live;
        live.documentURL = b;
        // A score above 1.0 counts as a document match here; a different file in the same folder
        // must score exactly 0.
        EXPECT_GT(WindowMatcher::score(window(a), live), 1.0) << first;
    }
    LiveWindowInfo other;
    other.documentURL = *Url::parse("file:///Users/a/Other.txt");
    EXPECT_EQ(WindowMatcher::score(window(*Url::parse("file:///Users/a//Notes.txt")), other), 0);
}

TEST_F(DocumentsTest, StandardizingKeepsTheTextUnlessItHasDotSteps)
{
    // The %20 escape stays in the text when there is nothing to standardize; only fileName below
    // decodes it to a space.
    const Url plain = *Url::parse("file:///Users/me/My%20Notes.txt");
    EXPECT_EQ(Restore::standardized(plain).text(), plain.text());
    EXPECT_EQ(
        Restore::standardized(*Url::parse("file:///Users/me/./a/../Notes.txt")).text(), "file:///Users/me/Notes.txt");
    // Resolving the dot steps keeps the final slash of a folder address.
    EXPECT_EQ(Restore::standardized(*Url::parse("file:///Users/me/a/../Folder/")).text(), "file:///Users/me/Folder/");
    EXPECT_EQ(Restore::fileName(*Url::parse("file:///Users/me/My%20Notes.txt")), "My Notes.txt");
    // The name of a folder address is its last step without the final slash.
    EXPECT_EQ(Restore::fileName(*Url::parse("file:///Users/me/Folder/")), "Folder");
}

// Reopening never runs or installs anything, and reopens everything else: bundles and installers
// are refused for every application, executables and scripts only for a terminal or script host.
TEST_F(DocumentsTest, RefusedIsOnlyWhatOpeningWouldRunOrInstall)
{
    const std::string editor = "com.example.editor";
    const std::string finder = "com.apple.finder";
    const std::string terminal = "com.apple.Terminal";
    const std::string document = folder.file("Report.pages");
    // The three refusal texts the table expects; a case that is reopened expects std::nullopt.
    const std::string installs = "not reopened: opening it would run or install software";
    const std::string runs = "not reopened: a terminal or script host would run it";
    const std::string unreadable = "not reopened: its location could not be read";
    struct Case {
        const char* name;
        std::string path;
        std::string bundleIdentifier;
        std::optional<std::string> refusal;
    };
    // Refusal depends on the kind of file and on the application it goes to. A link counts both by
    // its own name and by its target: a link named report.command that points to a plain document
    // is refused for the terminal, and so is a link named innocent.txt that points to a script. A
    // path that does not exist, a dangling link and a relative path all give the unreadable text.
    const Case cases[] = {
        { "a document", document, editor, std::nullopt },
        { "a document with an unknown extension", folder.file("notes.draft"), editor, std::nullopt },
        { "a document without extension", folder.file("README"), editor, std::nullopt },
        { "a link to a document", folder.link("report-link", document), editor, std::nullopt },
        { "a text file with an execute bit (an external volume), for an editor", folder.file("data.txt", true), editor,
            std::nullopt },
        { "an executable, for an editor", folder.file("tool", true), editor, std::nullopt },
        { "a shell script, for an editor", folder.file("setup.sh"), editor, std::nullopt },
        { "an AppleScript, for an editor", folder.file("Tidy.scpt"), editor, std::nullopt },
        { "a location file, for an editor", folder.file("Site.webloc"), editor, std::nullopt },
        { "a document, for the file manager", document, finder, std::nullopt },
        { "a project folder, for an editor", folder.folder("Projects"), editor, std::nullopt },
        { "a folder named like a domain, for the file manager", folder.folder("example.com"), finder, std::nullopt },
        { "a folder, for a terminal", folder.folder("Work"), terminal, std::nullopt },
        { "a text document, for a terminal", folder.file("notes.txt"), terminal, std::nullopt },
        { "a command file, any letter case, for the terminal", folder.file("Run.COMMAND"), terminal, runs },
        { "an executable, for iTerm", folder.file("tool2", true), "com.googlecode.iterm2", runs },
        { "a text file with an execute bit, for the terminal", folder.file("data2.txt", true), terminal, runs },
        { "a script, for Script Editor", folder.file("Tidy2.applescript"), "com.apple.ScriptEditor2", runs },
        { "a link to a script, for the terminal", folder.link("innocent.txt", folder.file("payload.sh")), terminal,
            runs },
        { "a link named like a script to a document, for the terminal", folder.link("report.command", document),
            terminal, runs },
        { "an installer package, for an editor", folder.file("Update.pkg"), editor, installs },
        { "a disk image, for the file manager", folder.file("Setup.dmg"), finder, installs },
        { "an application bundle, for the file manager", folder.folder("Tool.app"), finder, installs },
        { "an application bundle, for another application", folder.folder("Other.app"), editor, installs },
        { "a link to an application bundle", folder.link("Shortcut", folder.folder("Linked.app")), editor, installs },
        { "an installed application's bundle", "/Applications/Editor.app", finder, installs },
        { "nothing at the path", folder.path().string() + "/gone.txt", editor, unreadable },
        { "a link to nothing", folder.link("dangling.txt", folder.path().string() + "/missing.txt"), editor,
            unreadable },
        { "a relative path", "notes.txt", editor, unreadable },
    };
    install("com.example.editor", "Editor");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Restore::refusal(c.path, c.bundleIdentifier), c.refusal);
    }
    // runsWhatItOpens is the test behind the "runs" refusals: true for the terminal, false for a
    // plain text editor.
    EXPECT_TRUE(Restore::runsWhatItOpens("com.apple.Terminal"));
    EXPECT_FALSE(Restore::runsWhatItOpens("com.apple.TextEdit"));
}
