#include "engine/restore/Documents.h"

#include "engine/restore/RestoreFixture.h"

#include <gtest/gtest.h>

#include <QString>

using namespace kavelo;
using namespace kavelo::testing;

namespace {

class DocumentsTest : public RestoreTest {
protected:
    TemporaryFolder folder;
};

} // namespace

TEST_F(DocumentsTest, OneKeyForLetterCaseDotStepsLinksAndAFinalSlash)
{
    const std::string report = folder.file("Reports/Q3.txt");
    const std::string link = folder.link("latest.txt", report);
    const std::string base = folder.path().string();
    const auto key = Restore::documentKey(fileURL(report));
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, QString::fromStdString(report).toLower().toStdString());
    EXPECT_EQ(Restore::documentKey(fileURL(base + "/reports/./x/../q3.TXT")), key);
    EXPECT_EQ(Restore::documentKey(fileURL(link)), key);
    EXPECT_EQ(Restore::documentKey(fileURL(base + "/Reports", true)), Restore::documentKey(fileURL(base + "/Reports")));
    EXPECT_FALSE(Restore::documentKey(*Url::parse("https://example.com/Q3.txt")));
    EXPECT_FALSE(Restore::documentKey(*Url::parse("file:relative.txt")));
}

TEST_F(DocumentsTest, StandardizingKeepsTheTextUnlessItHasDotSteps)
{
    const Url plain = *Url::parse("file:///Users/me/My%20Notes.txt");
    EXPECT_EQ(Restore::standardized(plain).text(), plain.text());
    EXPECT_EQ(
        Restore::standardized(*Url::parse("file:///Users/me/./a/../Notes.txt")).text(), "file:///Users/me/Notes.txt");
    EXPECT_EQ(Restore::standardized(*Url::parse("file:///Users/me/a/../Folder/")).text(), "file:///Users/me/Folder/");
    EXPECT_EQ(Restore::fileName(*Url::parse("file:///Users/me/My%20Notes.txt")), "My Notes.txt");
    EXPECT_EQ(Restore::fileName(*Url::parse("file:///Users/me/Folder/")), "Folder");
}

// Reopening never runs anything: only documents, and folders only for the file manager.
TEST_F(DocumentsTest, OnlyDocumentsAndTheFileManagersFoldersAreReopened)
{
    const std::string editor = "com.example.editor";
    const std::string finder = "com.apple.finder";
    const std::string document = folder.file("Report.pages");
    struct Case {
        const char* name;
        std::string path;
        std::string bundleIdentifier;
        bool reopened;
    };
    const Case cases[] = {
        { "a document", document, editor, true },
        { "a document with an unknown extension", folder.file("notes.draft"), editor, true },
        { "a document without extension", folder.file("README"), editor, true },
        { "a link to a document", folder.link("report-link", document), editor, true },
        { "an executable file", folder.file("tool", true), editor, false },
        { "an executable document", folder.file("data.txt", true), editor, false },
        { "a shell script", folder.file("setup.sh"), editor, false },
        { "a command file, any letter case", folder.file("Run.COMMAND"), "com.apple.Terminal", false },
        { "an AppleScript", folder.file("Tidy.scpt"), editor, false },
        { "an installer package", folder.file("Update.pkg"), editor, false },
        { "a location file", folder.file("Site.webloc"), editor, false },
        { "a link to a script", folder.link("innocent.txt", folder.file("payload.sh")), editor, false },
        { "a link named like a script to a document", folder.link("report.command", document), editor, false },
        { "a folder, for the file manager", folder.folder("Projects"), finder, true },
        { "a folder named like a domain, for the file manager", folder.folder("example.com"), finder, true },
        { "a folder, for another application", folder.folder("Albums"), editor, false },
        { "an application bundle, for the file manager", folder.folder("Tool.app"), finder, false },
        { "an application bundle, for another application", folder.folder("Other.app"), editor, false },
        { "a document, for the file manager", document, finder, false },
        { "an installed application's bundle", "/Applications/Editor.app", finder, false },
        { "nothing at the path", folder.path().string() + "/gone.txt", editor, false },
        { "a link to nothing", folder.link("dangling.txt", folder.path().string() + "/missing.txt"), editor, false },
        { "a relative path", "notes.txt", editor, false },
    };
    install("com.example.editor", "Editor");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Restore::mayReopen(c.path, c.bundleIdentifier), c.reopened);
    }
}
