// The switcher's decisions, as tables.
#include "ui/switcher/logic/SwitcherRules.h"
#include "app/records/WorkspaceRef.h"
#include "engine/model/Workspace.h"

#include <gtest/gtest.h>

namespace kavelo::testing {
namespace {

namespace Rules = ui::SwitcherRules;
using Kind = Rules::Pick::Kind;

// Builds a workspace with a random id and no windows, with one application per given name and
// bundle identifier "com.example." plus that name. The default list gives none, as "Resume" has.
app::WorkspaceRef workspace(const std::string& name, const std::vector<std::string>& applications = {})
{
    WorkspaceSnapshot snapshot;
    for (const auto& application : applications) {
        ApplicationSnapshot app;
        app.bundleIdentifier = "com.example." + application;
        app.name = application;
        snapshot.applications.push_back(app);
    }
    return app::WorkspaceRef::of(Workspace(Uuid::random(), name, "square.stack.3d.up", "teal", snapshot));
}

TEST(SwitcherRules, MatchesByNameOrApplicationIgnoringCaseButNotMarks)
{
    // Expected results are indices into this list, in its order; "Resume" has no applications, so
    // only its name can match.
    const std::vector<app::WorkspaceRef> list { workspace("Morning", { "Mail", "Calendar" }),
        workspace("Deep work", { "Terminal" }), workspace("Café notes", { "Notes" }), workspace("Resume") };
    struct Case {
        const char* query;
        std::vector<int> results;
    };
    // An empty query keeps every workspace; " " matches the two names that contain a space.
    const Case cases[] = {
        { "", { 0, 1, 2, 3 } },
        { "MORN", { 0 } },
        { "term", { 1 } }, // an application's name only
        { "cal", { 0 } },
        { " ", { 1, 2 } }, // used as typed, not trimmed
        { "café", { 2 } },
        { "cafe", {} }, // marks are significant
        { "résumé", {} },
        { "notes", { 2 } },
        { "zzz", {} },
    };
    // The query is streamed so that a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(Rules::results(list, QString::fromUtf8(c.query)), c.results) << c.query;
}

TEST(SwitcherRules, SelectionStaysOnTheRowsAndReturnActsOnlyOnARow)
{
    // ↓ stops at the save row, ↑ at the first row; a shrunk list brings the index back.
    EXPECT_EQ(Rules::down(0, 3), 1);
    // Index 3 of 3 is the save row below the last workspace, so down stops there. clamp also
    // treats count as valid, as clamp(5, 2) gives 2.
    EXPECT_EQ(Rules::down(3, 3), 3);
    EXPECT_EQ(Rules::up(0, 3), 0);
    EXPECT_EQ(Rules::up(3, 3), 2);
    EXPECT_EQ(Rules::clamp(5, 2), 2);
    EXPECT_EQ(Rules::clamp(5, 0), 0);
    EXPECT_EQ(Rules::clamp(-1, 3), 0);

    struct Case {
        int index, count;
        Rules::Pick pick;
    };
    // pick gives restore with the index for 0 to count−1, and capture with −1 when the index
    // equals count. Any index outside that gives an empty Pick.
    const Case cases[] = {
        { 0, 3, { Kind::restore, 0 } },
        { 2, 3, { Kind::restore, 2 } },
        { 3, 3, { Kind::capture, -1 } },
        { 0, 0, { Kind::capture, -1 } }, // no workspaces: the save row
        { 4, 3, {} }, // nothing selected: nothing happens, no capture
        { -1, 3, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules::pick(c.index, c.count), c.pick) << c.index << " of " << c.count;
}

TEST(SwitcherRules, ListHeightAndScrolling)
{
    // With no rows the height is 60, or 96 while the no-match line shows. Each row adds 48 (two
    // give 156) up to a cap of 336, which 6 and 20 reach alike.
    EXPECT_EQ(Rules::listHeight(0, false), 60);
    EXPECT_EQ(Rules::listHeight(0, true), 96);
    EXPECT_EQ(Rules::listHeight(2, false), 156);
    EXPECT_EQ(Rules::listHeight(6, false), 336);
    EXPECT_EQ(Rules::listHeight(20, false), 336);
    // Short lists never scroll; long ones centre the selected row within the content.
    EXPECT_EQ(Rules::centredScroll(1, 2, false, 156), 0);
    EXPECT_EQ(Rules::centredScroll(0, 20, false, 336), 0);
    // The offset is row 10's top at 6 + 10×48, plus half a 48-point row, less half the 336-point
    // list, which puts the row in the middle.
    EXPECT_EQ(Rules::centredScroll(10, 20, false, 336), 6 + 480 + 24 - 168);
    // The save row, the 21st, can't be centred: the offset stops at the content's end, 21×48 + 12,
    // less the list's height.
    EXPECT_EQ(Rules::centredScroll(20, 20, false, 336), 21 * 48 + 12 - 336);
}

TEST(SwitcherRules, SaveSubtitleIsAlwaysPlural)
{
    // An empty snapshot reference gives a general line rather than zero counts.
    EXPECT_EQ(Rules::saveSubtitle({}), "Everything that's open right now");
    WorkspaceSnapshot snapshot;
    ApplicationSnapshot app;
    app.name = "Notes";
    app.windows.push_back(WindowSnapshot {});
    snapshot.applications.push_back(app);
    EXPECT_EQ(Rules::saveSubtitle(app::SnapshotRef::of(snapshot)), "1 apps · 1 windows open");
}

} // namespace
} // namespace kavelo::testing
