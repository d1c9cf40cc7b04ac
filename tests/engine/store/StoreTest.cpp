/*
 * Tests the workspace store. The migration tests cover accepting schema versions 1 and 2, raising
 * 1 to 2, and the cleanup a read applies. The decoding tests check an exact byte round trip and
 * how errors are reported. The default folder is checked as it is resolved from environment
 * variables. The store front is run end to end over a temporary folder, and the real file system's
 * listing and error reporting are checked. Tests that move the store folder set it back with
 * setDirectory(std::nullopt), so every later test sees the default folder again.
 */
#include "engine/store/Store.h"

#include "base/JsonReader.h"
#include "engine/store/SessionHistory.h"
#include "engine/store/UnsupportedSchemaError.h"
#include "support/StoreSamples.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

using namespace kavelo;
using namespace kavelo::testing;

namespace {

std::string readTestFile(const char* name)
{
    // The file is opened in binary so that the bytes compare exactly with what Store::encode
    // produces.
    std::ifstream in(std::string(KAVELO_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    // A null value unsets the variable for the object's life. The former value is saved before the
    // change so the destructor can restore it, or unset the variable if there was none.
    ScopedEnvironment(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    // Kept as a copy, so the destructor does not depend on the caller's pointer still being valid.
    std::string m_name;
    std::optional<std::string> m_old;
};

// Builds a workspace at the given version and expects migrate to throw UnsupportedSchemaError. The
// error must be filed as a corrupt-file read error in the File domain and must carry the version.
// Its description is returned. If migrate accepts the version, a failure is recorded and an empty
// string is returned, so the caller's EXPECT_EQ fails too.
std::string unsupportedMessage(std::int64_t version)
{
    try {
        Workspace w = workspace("W", "2025-03-04T08:00:00Z");
        w.schemaVersion = version;
        (void)Store::migrate(w);
    } catch (const UnsupportedSchemaError& error) {
        EXPECT_TRUE(error.is(Error::Domain::File, Error::fileReadCorruptFileCode));
        EXPECT_EQ(error.version(), version);
        return error.description();
    }
    ADD_FAILURE() << "version " << version << " was accepted";
    return {};
}

} // namespace

TEST(StoreMigration, RefusesEveryVersionButOneAndTwo)
{
    // The version is printed as stored, with no clamping. For example, -1 appears as "v-1" and the
    // int64 maximum appears in full.
    EXPECT_EQ(unsupportedMessage(3), "Unsupported workspace schema v3; this build supports v2.");
    EXPECT_EQ(unsupportedMessage(0), "Unsupported workspace schema v0; this build supports v2.");
    EXPECT_EQ(unsupportedMessage(-1), "Unsupported workspace schema v-1; this build supports v2.");
    EXPECT_EQ(unsupportedMessage(std::numeric_limits<std::int64_t>::max()),
        "Unsupported workspace schema v9223372036854775807; this build supports v2.");
}

TEST(StoreMigration, RaisesVersionOneToTwo)
{
    Workspace old = workspace("Old", "2025-03-04T08:00:00Z");
    // A version 1 file without desktops gains an empty list. One that has desktops keeps them
    // unchanged.
    old.schemaVersion = 1;
    old.snapshot.desktops = std::nullopt;
    Workspace migrated = Store::migrate(old);
    EXPECT_EQ(migrated.schemaVersion, 2);
    ASSERT_TRUE(migrated.snapshot.desktops);
    EXPECT_TRUE(migrated.snapshot.desktops->empty());

    old.snapshot.desktops = std::vector<DesktopSnapshot> { DesktopSnapshot("D2", 3, "U") };
    migrated = Store::migrate(old);
    EXPECT_EQ(migrated.snapshot.desktops, old.snapshot.desktops);

    // Version 2 without desktops stays without.
    Workspace current = workspace("Current", "2025-03-04T08:00:00Z");
    // Filling in desktops happens only when raising from version 1. A version 2 workspace without
    // desktops is left without.
    current.snapshot.desktops = std::nullopt;
    EXPECT_FALSE(Store::migrate(current).snapshot.desktops);
}

TEST(StoreMigration, FoldsNativeTabsAndCleansChromiumContextOnly)
{
    Workspace w = workspace("Mixed", "2025-03-04T08:00:00Z");
    auto& apps = w.snapshot.applications;
    apps[1].context->windows = { ContextWindow(0, 1, { url("chrome://newtab/") }),
        ContextWindow(1, 2,
            { url("https://a.example/chrome://newtab/https://b.example/"), url("ftp://files.example/"),
                url("http://c.example/") }) };
    // Safari's ftp address and Finder's file address come through untouched, so the cleanup
    // applies only to the context at index 1.
    apps.push_back(ApplicationSnapshot("com.apple.Safari", "Safari", std::nullopt, {},
        AppContext("safari", { ContextWindow(std::nullopt, std::nullopt, { url("ftp://kept.example/") }) })));
    apps.push_back(ApplicationSnapshot("com.apple.finder", "Finder", std::nullopt, {},
        AppContext("finder", { ContextWindow(std::nullopt, std::nullopt, { url("file:///Users/demo/") }) })));
    // Two separate Terminal windows, which migration folds into one window holding two tabs.
    apps.push_back(ApplicationSnapshot("com.apple.Terminal", "Terminal", std::nullopt,
        { window("build", Rect(0, 0, 640, 400), 0), window("logs", Rect(0, 0, 640, 400), 1) }, std::nullopt));

    const Workspace migrated = Store::migrate(w);
    const auto& browser = migrated.snapshot.applications[1].context->windows;
    ASSERT_EQ(browser.size(), 2u);
    EXPECT_TRUE(browser[0].urls.empty()); // the window stays, with its links
    EXPECT_EQ(browser[0].sourceWindowIndex, 0);
    EXPECT_EQ(browser[1].urls,
        (std::vector<Url> { url("https://a.example/"), url("https://b.example/"), url("http://c.example/") }));
    EXPECT_EQ(browser[1].sourceWindowID, 2u);
    EXPECT_EQ(migrated.snapshot.applications[2].context, apps[2].context);
    EXPECT_EQ(migrated.snapshot.applications[3].context, apps[3].context);
    const auto& terminal = migrated.snapshot.applications[4].windows;
    ASSERT_EQ(terminal.size(), 1u);
    ASSERT_TRUE(terminal[0].tabs);
    EXPECT_EQ(terminal[0].tabs->size(), 2u);
    // Everything else as it was.
    EXPECT_EQ(migrated.snapshot.applications[0].windows, apps[0].windows);
    EXPECT_EQ(migrated.name, "Mixed");
    EXPECT_EQ(migrated.updatedAt, w.updatedAt);
}

TEST(StoreDecoding, ReadsTheWorkedExampleAndWritesItBackUnchanged)
{
    const std::string bytes = readTestFile("worked-example.json");
    const Workspace workspace = Store::decode(bytes);
    EXPECT_EQ(workspace.name, "Writing");
    EXPECT_EQ(workspace.snapshot.applications.size(), 2u);
    // The decode-then-encode round trip requires the encoder's layout to match the example file
    // byte for byte, including key order and the "key" : value spacing.
    EXPECT_EQ(Store::encode(workspace), bytes);
}

TEST(StoreDecoding, AFileFromANewerBuildIsRefusedAsSuchEvenWhenItCannotBeDecoded)
{
    const std::string bytes = readTestFile("worked-example.json");
    std::string newer = bytes;
    // 19 is the length of "schemaVersion" : 2, so only the digit changes.
    newer.replace(newer.find("\"schemaVersion\" : 2"), 19, "\"schemaVersion\" : 7");
    // 18 is the length of "name" : "Writing". Turning the value into an array makes the file
    // undecodable. The error must still be the unsupported-schema one, so the version is checked
    // before the rest is decoded.
    newer.replace(newer.find("\"name\" : \"Writing\""), 18, "\"name\" : [\"Writing\"]");
    const Error error = errorOf([&] { (void)Store::decode(newer); });
    EXPECT_EQ(error.description(), "Unsupported workspace schema v7; this build supports v2.");

    // Other faults keep the decoder's own error.
    EXPECT_EQ(errorOf([&] { (void)Store::decode("{"); }).domain(), Error::Domain::Decoding);
    EXPECT_EQ(errorOf([&] { (void)Store::decode("[2]"); }).domain(), Error::Domain::Decoding);
    std::string noName = bytes;
    noName.replace(noName.find("\"name\" : \"Writing\","), 19, "");
    EXPECT_EQ(errorOf([&] { (void)Store::decode(noName); }).code(), Error::keyNotFound);
}

TEST(StoreFront, TheDefaultFolderIsInTheUserDataFolderAndCanBeMoved)
{
    // setDirectory(std::nullopt) is called after each environment change, so the default folder is
    // resolved again under the new variables.
    Store::setDirectory(std::nullopt);
    {
        const ScopedEnvironment kavelo("KAVELO_DATA_DIR", nullptr);
        const ScopedEnvironment xdg("XDG_DATA_HOME", "/srv/demo/data");
        Store::setDirectory(std::nullopt);
        // Without KAVELO_DATA_DIR, the folder is XDG_DATA_HOME/Kavelo/workspaces, with the session
        // history beside it under sessions.
        EXPECT_EQ(Store::directory(), std::filesystem::path("/srv/demo/data/Kavelo/workspaces"));
        EXPECT_EQ(SessionHistory::live().store().directory(), std::filesystem::path("/srv/demo/data/Kavelo/sessions"));
        // The file name uses the identifier in lower case even when it was parsed from upper case.
        EXPECT_EQ(Store::url(uuid("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90")),
            std::filesystem::path("/srv/demo/data/Kavelo/workspaces/5b0c2e7a-8d1f-4c3b-9a6e-2f4d8b1c7e90.json"));
    }
    {
        const ScopedEnvironment kavelo("KAVELO_DATA_DIR", "/srv/kavelo");
        Store::setDirectory(std::nullopt);
        // KAVELO_DATA_DIR takes the place of XDG_DATA_HOME/Kavelo.
        EXPECT_EQ(Store::directory(), std::filesystem::path("/srv/kavelo/workspaces"));
        EXPECT_EQ(SessionHistory::live().store().directory(), std::filesystem::path("/srv/kavelo/sessions"));
    }
    Store::setDirectory(std::filesystem::path("/elsewhere/workspaces"));
    EXPECT_EQ(Store::directory(), std::filesystem::path("/elsewhere/workspaces"));
    Store::setDirectory(std::nullopt);
}

// The front over a real folder on disk, end to end.
class StoreFrontOnDisk : public ::testing::Test {
protected:
    // The store points at a subfolder that does not exist yet, so the first test can check that
    // the listing of a missing folder is empty. TearDown restores the default so later tests do
    // not use a removed folder.
    void SetUp() override { Store::setDirectory(folder.path() / "Kavelo" / "workspaces"); }
    void TearDown() override { Store::setDirectory(std::nullopt); }

    // Writes a file directly, bypassing Store. This plants files under names Store itself would
    // not choose.
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(Store::directory() / name, std::ios::binary) << bytes;
    }

    TemporaryFolder folder;
};

TEST_F(StoreFrontOnDisk, SavesListsLoadsAndDeletes)
{
    const Uuid first = uuid("00000000-0000-4000-8000-000000000001");
    const Uuid second = uuid("00000000-0000-4000-8000-000000000002");
    EXPECT_TRUE(Store::list().empty());
    EXPECT_FALSE(std::filesystem::exists(Store::directory()));

    Store::save(workspace("Morning", "2025-03-04T08:00:00Z", first));
    Store::save(workspace("Evening", "2025-03-04T18:00:00Z", second));
    // Saving the first identifier a second time leaves the former file as a .bak beside it. The
    // second identifier, saved once, has no backup.
    Store::save(workspace("Morning", "2025-03-04T09:00:00Z", first));
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Store::directory()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
        (std::vector<std::string> { "00000000-0000-4000-8000-000000000001.json",
            "00000000-0000-4000-8000-000000000001.json.bak", "00000000-0000-4000-8000-000000000002.json" }));

    const std::vector<Workspace> listed = Store::list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Evening");
    EXPECT_EQ(Store::load(first).updatedAt, at("2025-03-04T09:00:00Z"));
    // Loading and deleting by name ignore letter case.
    EXPECT_EQ(Store::load(std::string_view("MORNING")).id(), first);
    EXPECT_TRUE(Store::updateLastRestored(second, at("2025-03-05T07:00:00Z")));
    EXPECT_EQ(Store::load(second).lastRestoredAt, at("2025-03-05T07:00:00Z"));

    // Deleting an unknown name fails as no-such-file and removes nothing, so two workspaces are
    // still listed.
    EXPECT_TRUE(errorOf([] {
        Store::deleteWorkspace(std::string_view("Noon"));
    }).is(Error::Domain::File, Error::fileNoSuchFileCode));
    EXPECT_EQ(Store::list().size(), 2u);
    Store::deleteWorkspace(std::string_view("evening"));
    Store::deleteWorkspace(first);
    EXPECT_TRUE(Store::scan().workspaces.empty());
    // The folder ends empty, so deleting a workspace also removed its .bak.
    EXPECT_TRUE(std::filesystem::is_empty(Store::directory()));

    // Nothing holds the identifier any more.
    const Error error = errorOf([&] { (void)Store::load(first); });
    EXPECT_TRUE(error.is(Error::Domain::File, Error::fileNoSuchFileCode));
}

TEST_F(StoreFrontOnDisk, DeletingByNameReachesACopyUnderALegacyName)
{
    const Uuid id = uuid("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90");
    Store::save(workspace("Old copy", "2025-03-04T08:00:00Z", id));
    // A second file under a legacy name holds the same identifier. The scan reports one workspace,
    // and it is the one named Writing.
    write("Writing.json", Store::encode(workspace("Writing", "2025-03-04T09:00:00Z", id)));

    const WorkspaceScanResult result = Store::scan();
    ASSERT_EQ(result.workspaces.size(), 1u);
    EXPECT_EQ(result.workspaces[0].name, "Writing");
    EXPECT_TRUE(std::filesystem::exists(Store::directory() / "Writing.json"));

    // Deleting by that name removes both files, the legacy-named one and the one named after the
    // identifier.
    Store::deleteWorkspace(std::string_view("writing"));
    EXPECT_TRUE(Store::scan().workspaces.empty());
    EXPECT_TRUE(std::filesystem::is_empty(Store::directory()));
}

// The listing that notes the names whose file itself it saw: a regular file or a folder is there
// without asking again; a link (to a file, to nothing, to itself) and a pipe are not vouched for,
// so that whoever needs to know asks exists(), which follows the link. The names are list's.
TEST(RealFileSystem, TheListingVouchesOnlyForFilesAndFoldersItSaw)
{
    TemporaryFolder folder;
    FileSystem& fs = FileSystem::real();
    const auto dir = folder.path();
    // One entry of each kind under a .json name: a regular file, a folder, a link to the file, a
    // dangling link, a link to itself, and a named pipe.
    fs.writeAtomically(dir / "file.json", "{}");
    fs.createDirectories(dir / "folder.json");
    std::filesystem::create_symlink("file.json", dir / "link.json");
    std::filesystem::create_symlink("missing.json", dir / "dangling.json");
    std::filesystem::create_symlink("loop.json", dir / "loop.json");
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);

    std::vector<bool> present;
    // present is filled in parallel with the returned names. Each entry says whether that name's
    // own entry was seen to be a regular file or a folder.
    const std::vector<std::string> names = fs.listNotingPresent(dir, present);
    ASSERT_EQ(present.size(), names.size());
    std::map<std::string, bool> seen;
    for (std::size_t i = 0; i < names.size(); ++i)
        seen[names[i]] = present[i];
    EXPECT_EQ(seen,
        (std::map<std::string, bool> { { "dangling.json", false }, { "file.json", true }, { "folder.json", true },
            { "link.json", false }, { "loop.json", false }, { "pipe.json", false } }));
    // Both listings must hold the same names. Their order may differ, so both are sorted before
    // comparing.
    std::vector<std::string> listed = fs.list(dir);
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, listed);
}

TEST(RealFileSystem, StepsAndErrors)
{
    TemporaryFolder folder;
    FileSystem& fs = FileSystem::real();
    const auto dir = folder.path() / "a" / "b";
    // Listing a folder that does not exist throws. Creating the folders twice does not.
    EXPECT_THROW((void)fs.list(dir), Error);
    fs.createDirectories(dir);
    fs.createDirectories(dir);
    EXPECT_TRUE(fs.exists(dir));

    fs.writeAtomically(dir / "one.json", "first");
    // A second atomic write replaces the first content. An empty hidden file reads back as an
    // empty string.
    fs.writeAtomically(dir / "one.json", "second");
    fs.writeAtomically(dir / ".hidden", "");
    EXPECT_EQ(fs.readAll(dir / "one.json"), "second");
    EXPECT_EQ(fs.readAll(dir / ".hidden"), "");

    fs.copy(dir / "one.json", dir / "two.json");
    // Both copy and move refuse to overwrite an existing target with EEXIST.
    EXPECT_EQ(errorOf([&] { fs.copy(dir / "one.json", dir / "two.json"); }).code(), EEXIST);
    EXPECT_EQ(errorOf([&] { fs.move(dir / "one.json", dir / "two.json"); }).code(), EEXIST);
    fs.move(dir / "two.json", dir / "three.json");
    fs.writeAtomically(dir / "four.json", "fourth");
    // replace moves the source over the existing target, so the target takes the source's content
    // and the source is gone.
    fs.replace(dir / "three.json", dir / "four.json");
    EXPECT_EQ(fs.readAll(dir / "three.json"), "fourth");
    EXPECT_FALSE(fs.exists(dir / "four.json"));

    std::vector<std::string> names = fs.list(dir);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { ".hidden", "one.json", "three.json" }));

    // Errors name the file and give the system's reason.
    const Error missing = errorOf([&] { (void)fs.readAll(dir / "none.json"); });
    EXPECT_EQ(missing.domain(), Error::Domain::Posix);
    EXPECT_EQ(missing.code(), ENOENT);
    // The description quotes the file's name in curly quotes and adds the system's text for the
    // error number.
    EXPECT_NE(missing.description().find("\u201Cnone.json\u201D"), std::string::npos) << missing.description();
    EXPECT_NE(missing.description().find("No such file or directory"), std::string::npos);
    EXPECT_EQ(errorOf([&] { fs.remove(dir / "none.json"); }).code(), ENOENT);
    // Reading a folder fails with EISDIR.
    EXPECT_EQ(errorOf([&] { (void)fs.readAll(dir); }).code(), EISDIR);

    fs.remove(dir / "one.json");
    fs.removeRecursively(folder.path() / "a");
    // Removing the tree a second time, when it is already gone, does not throw.
    fs.removeRecursively(folder.path() / "a");
    EXPECT_FALSE(fs.exists(folder.path() / "a"));
}
