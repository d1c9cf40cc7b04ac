/*
 * Pins the pure UI helpers with table-driven cases: workspace texts and relative times, the
 * miniature and contact-sheet geometry, the snapshot tree's rows, panel, main-window and sheet
 * placement, the palette, the icon names and scrolling a span into view. Small builders in the
 * anonymous namespace keep the snapshots short. Each test builds its own WorkspaceSnapshot, so no
 * state passes between tests. The expected values are exact, so a change to any margin, inset or
 * rounding in the helpers shows here as a concrete number.
 */
#include "engine/model/WorkspaceSnapshot.h"
#include "ui/logic/ContactSheetLayout.h"
#include "ui/logic/MiniatureLayout.h"
#include "ui/logic/PanelPlacement.h"
#include "ui/logic/Scrolling.h"
#include "ui/logic/SnapshotTreeRows.h"
#include "ui/logic/Texts.h"
#include "ui/logic/ThemePalette.h"
#include "ui/logic/WorkspaceIcons.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

using namespace kavelo;
using namespace kavelo::ui;

namespace {

// Builds a window with only its frame and display set; the display defaults to "A", the ID the
// tests give their first display.
WindowSnapshot window(Rect frame, std::string display = "A")
{
    WindowSnapshot w;
    w.frame = frame;
    w.displayID = std::move(display);
    return w;
}

// Passes the id twice to ApplicationSnapshot, so its first two arguments read the same; the third
// is left empty.
ApplicationSnapshot app(std::string id, std::vector<WindowSnapshot> windows, std::optional<AppContext> context = {})
{
    return ApplicationSnapshot(id, id, std::nullopt, std::move(windows), std::move(context));
}

// Dereferences the parse result without a check, so only text that parses may be passed.
Url url(std::string_view text)
{
    return *Url::parse(text);
}

// Makes n default tabs; only their count matters to the texts under test.
std::vector<TabSnapshot> tabs(int n)
{
    return std::vector<TabSnapshot>(std::size_t(n));
}

} // namespace

// MARK: Texts

TEST(Texts, SummaryCountsWithSingularsAndOptionalParts)
{
    // An empty snapshot still names both counts, in the plural at zero.
    WorkspaceSnapshot s;
    EXPECT_EQ(Texts::summary(s), "0 apps · 0 windows");
    s.applications.push_back(app("a", { window({}) }));
    EXPECT_EQ(Texts::summary(s), "1 app · 1 window");
    auto tabbed = window({});
    tabbed.tabs = tabs(1);
    s.applications.push_back(app("b", { window({}), window({}), window({}), tabbed }));
    // Four desktops are recorded while no window sits on any of them yet.
    s.desktops = std::vector<DesktopSnapshot> { { "A", 0, {} }, { "A", 1, {} }, { "A", 2, {} }, { "A", 3, {} } };
    // Every recorded desktop counts, also one no window sits on (a restore makes it again): a
    // saved workspace and the live desktop count alike.
    EXPECT_EQ(Texts::summary(s), "2 apps · 5 windows · 4 desktops · 1 tab");
    // Putting windows on two of the desktops leaves the count at four, because it comes from the
    // recorded list.
    s.applications[0].windows[0].desktop = (*s.desktops)[0];
    s.applications[1].windows[0].desktop = (*s.desktops)[2];
    EXPECT_EQ(Texts::summary(s), "2 apps · 5 windows · 4 desktops · 1 tab");
    // The live summary stops after the desktops and leaves out the tab that summary counts.
    EXPECT_EQ(Texts::liveSummary(s), "2 apps · 5 windows · 4 desktops");
    // A "finder" context with two file URLs and no windows adds one app and reads as 2 folders;
    // the window count stays at 5.
    s.applications.push_back(app("com.apple.finder", {},
        AppContext("finder", { ContextWindow({}, {}, { url("file:///a/"), url("file:///b/") }) })));
    EXPECT_EQ(Texts::summary(s), "3 apps · 5 windows · 4 desktops · 1 tab · 2 folders");
}

TEST(Texts, RelativeTimesFollowPinnedRules)
{
    // A fixed instant keeps every case independent of the real clock.
    const Timestamp now = Timestamp::fromUnixSeconds(1'700'000'000);
    using std::chrono::seconds;
    // Offsets are seconds from now, negative in the past. Anything under a minute either way reads
    // "just now". At -3599, just under an hour, the text still reads 59 min.; at -3600 it turns to
    // hours.
    struct Case {
        std::int64_t offset;
        const char* text;
    } cases[] = {
        { -59, "just now" },
        { 30, "just now" },
        { 0, "just now" },
        { -60, "1 min. ago" },
        { -3599, "59 min. ago" },
        { -3600, "1 hr. ago" },
        { 7200, "in 2 hr." },
        { -86400, "1 day ago" },
        { -3 * 86400, "3 days ago" },
        { -14 * 86400, "2 wk. ago" },
        { -60 * 86400, "2 mo. ago" },
        { -400 * 86400, "1 yr. ago" },
    };
    // Streams the offset, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(Texts::relative(now + seconds(c.offset), now), c.text) << c.offset;
}

// Every relative time on screen is measured from one clock, taken once a minute: a date reads the
// same whenever its text is made before the next tick, and one since the tick reads "just now".
TEST(Texts, RelativeTimesMeasureFromTheClock)
{
    const Timestamp clock = Timestamp::fromUnixSeconds(1'700'000'000);
    using std::chrono::seconds;
    // The second argument is the clock and the third the time it is. A date after the clock but
    // not after now reads "just now". A date past now is measured from the clock: 301 s after the
    // clock, with now at 300 s, reads "in 5 min.".
    struct Case {
        std::int64_t now; // after the clock
        std::int64_t date; // from the clock
        const char* text;
    } cases[] = {
        // From the clock, not from the time it is: 90 s before the clock, 135 s before now.
        { 45, -90, "1 min. ago" },
        { 0, -90, "1 min. ago" },
        // Saved since the clock was taken, up to the time it is; also where the tick came late.
        { 45, 30, "just now" },
        { 45, 45, "just now" },
        { 5 * 60, 2 * 60, "just now" },
        { 5 * 60, 5 * 60, "just now" },
        // Ahead of the time it is: ahead of the clock, as far as it is from it.
        { 5 * 60, 5 * 60 + 1, "in 5 min." },
        { 45, 2 * 3600, "in 2 hr." },
        { 0, 30, "just now" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts::relative(clock + seconds(c.date), clock, clock + seconds(c.now)), c.text)
            << c.now << " " << c.date;
}

TEST(Texts, WindowLabel)
{
    // A default window has no title, which reads "Untitled".
    WindowSnapshot w;
    EXPECT_EQ(Texts::windowLabel(w), "Untitled");
    w.isFullscreen = true;
    EXPECT_EQ(Texts::windowLabel(w), "Full screen");
    // An empty title is kept as given rather than replaced, even on a full-screen window.
    w.title = "";
    EXPECT_EQ(Texts::windowLabel(w), "");
    w.title = "Notes";
    // A window's tab count follows its title after a middle dot.
    w.tabs = tabs(3);
    EXPECT_EQ(Texts::windowLabel(w), "Notes · 3 tabs");
    w.tabs = tabs(1);
    EXPECT_EQ(Texts::windowLabel(w), "Notes · 1 tabs");
}

TEST(Texts, ApplicationDetailTakesTheFirstRuleThatApplies)
{
    auto tabbed = window({});
    tabbed.tabs = tabs(1);
    auto document = window({});
    document.documentURL = url("file:///tmp/a.txt");
    // Seven page URLs in one context window, counted as tabs under a "chromium" context.
    const ContextWindow sevenPages({}, {}, std::vector<Url>(7, url("https://example.com/")));
    // The order of rules seen here is a browser context's pages, then a "finder" context's
    // folders, then a document URL, then the windows' own tabs, and "window only" when none
    // applies. A context window with no URLs, as in the "empty context" case, falls through to the
    // windows' tabs.
    struct Case {
        ApplicationSnapshot application;
        const char* text;
    } cases[] = {
        { app("browser", { window({}), window({}) }, AppContext("chromium", { sevenPages })), "2 windows · 7 tabs" },
        { app("finder", { tabbed }, AppContext("finder", { ContextWindow({}, {}, { url("file:///a/") }) })),
            "1 window · 1 folder" },
        { app("editor", { document }), "1 window · 1 document" },
        { app("plain", { window({}) }), "1 window · window only" },
        { app("none", {}), "0 windows · window only" },
        { app("tabs", { tabbed }), "1 window · 1 tabs" },
        { app("empty context", { tabbed }, AppContext("safari", { ContextWindow({}, {}, {}) })), "1 window · 1 tabs" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts::applicationDetail(c.application), c.text) << c.application.bundleIdentifier;
}

TEST(Texts, OnlyALeadingHomeFolderBecomesTilde)
{
    // The home prefix is replaced only where it ends at a component boundary of the path, so
    // /home/anne stays whole; a home of "/" or "" leaves the path unchanged.
    struct Case {
        const char* path;
        const char* home;
        const char* text;
    } cases[] = {
        { "/home/ann/Documents", "/home/ann", "~/Documents" },
        { "/home/ann", "/home/ann", "~" },
        { "/home/ann/", "/home/ann/", "~/" },
        { "/home/anne/x", "/home/ann", "/home/anne/x" },
        { "/srv/home/ann/x", "/home/ann", "/srv/home/ann/x" },
        { "/backup/home/ann", "/home/ann", "/backup/home/ann" },
        { "/etc", "/", "/etc" },
        { "/etc", "", "/etc" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts::abbreviatingHome(c.path, c.home), c.text) << c.path << " " << c.home;
    // File URLs are percent-decoded and their home prefix shortened. Web URLs show only the host,
    // in its written case, without port, path or query. Other schemes show their whole text.
    EXPECT_EQ(Texts::addressText(url("file:///home/ann/My%20Files/"), "/home/ann"), "~/My Files/");
    EXPECT_EQ(Texts::addressText(url("https://Example.COM:8080/a?b"), "/home/ann"), "Example.COM");
    EXPECT_EQ(Texts::addressText(url("about:blank"), "/home/ann"), "about:blank");
    // The last component is percent-decoded, and a trailing slash does not make it empty.
    EXPECT_EQ(Texts::lastPathComponent(url("file:///tmp/report%201.pdf")), "report 1.pdf");
    EXPECT_EQ(Texts::lastPathComponent(url("file:///tmp/folder/")), "folder");
}

// MARK: Miniature

TEST(Miniature, FitsAndCentresTheDisplaysAndPlacesWindowsByTheirFrames)
{
    WorkspaceSnapshot s;
    s.displays = { DisplaySnapshot("A", Rect(0, 0, 100, 50), {}, 1, true),
        DisplaySnapshot("B", Rect(100, 0, 100, 50), {}, 1, false) };
    s.applications = { app("a", { window(Rect(10, 10, 40, 20)) }) };
    // The displays' union is 200 × 50, so the scale is min(400 / 200, 400 / 50) = 2. The plates
    // then take 400 × 100 and are centred down by (400 − 100) / 2 = 150.
    const auto layout = layoutMiniature(s, nullptr, Size { 400, 400 }, 0);
    EXPECT_DOUBLE_EQ(layout.scale, 2);
    ASSERT_EQ(layout.plates.size(), 2u);
    EXPECT_EQ(layout.plates[0], Rect(0, 150, 200, 100));
    EXPECT_EQ(layout.plates[1], Rect(200, 150, 200, 100));
    ASSERT_EQ(layout.cards.size(), 1u);
    // The window's frame scales to (20, 170, 80, 40), and the card is that rect inset by one point
    // on every side.
    EXPECT_EQ(layout.cards[0].rect, Rect(21, 171, 78, 38));
    EXPECT_DOUBLE_EQ(layout.cards[0].stripHeight, 5);
}

TEST(Miniature, PlaceholderZeroSizesAndClipping)
{
    WorkspaceSnapshot s; // no displays: a 16 × 10 placeholder
    s.applications = { app("a", { window(Rect(8, 5, 100, 100)), window(Rect(50, 50, 10, 10)) }) };
    // The placeholder scales by 10 into 160 × 100. The first window scales to (80, 50, 1000,
    // 1000), is cut to the plate as (80, 50, 80, 50) and is inset to (81, 51, 78, 48). The second
    // window starts at (500, 500).
    auto layout = layoutMiniature(s, nullptr, Size { 160, 100 }, 0);
    EXPECT_EQ(layout.plates, std::vector<Rect> { Rect(0, 0, 160, 100) });
    ASSERT_EQ(layout.cards.size(), 1u); // the second lies wholly outside and is not drawn
    EXPECT_EQ(layout.cards[0].rect, Rect(81, 51, 78, 48));

    // A zero-sized union divides by 1; a zero offered size draws no card.
    s.displays = { DisplaySnapshot("A", Rect(5, 5, 0, 0), {}, 1, true) };
    layout = layoutMiniature(s, nullptr, Size { 10, 10 }, 0);
    // With the zero extent taken as 1, a 10-point size scales by 10.
    EXPECT_DOUBLE_EQ(layout.scale, 10);
    layout = layoutMiniature(s, nullptr, Size { 0, 0 }, 0);
    // At zero size the scale is zero and no card is kept.
    EXPECT_DOUBLE_EQ(layout.scale, 0);
    EXPECT_TRUE(layout.cards.empty());
}

TEST(Miniature, DesktopFilterFullScreenAndMinimisedWindows)
{
    WorkspaceSnapshot s;
    s.displays = { DisplaySnapshot("A", Rect(0, 0, 100, 100), {}, 1, true),
        DisplaySnapshot("B", Rect(100, 0, 100, 100), {}, 1, false) };
    // A window on display B, 10 points inside its corner at (110, 10).
    auto onB = window(Rect(110, 10, 50, 50), "B");
    onB.desktop = DesktopSnapshot("B", 0, {});
    auto minimised = onB;
    minimised.isMinimized = true;
    // A full-screen window whose display ID matches no display.
    auto fullScreen = window(Rect(0, 0, 1, 1), "nowhere");
    fullScreen.isFullscreen = true;
    s.applications = { app("a", { onB, minimised, fullScreen }) };

    const DesktopSnapshot desktopB("B", 0, {});
    // Filtered to desktop B, only B's plate is laid out, and at 100 × 100 it fills the size at
    // scale 1. The window sits at (10, 10, 50, 50) relative to B and is inset to (11, 11, 48, 48).
    // The minimised copy and the full-screen window are left out.
    auto layout = layoutMiniature(s, &desktopB, Size { 100, 100 }, 0);
    EXPECT_EQ(layout.plates, std::vector<Rect> { Rect(0, 0, 100, 100) });
    ASSERT_EQ(layout.cards.size(), 1u);
    EXPECT_EQ(layout.cards[0].rect, Rect(11, 11, 48, 48));

    const DesktopSnapshot missing("Z", 0, {});
    // A desktop that matches no window keeps both plates and draws no card.
    layout = layoutMiniature(s, &missing, Size { 200, 100 }, 0);
    EXPECT_EQ(layout.plates.size(), 2u);
    EXPECT_TRUE(layout.cards.empty());

    // Unfiltered, the minimised window is still dropped, while the full-screen one is drawn over
    // the first display.
    layout = layoutMiniature(s, nullptr, Size { 200, 100 }, 0);
    ASSERT_EQ(layout.cards.size(), 2u);
    EXPECT_EQ(layout.cards[1].rect, Rect(1, 1, 98, 98)); // full screen on the first display
}

TEST(Miniature, StripHeightsAndIconCondition)
{
    WorkspaceSnapshot s;
    s.displays = { DisplaySnapshot("A", Rect(0, 0, 100, 100), {}, 1, true) };
    s.applications = { app("a",
        { window(Rect(0, 0, 100, 12)), window(Rect(0, 0, 100, 22)), window(Rect(0, 0, 17.5, 52)),
            window(Rect(0, 0, 3, 3)) }) };
    // At scale 1 each card is its frame inset by one point. Heights of 10, 20 and 50 give strips
    // of 2, 3.2 and 5, and the 38-tall card earlier also gave 5, so the strip grows with the
    // height between those bounds.
    const auto layout = layoutMiniature(s, nullptr, Size { 100, 100 }, 10);
    ASSERT_EQ(layout.cards.size(), 3u); // the 3-point window is 1 point after the inset
    EXPECT_DOUBLE_EQ(layout.cards[0].stripHeight, 2);
    EXPECT_DOUBLE_EQ(layout.cards[1].stripHeight, 3.2);
    EXPECT_DOUBLE_EQ(layout.cards[2].stripHeight, 5);
    // The first card is 98 wide and still shows no icon, so width alone does not decide it.
    EXPECT_FALSE(layout.cards[0].showsIcon);
    EXPECT_FALSE(layout.cards[2].showsIcon); // 15.5 wide is not over 15.5
    EXPECT_TRUE(layoutMiniature(s, nullptr, Size { 100, 100 }, 0).cards[2].showsIcon == false);
}

// MARK: Contact sheet

TEST(ContactSheet, GridShapesLabelsAndBadges)
{
    WorkspaceSnapshot s;
    s.displays = { DisplaySnapshot("A", Rect(0, 0, 100, 100), {}, 1, true) };
    // Columns and rows by desktop count: two desktops sit side by side, three and four make 2 × 2,
    // and five or more make 3 × 2. At most six cells are drawn, and the rest are counted in
    // overflow.
    struct Case {
        int desktops;
        int columns;
        int rows;
    } cases[] = { { 2, 2, 1 }, { 3, 2, 2 }, { 4, 2, 2 }, { 5, 3, 2 }, { 6, 3, 2 }, { 8, 3, 2 } };
    for (const auto& c : cases) {
        s.desktops = std::vector<DesktopSnapshot>();
        for (int i = 0; i < c.desktops; ++i)
            s.desktops->push_back(DesktopSnapshot("A", i, {}));
        // The width of 316, less two 8-point gaps, over three columns gives 100-point cells; the
        // height of 208, less one gap, over two rows gives 100.
        const auto sheet = layoutContactSheet(s, Size { 316, 208 }, 20);
        EXPECT_EQ(sheet.columns, c.columns) << c.desktops;
        EXPECT_EQ(sheet.rows, c.rows) << c.desktops;
        EXPECT_EQ(sheet.cells.size(), std::size_t(std::min(c.desktops, 6)));
        EXPECT_EQ(sheet.overflow, c.desktops > 6 ? c.desktops - 6 : 0);
        // The icon size follows the third argument, not the grid: 14.4 here for every shape, and 7
        // when the argument is 8.
        EXPECT_DOUBLE_EQ(sheet.cells[0].iconSize, 14.4);
    }
    // 8 desktops, 3 columns: cells of 100 × 100; the seventh and eighth are left out.
    const auto sheet = layoutContactSheet(s, Size { 316, 208 }, 8);
    // The fifth cell is row 1, column 1, so it starts at 100 + 8 = 108 across and down.
    EXPECT_EQ(sheet.cells[4].rect, Rect(108, 108, 100, 100));
    EXPECT_EQ(sheet.cells[4].label, "Desktop 5");
    EXPECT_DOUBLE_EQ(sheet.cells[0].iconSize, 7);
    // Here the cells are (110 − 16) / 3 ≈ 31.3 wide, and overflow reads 0 although two desktops
    // are left out.
    EXPECT_EQ(layoutContactSheet(s, Size { 110, 100 }, 0).overflow, 0); // too narrow for badges
    // Labels shorten with the cell: (160 − 16) / 3 = 48 gives "D1", and (100 − 16) / 3 = 28 gives
    // no label.
    EXPECT_EQ(layoutContactSheet(s, Size { 160, 100 }, 0).cells[0].label, "D1"); // 48 wide
    EXPECT_EQ(layoutContactSheet(s, Size { 100, 100 }, 0).cells[0].label, ""); // 28 wide
    EXPECT_TRUE(layoutContactSheet(s, Size { 4, 3 }, 0).cells[0].rect.isEmpty()); // no room for the gaps
}

// The small thumbnails of the switcher's and the menu-bar window's rows: the gaps shrink with the
// sheet, so each desktop's cell is larger than the space around it; from 80 points on they are 8.
TEST(ContactSheet, SmallSheetsAreMostlyPicturesNotGaps)
{
    WorkspaceSnapshot s;
    s.displays = { DisplaySnapshot("A", Rect(0, 0, 100, 100), {}, 1, true) };
    s.desktops = std::vector<DesktopSnapshot>();
    for (int i = 0; i < 5; ++i)
        s.desktops->push_back(DesktopSnapshot("A", i, {}));
    // Five desktops in 3 × 2 cells at two tiny sizes; each cell is compared with the gap beside it
    // and the gap below it, and the gap across never falls under 2 points.
    for (const Size size : { Size { 46, 22 }, Size { 40, 24 } }) {
        const auto sheet = layoutContactSheet(s, size, 0);
        ASSERT_EQ(sheet.cells.size(), 5u);
        const Rect first = sheet.cells[0].rect;
        const Rect next = sheet.cells[1].rect; // beside it
        const Rect below = sheet.cells[3].rect;
        const double gapAcross = next.minX() - first.maxX();
        const double gapDown = below.minY() - first.maxY();
        EXPECT_GT(first.width(), 4 * gapAcross) << size.width << " × " << size.height;
        EXPECT_GT(first.height(), 3 * gapDown) << size.width << " × " << size.height;
        EXPECT_GE(gapAcross, 2);
    }
    const auto large = layoutContactSheet(s, Size { 316, 80 }, 0);
    EXPECT_DOUBLE_EQ(large.cells[1].rect.minX() - large.cells[0].rect.maxX(), 8);
}

TEST(ContactSheet, UnplacedWindows)
{
    // Only windows on no desktop, not minimised and not confirmed full screen are counted: here
    // the unconfirmed one and the plain one, 2.
    WorkspaceSnapshot s;
    auto placed = window({});
    placed.desktop = DesktopSnapshot("A", 7, {});
    auto minimised = window({});
    minimised.isMinimized = true;
    auto confirmed = window({});
    confirmed.fullscreenConfirmed = true;
    auto unconfirmed = window({});
    unconfirmed.fullscreenConfirmed = false;
    s.applications = { app("a", { placed, minimised, confirmed, unconfirmed, window({}) }) };
    EXPECT_EQ(unplacedCount(s), 2);
    // With no desktops recorded the sheet is off despite the unplaced windows; with two desktops
    // it is on.
    EXPECT_FALSE(showsContactSheet(s));
    s.desktops = std::vector<DesktopSnapshot> { { "A", 0, {} }, { "A", 1, {} } };
    EXPECT_TRUE(showsContactSheet(s));
}

// A desktop's number is its index plus one over the whole range a file can hold: the largest
// index reads one past it rather than wrapping to the smallest (or, in the sanitizer builds,
// stopping the program), in the pictures' labels and the tree's rows alike.
TEST(DesktopNumbers, EveryIndexAFileCanHoldReadsAsItsNumber)
{
    const struct {
        std::int64_t index;
        const char* shown;
    } cases[] = {
        { 0, "Desktop 1" },
        { 6, "Desktop 7" },
        { -1, "Desktop 0" },
        { std::numeric_limits<std::int64_t>::max(), "Desktop 9223372036854775808" },
        { std::numeric_limits<std::int64_t>::min(), "Desktop -9223372036854775807" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        WorkspaceSnapshot s;
        s.displays = { DisplaySnapshot("A", Rect(0, 0, 100, 100), {}, 1, true) };
        // A second desktop at index 3 keeps two cells and two tree rows in every case, the edge
        // indices among them.
        s.desktops = std::vector<DesktopSnapshot> { DesktopSnapshot("A", c.index, {}), DesktopSnapshot("A", 3, {}) };
        auto placed = window({});
        placed.desktop = DesktopSnapshot("A", c.index, {});
        s.applications = { app("a", { placed }) };
        const auto sheet = layoutContactSheet(s, Size { 316, 208 }, 20);
        ASSERT_EQ(sheet.cells.size(), 2u);
        EXPECT_EQ(sheet.cells[0].label, c.shown);
        const auto rows = snapshotTreeRows(s, "/home/ann");
        ASSERT_EQ(rows.size(), 2u);
        // Row 1 is the window's row, and its detail names its desktop the same way the cell label
        // does.
        EXPECT_EQ(rows[1].detail, c.shown);
    }
}

// MARK: Snapshot tree

TEST(SnapshotTree, RowsInOrderWithSymbolsAndTrailingTexts)
{
    // A window both full screen and minimised; its row takes the full-screen symbol.
    auto both = window({});
    both.isFullscreen = true;
    both.isMinimized = true;
    both.title = "Doc";
    both.desktop = DesktopSnapshot("A", 0, {});
    both.documentURL = url("file:///home/ann/a.txt");
    auto minimised = window({});
    minimised.isMinimized = true;
    WorkspaceSnapshot s;
    // In the tree, each app's windows come first and then its context URLs. The context window
    // with no URLs adds no row, and an app with nothing under it is a single row.
    s.applications = {
        app("editor", { both, minimised },
            AppContext("finder",
                { ContextWindow(1, {}, { url("file:///home/ann/x/") }), ContextWindow({}, {}, {}),
                    ContextWindow({}, {}, { url("https://a.org/1"), url("https://a.org/2") }) })),
        app("empty", {}),
    };
    const auto rows = snapshotTreeRows(s, "/home/ann");
    ASSERT_EQ(rows.size(), 7u);
    using K = SnapshotTreeRow::Kind;
    EXPECT_EQ(rows[0].kind, K::Application);
    // Under a "finder" context every URL counts as a folder, the two https ones too.
    EXPECT_EQ(rows[0].detail, "2 windows · 3 folders");
    EXPECT_EQ(rows[1].symbol, "arrow.up.left.and.arrow.down.right.square");
    EXPECT_EQ(rows[1].detail, "Desktop 1");
    EXPECT_EQ(rows[1].document, "a.txt");
    EXPECT_EQ(rows[2].symbol, "minus.square");
    // The minimised window has no desktop, so its detail is empty.
    EXPECT_EQ(rows[2].detail, "");
    EXPECT_EQ(rows[3].text, "~/x/");
    EXPECT_EQ(rows[3].symbol, "folder");
    EXPECT_EQ(rows[4].text, "a.org");
    EXPECT_EQ(rows[5].text, "a.org");
    EXPECT_EQ(rows[5].symbol, "link");
    // Two rows with the same text still get distinct keys.
    EXPECT_NE(rows[4].key, rows[5].key);
    EXPECT_EQ(rows[6].kind, K::Application);
    // An empty snapshot yields no rows.
    EXPECT_TRUE(snapshotTreeRows(WorkspaceSnapshot(), "/home/ann").empty());
}

// MARK: Panels and palette

TEST(Panels, OriginsInTopLeftCoordinates)
{
    const Rect visible(0, 25, 1440, 875);
    // Bottom trailing keeps 20 points from the visible frame's edges: 1440 − 380 − 20 = 1040
    // across, and 25 + 875 − 200 − 20 = 680 down.
    EXPECT_EQ(panelOrigin(PanelAnchor::BottomTrailing, visible, Size { 380, 200 }), (Point { 1040, 680 }));
    // Centre is centred across at (1440 − 480) / 2 = 480 and sits 87.5 points above the true
    // centre down: 25 + 437.5 − 150 − 87.5 = 225.
    EXPECT_EQ(panelOrigin(PanelAnchor::Center, visible, Size { 480, 300 }), (Point { 480, 25 + 437.5 - 150 - 87.5 }));
    // Without a visible frame there is no origin.
    EXPECT_EQ(panelOrigin(PanelAnchor::Center, std::nullopt, Size { 480, 300 }), std::nullopt);
}

// A shown panel whose size changes: the switcher keeps its top edge (its search field) and stays
// centred across and on the screen; the restore panel keeps its corner.
TEST(PanelPlacement, AShownPanelResizedKeepsItsEdge)
{
    const Rect visible(0, 25, 1440, 875);
    struct Case {
        const char* name;
        PanelAnchor anchor;
        Size size;
        Point origin;
        std::optional<Point> expected;
    };
    // Centre keeps its top edge and re-centres across, then is pulled inside the visible frame. At
    // 700, a height of 400 overruns the bottom at 900, so it rises to 500; above 25 it comes down
    // to 25; taller than the frame, its top wins. Bottom trailing keeps its bottom at 680 + 200 =
    // 880, so a height of 300 starts at 580.
    const Case cases[] = {
        { "SwitcherShrinksUnderItsField", PanelAnchor::Center, Size { 480, 200 }, Point { 480, 250 },
            Point { 480, 250 } },
        { "SwitcherGrows", PanelAnchor::Center, Size { 480, 400 }, Point { 480, 250 }, Point { 480, 250 } },
        { "SwitcherWiderIsCentredAcross", PanelAnchor::Center, Size { 600, 300 }, Point { 480, 250 },
            Point { 420, 250 } },
        { "SwitcherGrowingPastTheBottomRises", PanelAnchor::Center, Size { 480, 400 }, Point { 480, 700 },
            Point { 480, 500 } },
        { "SwitcherAboveTheScreenComesDown", PanelAnchor::Center, Size { 480, 300 }, Point { 480, 0 },
            Point { 480, 25 } },
        { "TallerThanTheScreenStaysAtItsTop", PanelAnchor::Center, Size { 480, 1000 }, Point { 480, 250 },
            Point { 480, 25 } },
        { "RestorePanelKeepsItsCorner", PanelAnchor::BottomTrailing, Size { 380, 300 }, Point { 1040, 680 },
            Point { 1040, 580 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resizedPanelOrigin(c.anchor, visible, c.size, c.origin), c.expected);
    }
    EXPECT_EQ(resizedPanelOrigin(PanelAnchor::Center, std::nullopt, Size { 480, 300 }, Point { 1, 2 }), std::nullopt);
}

TEST(PanelPlacement, TheMainWindowComesBackWhereItWasOrCentred)
{
    const Rect left(0, 25, 1440, 875);
    const Rect right(1440, 0, 1920, 1080);
    const Size size { 820, 576 };
    struct Case {
        const char* name;
        std::optional<Rect> last;
        std::vector<Rect> screens;
        std::optional<Rect> expected;
    };
    // Centred is (1440 − 820) / 2 = 310 across and 25 + (875 − 576) / 2 = 174.5 down on the
    // primary screen. A saved frame is kept whole while it still meets some screen, even half off
    // it. Off every screen, or empty, it falls back to centred; with no screens there is no frame.
    const Case cases[] = {
        { "FirstOpenIsCentred", std::nullopt, { left }, Rect(310, 174.5, 820, 576) },
        { "WhereItWasClosed", Rect(200, 150, 900, 600), { left }, Rect(200, 150, 900, 600) },
        { "OnTheSecondScreen", Rect(2000, 300, 820, 576), { left, right }, Rect(2000, 300, 820, 576) },
        { "HalfOffItsScreenStill", Rect(1000, 100, 820, 576), { left }, Rect(1000, 100, 820, 576) },
        { "ItsScreenIsGone", Rect(2000, 300, 820, 576), { left }, Rect(310, 174.5, 820, 576) },
        { "AnEmptyFrameIsNoPlace", Rect(200, 150, 0, 0), { left }, Rect(310, 174.5, 820, 576) },
        { "NoScreen", Rect(200, 150, 900, 600), {}, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first screen is taken as the primary one.
        const auto primary = c.screens.empty() ? std::nullopt : std::optional<Rect>(c.screens.front());
        EXPECT_EQ(mainWindowFrame(c.last, size, c.screens, primary), c.expected);
    }
}

// A sheet of the main window opens beside the restore panel rather than under it, moved sideways
// as little as it takes, on its screen; where it cannot clear the panel it is covered least.
TEST(PanelPlacement, ASheetOpensClearOfThePanels)
{
    const Rect laptop(0, 0, 1280, 800);
    const Rect restorePanel(880, 450, 380, 330);
    struct Case {
        const char* name;
        Rect sheet;
        std::vector<Rect> panels;
        Rect visible;
        Rect expected;
    };
    // A sheet overlapping a panel on both axes moves sideways to leave a 12-point gap: 880 − 12 −
    // 580 = 288, 935 − 12 − 580 = 343 and 400 + 12 = 412. The side with room on the screen wins.
    // Where neither side has room, because the left needs −192 and the right needs 792 + 580 on an
    // 800-wide screen, the sheet sits at x 0. A sheet only above the panel, or wider than the
    // screen, stays where it is.
    const Case cases[] = {
        { "NoPanel", Rect(350, 100, 580, 600), {}, laptop, Rect(350, 100, 580, 600) },
        { "CentredUnderThePanelGoesLeftOfIt", Rect(350, 100, 580, 600), { restorePanel }, laptop,
            Rect(288, 100, 580, 600) },
        { "AlreadyClear", Rect(200, 100, 580, 600), { restorePanel }, laptop, Rect(200, 100, 580, 600) },
        { "OnlyAboveThePanel", Rect(350, 20, 580, 400), { restorePanel }, laptop, Rect(350, 20, 580, 400) },
        { "WithinTheGapIsNotClear", Rect(350, 100, 580, 600), { Rect(935, 450, 325, 330) }, laptop,
            Rect(343, 100, 580, 600) },
        { "RightOfAPanelOnTheLeft", Rect(300, 100, 580, 600), { Rect(20, 450, 380, 330) }, laptop,
            Rect(412, 100, 580, 600) },
        { "AtTheRightEdgeGoesLeftWhereThereIsRoom", Rect(690, 100, 580, 600), { restorePanel }, laptop,
            Rect(288, 100, 580, 600) },
        { "NoRoomCoveredLeast", Rect(110, 0, 580, 600), { Rect(400, 250, 380, 330) }, Rect(0, 0, 800, 600),
            Rect(0, 0, 580, 600) },
        { "ABigScreenHasRoom", Rect(670, 240, 580, 600), { Rect(1520, 730, 380, 330) }, Rect(0, 0, 1920, 1080),
            Rect(670, 240, 580, 600) },
        { "WiderThanTheScreenStays", Rect(-10, 0, 820, 600), { Rect(400, 250, 380, 330) }, Rect(0, 0, 800, 600),
            Rect(-10, 0, 820, 600) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sheetFrame(c.sheet, c.panels, c.visible), c.expected);
    }
}

TEST(Palette, AdaptiveValuesAppearancesAndWorkspaceColours)
{
    namespace TP = ThemePalette;
    // resolve takes whether the appearance is dark and returns the value for that side.
    EXPECT_EQ(TP::canvas.resolve(false), 0xFDFDFDu);
    EXPECT_EQ(TP::canvas.resolve(true), 0x1A1A1Eu);
    // The two accents share their light value and differ only in the dark one.
    EXPECT_EQ(TP::accent.light, TP::accentSolid.light);
    EXPECT_NE(TP::accent.dark, TP::accentSolid.dark);
    // System follows the flag it is given; Light and Dark ignore it.
    EXPECT_TRUE(TP::isDark(TP::Appearance::System, true));
    EXPECT_FALSE(TP::isDark(TP::Appearance::Light, true));
    EXPECT_TRUE(TP::isDark(TP::Appearance::Dark, false));
    EXPECT_EQ(TP::appearanceFromText("dark"), TP::Appearance::Dark);
    // Appearance names match case-sensitively.
    EXPECT_EQ(TP::appearanceFromText("Dark"), std::nullopt);
    const TP::Rgb slate { 0.42, 0.45, 0.5 };
    // Unknown, empty and wrongly cased names all fall back to slate.
    for (const char* name : { "slate", "", "Coral" })
        EXPECT_EQ(TP::workspaceColor(name), slate) << name;
    EXPECT_EQ(TP::workspaceColor("coral"), (TP::Rgb { 1.0, 0.42, 0.34 }));
}

// Every icon a workspace can pick has a name a person reads, distinct from the others and never the
// stored symbol name; a symbol from elsewhere reads as "Other icon".
TEST(WorkspaceIcons, EachSymbolHasItsOwnReadableName)
{
    std::set<std::string_view> symbols;
    std::set<std::string_view> labels;
    // Each icon's label must differ from its symbol and must come back from the symbol lookup.
    for (const auto& icon : WorkspaceIcons::all()) {
        symbols.insert(icon.symbol);
        labels.insert(icon.label);
        EXPECT_NE(icon.label, icon.symbol);
        EXPECT_EQ(WorkspaceIcons::label(icon.symbol), icon.label);
    }
    // Twelve icons, with no symbol or label repeated.
    EXPECT_EQ(symbols.size(), 12u);
    EXPECT_EQ(labels.size(), 12u);
    EXPECT_EQ(WorkspaceIcons::all().front().symbol, "square.stack.3d.up"); // a new workspace's
    // The lookup is case-sensitive and knows only the listed symbols, so "Hammer" and "folder"
    // read as "Other icon".
    for (const auto& [symbol, label] : std::vector<std::pair<std::string_view, std::string_view>> {
             { "square.stack.3d.up", "Layers" }, { "paintbrush.pointed", "Paintbrush" },
             { "gamecontroller", "Game controller" }, { "music.note", "Music note" }, { "Hammer", "Other icon" },
             { "", "Other icon" }, { "folder", "Other icon" } })
        EXPECT_EQ(WorkspaceIcons::label(symbol), label) << symbol;
}

// A view of 400 over content scrolled to 1000, a scroll range of 0 to 2000, a margin of 8.
TEST(Scrolling, ScrollingASpanIntoSightMovesAsLittleAsItCan)
{
    struct Case {
        const char* what;
        double top;
        double bottom;
        double contentY;
    };
    const std::vector<Case> cases {
        { "in sight: no move", 1100, 1300, 1000 },
        { "in sight with its margin just so", 1008, 1392, 1000 },
        { "below: its bottom and margin at the view's bottom", 1300, 1530, 1138 },
        { "cut at the bottom by its margin only", 1100, 1395, 1003 },
        { "above: its top and margin at the view's top", 700, 930, 692 },
        { "cut at the top", 990, 1200, 982 },
        { "taller than the view: its top", 1100, 1700, 1092 },
        { "taller than the view, top in sight: its top still", 1008, 1500, 1000 },
        { "before the first position: the first", 4, 200, 0 },
        { "beyond the last position: the last", 2400, 2500, 2000 },
    };
    // The view shows 1000 to 1400, and a span stays put when it fits inside with 8 points to
    // spare. A span below moves to its bottom + 8 − 400, so 1530 gives 1138. A span above, or
    // taller than the view, moves to its top − 8, so 700 gives 692 and 1100 gives 1092. The result
    // is held to 0 … 2000, so 4 − 8 gives 0.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Scrolling::scrollToShow(1000, 400, c.top, c.bottom, 8, 0, 2000), c.contentY) << c.what;
    // A view whose header reaches above 0 (a negative origin), and one shorter than its view.
    EXPECT_DOUBLE_EQ(Scrolling::scrollToShow(-120, 400, 0, 230, 8, -120, 300), -120);
    EXPECT_DOUBLE_EQ(Scrolling::scrollToShow(-120, 400, 300, 530, 8, -120, 300), 138);
    // The range's end lies below its start and the span is already in sight, so the position stays
    // at 0.
    EXPECT_DOUBLE_EQ(Scrolling::scrollToShow(0, 400, 100, 330, 8, 0, -50), 0);
}
