/*
 * Exercises the workspace model's value types: the counts a snapshot derives from its
 * applications, desktop identifiers and hashing, field-by-field equality, how a new workspace and
 * an imported copy take their timestamps from the installed clock, and the clean slate modes with
 * their text forms and fixed constants. The helpers build windows and context windows that differ
 * only in the argument under test, so each expectation traces back to one value.
 */
#include "base/Clock.h"
#include "engine/model/LiveWindowInfo.h"
#include "engine/model/Workspace.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace kavelo;

namespace {

// Dereferences the parse result without a check, so it is only called with addresses written to
// parse.
Url url(const char* text)
{
    return *Url::parse(text);
}

// Every window shares one frame and the display "D1"; only the trailing index and the optional
// native tab count vary.
WindowSnapshot window(std::int64_t index, std::size_t tabCount = 0)
{
    WindowSnapshot w(std::nullopt, "AXStandardWindow", std::nullopt, Rect(0, 0, 100, 100), "D1", std::nullopt,
        Rect(0, 0, 0.1, 0.1), false, false, true, index);
    if (tabCount > 0)
        w.tabs = std::vector<TabSnapshot>(tabCount, TabSnapshot("tab", std::nullopt));
    return w;
}

// Builds a context window with no window identifier and urlCount copies of one address; the copies
// are not merged, so each one adds to the counts.
ContextWindow contextWindow(std::int64_t source, std::size_t urlCount)
{
    return ContextWindow(source, std::nullopt, std::vector<Url>(urlCount, url("https://example.com/")));
}

} // namespace

TEST(WorkspaceModel, DesktopCountTreatsNoneAsZero)
{
    // A snapshot built from an empty list holds an engaged but empty desktop list rather than
    // none.
    WorkspaceSnapshot snapshot(Timestamp(), {}, {}, {});
    ASSERT_TRUE(snapshot.desktops);
    EXPECT_EQ(snapshot.desktopCount(), 0u);
    EXPECT_FALSE(snapshot.notes);
    snapshot.desktops = std::nullopt;
    EXPECT_EQ(snapshot.desktopCount(), 0u);
    // Two entries on one display with indices 0 and 1 count as two.
    snapshot.desktops = std::vector<DesktopSnapshot> { { "D1", 0, std::nullopt }, { "D1", 1, std::nullopt } };
    EXPECT_EQ(snapshot.desktopCount(), 2u);
}

TEST(WorkspaceModel, TabAndFolderCounts)
{
    struct Case {
        const char* name;
        std::vector<ApplicationSnapshot> applications;
        std::size_t windows;
        std::size_t tabs;
        std::size_t folders;
    };
    // Windows are the window snapshots. Context addresses from an adapter named exactly "finder"
    // are folders, and any other adapter's addresses are tabs. Native tabs are tabs, except on
    // com.apple.finder, where they are dropped. For example, the browser with native tabs gives 4
    // + 1 context addresses plus 2 native tabs, 7 in all. The last row gives 2 native tabs and 3
    // folders.
    const Case cases[] = {
        { "file manager: native tabs count neither as tabs nor as folders",
            { ApplicationSnapshot("com.apple.finder", "Finder", std::nullopt, { window(0, 4) },
                AppContext("finder", { contextWindow(0, 3), contextWindow(1, 1) })) },
            1, 0, 4 },
        { "terminal tabs",
            { ApplicationSnapshot(
                "com.apple.Terminal", "Terminal", std::nullopt, { window(0, 3), window(1) }, std::nullopt) },
            2, 3, 0 },
        { "browser context",
            { ApplicationSnapshot("com.google.Chrome", "Chrome", std::nullopt, { window(0), window(1) },
                AppContext("chromium", { contextWindow(0, 4), contextWindow(1, 1) })) },
            2, 5, 0 },
        { "browser context plus native tabs",
            { ApplicationSnapshot("com.google.Chrome", "Chrome", std::nullopt, { window(0, 2), window(1) },
                AppContext("chromium", { contextWindow(0, 4), contextWindow(1, 1) })) },
            2, 7, 0 },
        { "adapter names compare exactly",
            { ApplicationSnapshot(
                "com.example.files", "Files", std::nullopt, {}, AppContext("Finder", { contextWindow(0, 2) })) },
            0, 2, 0 },
        { "finder context on another application keeps its native tabs as tabs",
            { ApplicationSnapshot("com.example.files", "Files", std::nullopt, { window(0, 2) },
                AppContext("finder", { contextWindow(0, 3) })) },
            1, 2, 3 },
    };
    for (const auto& c : cases) {
        const WorkspaceSnapshot snapshot(Timestamp(), {}, {}, c.applications);
        EXPECT_EQ(snapshot.windowCount(), c.windows) << c.name;
        EXPECT_EQ(snapshot.tabCount(), c.tabs) << c.name;
        EXPECT_EQ(snapshot.folderCount(), c.folders) << c.name;
    }
    // The 7 is the window identifier; the two equal addresses are counted separately.
    const AppContext repeated("chromium", { ContextWindow(0, 7, { url("https://a/"), url("https://a/") }) });
    EXPECT_EQ(repeated.urlCount(), 2u);
}

TEST(WorkspaceModel, DesktopKeyEqualityAndHashing)
{
    // The identifier joins the display, "#desktop#" and the index, keeps a negative sign, and
    // ignores the uuid.
    EXPECT_EQ(DesktopSnapshot("D1", 2, std::nullopt).id(), "D1#desktop#2");
    EXPECT_EQ(DesktopSnapshot("D1", 0, "U").id(), "D1#desktop#0");
    EXPECT_EQ(DesktopSnapshot("D1", -3, std::nullopt).id(), "D1#desktop#-3");

    const DesktopSnapshot a("D1", 1, "U1");
    const DesktopSnapshot b("D1", 1, "U2");
    const DesktopSnapshot none("D1", 1, std::nullopt);
    // Equality and hashing include the uuid, while the identifier does not. So a and b share an
    // identifier yet differ, and the set keeps three entries because the repeated copy of a
    // collapses.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);
    EXPECT_NE(a, none);
    EXPECT_EQ(none, DesktopSnapshot("D1", 1, std::nullopt));
    const std::unordered_set<DesktopSnapshot> set { a, b, none, DesktopSnapshot("D1", 1, "U1") };
    EXPECT_EQ(set.size(), 3u);
    EXPECT_EQ(std::hash<DesktopSnapshot>()(a), std::hash<DesktopSnapshot>()(DesktopSnapshot("D1", 1, "U1")));
}

TEST(WorkspaceModel, RecordsCompareFieldByField)
{
    WindowSnapshot w = window(0);
    WindowSnapshot other = w;
    EXPECT_EQ(w, other);
    // Turning an engaged optional into none, or widening the frame by 0.5, is enough to break
    // equality.
    other.fullscreenConfirmed = std::nullopt;
    EXPECT_NE(w, other);
    other = w;
    other.frame.size.width += 0.5;
    EXPECT_NE(w, other);

    // The context window's constructor takes the window identifier before the addresses.
    const ContextWindow c(3, 412u, { url("file:///tmp/") });
    EXPECT_EQ(c.sourceWindowIndex, 3);
    EXPECT_EQ(c.sourceWindowID, 412u);
    EXPECT_EQ(c.urls.size(), 1u);

    const LiveWindowInfo live("T", "AXStandardWindow", std::nullopt, Rect(1, 2, 3, 4), true, false, 5);
    EXPECT_EQ(live, LiveWindowInfo(live));
    EXPECT_NE(live, LiveWindowInfo("T", "AXDialog", std::nullopt, Rect(1, 2, 3, 4), true, false, 5));
}

TEST(WorkspaceModel, NewWorkspaceAndImportedCopy)
{
    // The scoped clock makes this manual clock the time source while it lives, so creation times
    // can be compared exactly with Timestamp::now().
    ManualClock clock(Timestamp::fromUnixMicroseconds(1'741'076'130'250'000));
    ScopedClock scoped(clock);

    const Uuid id = Uuid::random();
    WorkspaceSnapshot snapshot(Timestamp::fromUnixSeconds(100), {}, {},
        { ApplicationSnapshot("com.apple.Terminal", "Terminal", std::nullopt, { window(0) }, std::nullopt) });
    // The creation time comes from the clock, not from the snapshot's capture time of 100 s.
    Workspace workspace(id, "Writing", "square.stack.3d.up", "teal", snapshot);
    EXPECT_EQ(workspace.id(), id);
    EXPECT_EQ(workspace.schemaVersion, 2);
    EXPECT_EQ(workspace.createdAt, Timestamp::now());
    EXPECT_EQ(workspace.createdAt, workspace.updatedAt);
    EXPECT_FALSE(workspace.lastRestoredAt);
    EXPECT_FALSE(workspace.cleanSlate);

    // These lines set the fields a copy must clear and move createdAt away. The clock then
    // advances 30 s, so the copy's timestamps cannot match the original's by accident.
    workspace.lastRestoredAt = Timestamp::fromUnixSeconds(5);
    workspace.cleanSlate = CleanSlateMode::quit;
    workspace.createdAt = Timestamp::fromUnixSeconds(1);
    clock.advance(std::chrono::seconds(30));

    // The copy gets a fresh id, the given name, the current time for both timestamps, no restore
    // time and no clean slate mode, while the icon, color and snapshot carry over.
    const Workspace copy = workspace.importedCopy("Writing 2");
    EXPECT_NE(copy.id(), workspace.id());
    EXPECT_EQ(copy.name, "Writing 2");
    EXPECT_EQ(copy.icon, "square.stack.3d.up");
    EXPECT_EQ(copy.color, "teal");
    EXPECT_EQ(copy.schemaVersion, 2);
    EXPECT_EQ(copy.createdAt, Timestamp::now());
    EXPECT_EQ(copy.updatedAt, copy.createdAt);
    EXPECT_FALSE(copy.lastRestoredAt);
    EXPECT_FALSE(copy.cleanSlate);
    EXPECT_EQ(copy.snapshot.capturedAt, snapshot.capturedAt);
    ASSERT_EQ(copy.snapshot.applications.size(), 1u);
    EXPECT_EQ(copy.snapshot.applications[0].windows, snapshot.applications[0].windows);
    // The original is unchanged.
    EXPECT_EQ(workspace.name, "Writing");
    EXPECT_EQ(workspace.cleanSlate, CleanSlateMode::quit);
}

TEST(WorkspaceModel, CleanSlateModesAndConstants)
{
    struct Case {
        CleanSlateMode mode;
        const char* raw;
        const char* label;
    };
    const Case cases[] = {
        { CleanSlateMode::keep, "keep", "Keep other apps" },
        { CleanSlateMode::hide, "hide", "Hide other apps" },
        { CleanSlateMode::quit, "quit", "Quit other apps" },
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(allCleanSlateModes[i], cases[i].mode);
        EXPECT_EQ(rawValue(cases[i].mode), cases[i].raw);
        EXPECT_EQ(label(cases[i].mode), cases[i].label);
        EXPECT_EQ(parseCleanSlateMode(cases[i].raw), cases[i].mode);
    }
    // Parsing is exact: different case, empty text, an unknown word and a leading space all give
    // none.
    for (const char* text : { "Quit", "", "close", " quit" })
        EXPECT_FALSE(parseCleanSlateMode(text)) << text;

    EXPECT_EQ(Workspace::currentSchemaVersion, 2);
    const std::vector<std::string_view> colors(Workspace::colors.begin(), Workspace::colors.end());
    EXPECT_EQ(
        colors, (std::vector<std::string_view> { "coral", "amber", "lime", "teal", "sky", "violet", "rose", "slate" }));
    EXPECT_EQ(
        ApplicationSnapshot("com.apple.finder", "Finder", std::nullopt, {}, std::nullopt).id(), "com.apple.finder");
}
