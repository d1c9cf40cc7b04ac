/*
 * Checks the JSON coding of workspace records. A workspace built in code must encode to exactly
 * the bytes of a stored file, and decoding those bytes must encode to them again. Optional values
 * are left out rather than written as null, and numbers, strings and times take fixed text forms.
 * A non-finite number makes the write throw. The reader must reject damaged files with a Decoding
 * Error whose code and text name the faulty key by its path, and must accept inputs the format
 * allows.
 */
#include "engine/model/WorkspaceCoding.h"
#include "base/Error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

using namespace kavelo;
namespace Coding = kavelo::WorkspaceCoding;

namespace {

std::string readTestFile(const char* name)
{
    // Reads in binary so line endings are compared byte for byte. A missing file records a failure
    // and yields an empty string, which the first test asserts against.
    std::ifstream in(std::string(KAVELO_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Url url(const char* text)
{
    // Dereferences the parse result, so the text must be a valid address.
    return *Url::parse(text);
}

Timestamp at(const char* iso)
{
    // Dereferences the parse result, so the text must be a valid time.
    return *Timestamp::parseIso8601(iso);
}

// The workspace of the worked example, built in code.
Workspace workedExample()
{
    // One display identifier is shared by the display record, the desktop and both windows.
    const std::string display = "8E3C5A71-2D4B-4F90-B6C8-1A7E9D2F4C36";
    const DesktopSnapshot desktop(display, 0, "C4D2A9E7-6B13-4F08-9E5A-3B7C1D8F2A64");

    const WindowSnapshot finderWindow("Projects", "AXStandardWindow", std::nullopt, Rect(160, 100, 800, 500), display,
        desktop, Rect(0.1, 0.1, 0.5, 0.5), false, false, true, 0);
    // The Finder context window names window index 0 with source id 412, the number several
    // damaged cases edit.
    const ApplicationSnapshot finder("com.apple.finder", "Finder",
        url("file:///System/Library/CoreServices/Finder.app/"), { finderWindow },
        AppContext("finder", { ContextWindow(0, 412, { url("file:///Users/demo/Projects/") }) }));

    WindowSnapshot terminalWindow("build", "AXStandardWindow", std::nullopt, Rect(800, 500, 640, 400), display, desktop,
        Rect(0.5, 0.5, 0.4, 0.4), false, false, true, 0);
    // Two tabs without documents; the damaged case "tab that is not an object" rewrites the second
    // one.
    terminalWindow.tabs = std::vector<TabSnapshot> { { "build", std::nullopt }, { "logs", std::nullopt } };
    const ApplicationSnapshot terminal("com.apple.Terminal", "Terminal",
        url("file:///System/Applications/Utilities/Terminal.app/"), { terminalWindow }, std::nullopt);

    // Notes are not set, so the read-back check expects them absent.
    const WorkspaceSnapshot snapshot(at("2025-03-04T08:15:12Z"),
        { DisplaySnapshot(display, Rect(0, 0, 1600, 1000), Rect(0, 25, 1600, 975), 2, true) }, { desktop },
        { finder, terminal });

    Workspace workspace(
        *Uuid::parse("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90"), "Writing", "square.stack.3d.up", "teal", snapshot);
    workspace.createdAt = at("2025-03-04T08:15:30Z");
    workspace.updatedAt = at("2025-03-04T08:15:30Z");
    workspace.lastRestoredAt = at("2025-03-05T07:58:03Z");
    // Written as "hide", the text the clean-slate damaged case replaces.
    workspace.cleanSlate = CleanSlateMode::hide;
    return workspace;
}

// `text` with its only occurrence of `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Requires exactly one occurrence of `from`, so an edit cannot silently land somewhere else.
    // If none is found, the text comes back unedited and the test has already failed.
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << "not unique: " << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

Error decodeError(const std::string& text)
{
    // Returns the Error that decoding throws. If decoding succeeds, the calling test is marked
    // failed.
    try {
        (void)Coding::decodeWorkspaceJson(text);
    } catch (const Error& error) {
        return error;
    }
    ADD_FAILURE() << "decoded without error";
    return Error(Error::Domain::Decoding, 0, "");
}

} // namespace

TEST(WorkspaceCoding, WritesTheWorkedExampleByteForByte)
{
    // The stored file must be byte-identical to the encoder's output.
    const std::string expected = readTestFile("worked-example.json");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Coding::encode(workedExample()), expected);

    // Reading those bytes and writing again gives the same bytes.
    const Workspace read = Coding::decodeWorkspaceJson(expected);
    EXPECT_EQ(Coding::encode(read), expected);
    EXPECT_EQ(read.id().toString(), "5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90");
    EXPECT_EQ(read.cleanSlate, CleanSlateMode::hide);
    // The window id comes back as the unsigned value 412.
    EXPECT_EQ(read.snapshot.applications[0].context->windows[0].sourceWindowID, 412u);
    EXPECT_EQ(read.snapshot.applications[0].context->windows[0].urls[0].text(), "file:///Users/demo/Projects/");
    EXPECT_EQ(read.snapshot.applications[1].windows, workedExample().snapshot.applications[1].windows);
    EXPECT_FALSE(read.snapshot.notes);
}

// Leaves every optional value unset: none of their keys and no "null" may appear anywhere, and the
// output ends without a newline.
TEST(WorkspaceCoding, OptionalFieldsAreLeftOutAndReadBackAsNone)
{
    Workspace workspace = workedExample();
    workspace.lastRestoredAt = std::nullopt;
    workspace.cleanSlate = std::nullopt;
    workspace.snapshot.desktops = std::nullopt;
    workspace.snapshot.notes = std::nullopt;
    const std::string bytes = Coding::encode(workspace);
    for (const char* key : { "\"lastRestoredAt\"", "\"cleanSlate\"", "\"desktops\"", "\"notes\"", "null" })
        EXPECT_EQ(bytes.find(key), std::string::npos) << key;
    EXPECT_FALSE(bytes.ends_with("\n"));

    const Workspace read = Coding::decodeWorkspaceJson(bytes);
    EXPECT_FALSE(read.lastRestoredAt);
    EXPECT_FALSE(read.cleanSlate);
    EXPECT_FALSE(read.snapshot.desktops);
    EXPECT_FALSE(read.snapshot.notes);

    // Present but empty lists are written in the empty-container layout and stay present.
    workspace.snapshot.desktops = std::vector<DesktopSnapshot> {};
    workspace.snapshot.notes = std::vector<std::string> {};
    workspace.snapshot.applications[1].windows[0].tabs = std::vector<TabSnapshot> {};
    const std::string withEmpty = Coding::encode(workspace);
    EXPECT_NE(withEmpty.find("    \"desktops\" : [\n\n    ],\n"), std::string::npos);
    EXPECT_NE(withEmpty.find("    \"notes\" : [\n\n    ]\n"), std::string::npos);
    EXPECT_NE(withEmpty.find("            \"tabs\" : [\n\n            ],\n"), std::string::npos);
    const Workspace readEmpty = Coding::decodeWorkspaceJson(withEmpty);
    ASSERT_TRUE(readEmpty.snapshot.desktops);
    EXPECT_TRUE(readEmpty.snapshot.desktops->empty());
    ASSERT_TRUE(readEmpty.snapshot.notes);
    EXPECT_TRUE(readEmpty.snapshot.notes->empty());
}

TEST(WorkspaceCoding, ValuesAreWrittenInTheirFileForm)
{
    Workspace workspace = workedExample();
    // Adds 999 ms; the write keeps whole seconds only.
    workspace.createdAt = at("2025-03-04T08:15:30Z") + std::chrono::milliseconds(999);
    workspace.snapshot.notes = std::vector<std::string> { "tab\tand \"quote\"\n\x01", "caf\xC3\xA9 / done" };
    auto& window = workspace.snapshot.applications[0].windows[0];
    // -0.0 is written as 0, 1e16 as 1e+16 and 1.5e-5 as 1.5e-05. The window still reads back equal
    // because -0.0 == 0.0.
    window.frame = Rect(-0.0, 1e16, 1.5e-5, 1600.25);
    // The int64 maximum and minimum and the uint32 maximum must be written in full.
    window.index = std::numeric_limits<std::int64_t>::max();
    workspace.snapshot.applications[0].context->windows[0].sourceWindowID = 4294967295u;
    workspace.snapshot.applications[0].context->windows[0].sourceWindowIndex = std::numeric_limits<std::int64_t>::min();

    const std::string bytes = Coding::encode(workspace);
    for (const char* expected : {
             "\"createdAt\" : \"2025-03-04T08:15:30Z\"",
             "\"tab\\tand \\\"quote\\\"\\n\\u0001\"",
             "\"caf\xC3\xA9 \\/ done\"",
             "[\n                0,\n                1e+16\n              ]",
             "[\n                1.5e-05,\n                1600.25\n              ]",
             "\"index\" : 9223372036854775807,",
             "\"sourceWindowID\" : 4294967295,",
             "\"sourceWindowIndex\" : -9223372036854775808,",
         }) {
        EXPECT_NE(bytes.find(expected), std::string::npos) << expected;
    }

    // A fraction of a second is dropped: it reads back as the whole second below.
    const Workspace read = Coding::decodeWorkspaceJson(bytes);
    EXPECT_EQ(read.createdAt, at("2025-03-04T08:15:30Z"));
    EXPECT_EQ(read.snapshot.notes, workspace.snapshot.notes);
    EXPECT_EQ(read.snapshot.applications[0].windows[0], window);
    EXPECT_EQ(read.snapshot.applications[0].context, workspace.snapshot.applications[0].context);
    // Writing the same record twice gives the same bytes.
    EXPECT_EQ(Coding::encode(read), bytes);
}

TEST(WorkspaceCoding, ANumberThatIsNotFiniteFailsTheWrite)
{
    // Infinity and NaN are each tried in a display's scale and in a window's normalized frame.
    for (const double bad : { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() }) {
        Workspace workspace = workedExample();
        workspace.snapshot.displays[0].scale = bad;
        EXPECT_THROW((void)Coding::encode(workspace), Error);
        workspace = workedExample();
        workspace.snapshot.applications[1].windows[0].normalizedFrame.origin.y = bad;
        try {
            (void)Coding::encode(workspace);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            // The thrown Error carries the Encoding domain.
            EXPECT_EQ(error.domain(), Error::Domain::Encoding);
        }
        // Encoding the window alone fails the same way.
        EXPECT_THROW((void)Coding::encode(workspace.snapshot.applications[1].windows[0]), Error);
    }
}

TEST(WorkspaceCoding, SingleRecordsUseTheSameWriter)
{
    const Workspace workspace = workedExample();
    const std::string window = Coding::encode(workspace.snapshot.applications[1].windows[0]);
    // A single window is written in the same layout as inside a workspace, starting at two-space
    // indentation with its desktop object.
    EXPECT_TRUE(window.starts_with("{\n  \"desktop\" : {\n    \"displayID\" : "));
    EXPECT_EQ(Coding::decodeWindowSnapshotJson(window), workspace.snapshot.applications[1].windows[0]);

    const std::string snapshot = Coding::encode(workspace.snapshot);
    // Snapshot and application records must survive decode and encode unchanged.
    EXPECT_EQ(Coding::encode(Coding::decodeWorkspaceSnapshotJson(snapshot)), snapshot);
    const std::string application = Coding::encode(workspace.snapshot.applications[0]);
    EXPECT_EQ(Coding::encode(Coding::decodeApplicationSnapshotJson(application)), application);
}

TEST(WorkspaceCoding, ReaderRejectsDamagedFiles)
{
    const std::string good = readTestFile("worked-example.json");
    struct Case {
        const char* name;
        std::string text;
        int code;
        const char* description;
    };
    // The not-JSON text is ten bytes long, so byte 10 is its end. An absent key gives keyNotFound,
    // while null gives valueNotFound. Paths use dots and array indices, and Terminal is
    // applications[1]. 4294967296 is one above the uint32 maximum, 9223372036854775808 one above
    // the int64 maximum, and 1e400 exceeds the double range. In "windows not an array", the old
    // array contents move under the unknown key "x" so the JSON stays well formed.
    const Case cases[] = {
        { "not JSON", "{\"name\" : ", Error::dataCorrupted,
            "The workspace file is not valid: it is not JSON (unexpected end of text at byte 10)." },
        { "top level is an array", "[]", Error::typeMismatch,
            "The workspace file is not valid: the top level must be an object." },
        { "missing name", replaced(good, "  \"name\" : \"Writing\",\n", ""), Error::keyNotFound,
            "The workspace file is not valid: missing key \"name\"." },
        { "null name", replaced(good, "\"Writing\"", "null"), Error::valueNotFound,
            "The workspace file is not valid: missing value for key \"name\"." },
        { "missing schemaVersion", replaced(good, "  \"schemaVersion\" : 2,\n", ""), Error::keyNotFound,
            "The workspace file is not valid: missing key \"schemaVersion\"." },
        { "missing snapshot key deep down", replaced(good, "\"bundleIdentifier\" : \"com.apple.Terminal\",", ""),
            Error::keyNotFound,
            "The workspace file is not valid: missing key \"snapshot.applications[1].bundleIdentifier\"." },
        { "unknown clean-slate text", replaced(good, "\"hide\"", "\"close\""), Error::dataCorrupted,
            "The workspace file is not valid: \"cleanSlate\" must be \"keep\", \"hide\" or \"quit\"." },
        { "identifier that is not a UUID",
            replaced(good, "\"5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90\"", "\"..\\/..\\/x\""), Error::dataCorrupted,
            "The workspace file is not valid: \"id\" is not a valid UUID." },
        { "UUID in braces",
            replaced(good, "\"5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90\"", "\"{5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90}\""),
            Error::dataCorrupted, "The workspace file is not valid: \"id\" is not a valid UUID." },
        { "window identifier too large", replaced(good, "412", "4294967296"), Error::dataCorrupted,
            "The workspace file is not valid: \"snapshot.applications[0].context.windows[0].sourceWindowID\" is out "
            "of range." },
        { "negative window identifier", replaced(good, "412", "-1"), Error::dataCorrupted,
            "The workspace file is not valid: \"snapshot.applications[0].context.windows[0].sourceWindowID\" is out "
            "of range." },
        { "fractional window identifier", replaced(good, "412", "412.5"), Error::typeMismatch,
            "The workspace file is not valid: \"snapshot.applications[0].context.windows[0].sourceWindowID\" must be a "
            "whole number." },
        { "index beyond int64",
            replaced(good, "\"sourceWindowIndex\" : 0", "\"sourceWindowIndex\" : 9223372036854775808"),
            Error::dataCorrupted,
            "The workspace file is not valid: \"snapshot.applications[0].context.windows[0].sourceWindowIndex\" is "
            "out of range." },
        { "schema version as text", replaced(good, "\"schemaVersion\" : 2", "\"schemaVersion\" : \"2\""),
            Error::typeMismatch, "The workspace file is not valid: \"schemaVersion\" must be an integer." },
        { "rectangle as an object", replaced(good, "\"scale\" : 2,", "\"scale\" : 2, \"frame\" : {\"x\" : 0},"),
            Error::typeMismatch,
            "The workspace file is not valid: \"snapshot.displays[0].frame\" must be a rectangle [[x, y], [width, "
            "height]]." },
        { "rectangle with three numbers in a pair",
            replaced(good, "[\n            0,\n            25\n          ]", "[0, 25, 1]"), Error::typeMismatch,
            "The workspace file is not valid: \"snapshot.displays[0].visibleFrame\" must be a rectangle [[x, y], "
            "[width, height]]." },
        { "rectangle with a string", replaced(good, "[\n            0,\n            25\n          ]", "[0, \"25\"]"),
            Error::typeMismatch,
            "The workspace file is not valid: \"snapshot.displays[0].visibleFrame\" must be a rectangle [[x, y], "
            "[width, height]]." },
        { "number too large for a double", replaced(good, "\"scale\" : 2", "\"scale\" : 1e400"), Error::dataCorrupted,
            "The workspace file is not valid: \"snapshot.displays[0].scale\" is out of range." },
        { "boolean as text", replaced(good, "\"isPrimary\" : true", "\"isPrimary\" : \"true\""), Error::typeMismatch,
            "The workspace file is not valid: \"snapshot.displays[0].isPrimary\" must be true or false." },
        { "timestamp in another form", replaced(good, "\"2025-03-05T07:58:03Z\"", "\"2025-03-05 07:58:03\""),
            Error::dataCorrupted, "The workspace file is not valid: \"lastRestoredAt\" is not a valid date." },
        { "timestamp as a number", replaced(good, "\"2025-03-05T07:58:03Z\"", "1741161483"), Error::typeMismatch,
            "The workspace file is not valid: \"lastRestoredAt\" must be a string." },
        { "address that does not parse", replaced(good, "\"file:\\/\\/\\/Users\\/demo\\/Projects\\/\"", "\"Projects\""),
            Error::dataCorrupted,
            "The workspace file is not valid: \"snapshot.applications[0].context.windows[0].urls[0]\" is not a valid "
            "address." },
        { "address with a space", replaced(good, "Projects\\/\"", "My Projects\\/\""), Error::dataCorrupted,
            "The workspace file is not valid: \"snapshot.applications[0].context.windows[0].urls[0]\" is not a valid "
            "address." },
        { "windows not an array",
            replaced(good, "\"windows\" : [\n            {\n              \"sourceWindowID\"",
                "\"windows\" : {}, \"x\" : [{\"sourceWindowID\""),
            Error::typeMismatch,
            "The workspace file is not valid: \"snapshot.applications[0].context.windows\" must be an array." },
        { "note that is not a string", replaced(good, "\"capturedAt\"", "\"notes\" : [1], \"capturedAt\""),
            Error::typeMismatch, "The workspace file is not valid: \"snapshot.notes[0]\" must be a string." },
        { "tab that is not an object",
            replaced(good, "{\n                \"title\" : \"logs\"\n              }", "\"logs\""), Error::typeMismatch,
            "The workspace file is not valid: \"snapshot.applications[1].windows[0].tabs[1]\" must be an object." },
    };
    // Each damaged file must fail in the Decoding domain with exactly the listed code and
    // description.
    for (const auto& c : cases) {
        const Error error = decodeError(c.text);
        EXPECT_EQ(error.domain(), Error::Domain::Decoding) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
        EXPECT_EQ(error.description(), c.description) << c.name;
    }
}

TEST(WorkspaceCoding, ReaderToleratesWhatTheFormatAllows)
{
    const std::string good = readTestFile("worked-example.json");
    const std::string expected = Coding::encode(workedExample());
    struct Case {
        const char* name;
        std::string text;
    };
    // Each accepted variant must re-encode to exactly the worked example's bytes, so the tolerance
    // leaves no trace. Null optional keys read as absent, and 2.0 and 4.12e2 count as whole
    // numbers.
    const Case cases[] = {
        { "unescaped slashes",
            replaced(good, "\"file:\\/\\/\\/Users\\/demo\\/Projects\\/\"", "\"file:///Users/demo/Projects/\"") },
        { "unknown keys at several levels",
            replaced(
                replaced(good, "\"color\" : \"teal\",", "\"color\" : \"teal\", \"comment\" : {\"x\" : [1, null]},"),
                "\"title\" : \"logs\"", "\"title\" : \"logs\", \"comment\" : \"ignored\"") },
        { "null optional keys",
            replaced(replaced(good, "\"capturedAt\"", "\"notes\" : null, \"capturedAt\""),
                "\"subrole\" : \"AXStandardWindow\",\n            \"tabs\"",
                "\"subrole\" : \"AXStandardWindow\", \"documentURL\" : null,\n            \"tabs\"") },
        { "integers written with a fraction or an exponent",
            replaced(replaced(good, "\"schemaVersion\" : 2", "\"schemaVersion\" : 2.0"), "412", "4.12e2") },
        { "a leading byte-order mark", "\xEF\xBB\xBF" + good },
        { "a trailing newline", good + "\n" },
    };
    for (const auto& c : cases) {
        try {
            EXPECT_EQ(Coding::encode(Coding::decodeWorkspaceJson(c.text)), expected) << c.name;
        } catch (const Error& error) {
            ADD_FAILURE() << c.name << ": " << error.description();
        }
    }

    // Any layout, keys in any order, and times with a fraction or an offset.
    const std::string compact = R"({"updatedAt":"2025-03-04T09:15:30+01:00","snapshot":{"displays":[],
        "capturedAt":"2025-03-04T08:15:12.75Z","applications":[]},"schemaVersion":1,"name":"N","lastRestoredAt":null,
        "id":"5b0c2e7a-8d1f-4c3b-9a6e-2f4d8b1c7e90","icon":"i","createdAt":"2025-03-04T08:15:30Z","color":"c",
        "cleanSlate":null})";
    const Workspace w = Coding::decodeWorkspaceJson(compact);
    EXPECT_EQ(w.schemaVersion, 1); // the version check belongs to the store
    // A lowercase identifier reads back in uppercase form.
    EXPECT_EQ(w.id().toString(), "5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90");
    EXPECT_EQ(w.updatedAt, at("2025-03-04T08:15:30Z"));
    // The reader keeps a fraction of a second, 12.75 s giving 750 ms more, even though the writer
    // drops it.
    EXPECT_EQ(w.snapshot.capturedAt, at("2025-03-04T08:15:12Z") + std::chrono::milliseconds(750));
    // A missing desktops key reads as none, just as a null one does.
    EXPECT_FALSE(w.snapshot.desktops);
    EXPECT_FALSE(w.cleanSlate);
    EXPECT_FALSE(w.lastRestoredAt);
}
