#include "engine/model/Workspace.h"
#include "ui/library/logic/LibraryCursor.h"
#include "ui/library/logic/LibraryGrid.h"
#include "ui/library/logic/LibraryResults.h"
#include "ui/library/logic/LibraryTexts.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>

using namespace kavelo;
using namespace kavelo::ui;
using namespace std::chrono_literals;
using LibraryResults::WorkspaceOrder;

namespace {

const Timestamp now = Timestamp::fromUnixSeconds(1'800'000'000);

ApplicationSnapshot app(std::string bundle, std::string name)
{
    return ApplicationSnapshot(std::move(bundle), std::move(name), std::nullopt, { WindowSnapshot() }, std::nullopt);
}

struct Saved {
    std::string name;
    std::vector<ApplicationSnapshot> apps = {};
    Timestamp saved = now;
    std::optional<Timestamp> restored = std::nullopt;
};

// Workspaces in the model's order (the order given), their results as names.
class Library {
public:
    explicit Library(std::vector<Saved> saved, const QLocale& locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        for (auto& entry : saved) {
            WorkspaceSnapshot snapshot;
            snapshot.applications = entry.apps;
            auto& w = m_workspaces.emplace_back(Uuid::random(), entry.name, "folder", "teal", std::move(snapshot));
            w.updatedAt = entry.saved;
            w.lastRestoredAt = entry.restored;
        }
        std::vector<const Workspace*> pointers;
        for (const auto& w : m_workspaces)
            pointers.push_back(&w);
        m_entries = LibraryResults::entries(pointers, LibraryResults::nameCollator(locale));
    }

    std::vector<std::string> results(const QString& query, WorkspaceOrder order = WorkspaceOrder::recent) const
    {
        std::vector<std::string> out;
        for (const int i : LibraryResults::results(m_entries, query, order))
            out.push_back(m_workspaces[std::size_t(i)].name);
        return out;
    }

private:
    std::deque<Workspace> m_workspaces;
    std::vector<LibraryResults::Entry> m_entries;
};

using Names = std::vector<std::string>;

} // namespace

TEST(LibraryResults, FilterMatchesNamesAndApplicationNamesIgnoringCaseOnly)
{
    const Library library({
        { "Morning Safari", { app("com.x.notes", "Notes") } },
        { "Design", { app("com.apple.Safari", "Safari"), app("com.x.figma", "Figma") } },
        { "Café notes", { app("org.mozilla.firefox", "Firefox") } },
        { "Writing", { app("com.apple.TextEdit", "TextEdit") } },
        { "Ünïcode", {} },
    });
    struct Case {
        QString query;
        Names expected;
    };
    const std::vector<Case> cases {
        { "", { "Morning Safari", "Design", "Café notes", "Writing", "Ünïcode" } },
        { "   \n\t", { "Morning Safari", "Design", "Café notes", "Writing", "Ünïcode" } },
        { "  safari ", { "Morning Safari", "Design" } }, // the name, or an application's name
        { "SAFARI", { "Morning Safari", "Design" } },
        { "notes", { "Morning Safari", "Café notes" } }, // an application named Notes
        { "com.apple.Safari", {} }, // bundle identifiers are not searched
        { "firefox", { "Café notes" } },
        { "cafe", {} }, // diacritics count
        { "CAFÉ", { "Café notes" } }, // letter case of accented letters is ignored
        { "ünï", { "Ünïcode" } },
        { "zzz", {} },
        { "safari figma", {} }, // within one name, never across two
        { "safarinotes", {} },
        { "fari", { "Morning Safari", "Design" } },
        { "code", { "Ünïcode" } }, // the last workspace's name to its end
        { QString(QChar(0xFFFF)), {} }, // the character that ends each name in the search text
        { "Safari" + QString(QChar(0xFFFF)) + "Figma", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(library.results(c.query), c.expected) << c.query.toStdString();
}

// The search text changed an entry at a time (a rename, an application more or less, a shorter
// name left in place with filler) matches as a text made anew of the changed entries, entry by
// entry, with every query: what the filler leaves must never match, nor join two names.
TEST(LibraryResults, SearchTextChangedInPlaceMatchesAsOneMadeAnew)
{
    const QCollator collator = LibraryResults::nameCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    std::deque<Workspace> workspaces;
    std::vector<LibraryResults::Entry> entries;
    const auto entry = [&](const std::string& name, std::vector<ApplicationSnapshot> apps = {}) {
        WorkspaceSnapshot snapshot;
        snapshot.applications = std::move(apps);
        return LibraryResults::entry(
            workspaces.emplace_back(Uuid::random(), name, "folder", "teal", std::move(snapshot)), collator);
    };
    for (const auto& name : { "Morning Safari", "Design work", "Notes", "Writing", "Last one" })
        entries.push_back(entry(name));
    LibraryResults::SearchText text(entries);

    struct Change {
        std::size_t at;
        std::string name;
        std::vector<ApplicationSnapshot> apps = {};
    };
    const std::vector<Change> changes {
        { 1, "Desk" }, // shorter: filler where "gn work" was
        { 1, "Desk" }, // the same
        { 1, "Designs at work" }, // longer than the filled place: the text after it moves
        { 0, "Mo", { app("com.apple.Safari", "Safari") } }, // shorter name, an application more
        { 0, "Morning Safari, long" }, // longer, first
        { 4, "L" }, // shorter, last: the filler ends the text
        { 4, "Last one again" }, // longer, last
        { 2, "", { app("com.x.notes", "Notes"), app("com.x.figma", "Figma") } },
        { 2, "N" },
        { 3, "Wr" },
    };
    const std::vector<QString> queries { "desk", "design", "gn work", "work", "safari", "notes", "figma", "n", "mo",
        "last", "l", "one", "writing", "wr", "kd", "skw", QString(QChar(0xFFFF)) };
    for (std::size_t step = 0; step < changes.size(); ++step) {
        const auto& change = changes[step];
        entries[change.at] = entry(change.name, change.apps);
        text.replace(change.at, entries[change.at]);
        const LibraryResults::SearchText anew(entries);
        for (const auto& query : queries) {
            EXPECT_EQ(text.matching(entries, query), anew.matching(entries, query))
                << "step " << step << ", " << query.toStdString();
            for (std::size_t i = 0; i < entries.size(); ++i)
                EXPECT_EQ(text.matchingAt(entries, i, query), anew.matchingAt(entries, i, query))
                    << "step " << step << ", " << query.toStdString() << ", entry " << i;
        }
    }
}

TEST(LibraryResults, OrdersWithTiesInTheModelsOrder)
{
    const auto day = std::chrono::hours(24);
    // Model order: newest save first.
    const Library library({
        { "Saved today, restored last week", {}, now, now - 7 * day }, { "Work 10", {}, now - 1h },
        { "Saved yesterday", {}, now - day }, { "Restored an hour ago", {}, now - 3 * day, now - 1h },
        { "work 2", {}, now - 4 * day },
        { "Work 2", {}, now - 4 * day }, // the same save time and, ignoring case, the same name
    });
    EXPECT_EQ(library.results("", WorkspaceOrder::recent),
        (Names { "Work 10", "Restored an hour ago", "Saved yesterday", "work 2", "Work 2",
            "Saved today, restored last week" }));
    EXPECT_EQ(library.results("", WorkspaceOrder::saved),
        (Names { "Saved today, restored last week", "Work 10", "Saved yesterday", "Restored an hour ago", "work 2",
            "Work 2" }));
    EXPECT_EQ(library.results("", WorkspaceOrder::name),
        (Names { "Restored an hour ago", "Saved today, restored last week", "Saved yesterday", "work 2", "Work 2",
            "Work 10" }));
    EXPECT_EQ(library.results("work", WorkspaceOrder::name), (Names { "work 2", "Work 2", "Work 10" }));
}

// Runs of digits by their value in every locale, the C and POSIX ones too (where Qt's collator
// compares bytes and ignores its numeric mode); letter case ignored everywhere.
TEST(LibraryResults, NaturalNameOrderInEveryLocale)
{
    const std::vector<Saved> saved { { "Project 10" }, { "Project 2" }, { "project 1" }, { "alpha" }, { "Project 2b" },
        { "Zeta" }, { "Project 007" }, { "v1.10" }, { "v1.9" }, { "Beta 100" }, { "Beta 99" } };
    const Names expected { "alpha", "Beta 99", "Beta 100", "project 1", "Project 2", "Project 2b", "Project 007",
        "Project 10", "v1.9", "v1.10", "Zeta" };
    for (const QLocale& locale : { QLocale(QLocale::C), QLocale(QStringLiteral("POSIX")),
             QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
             QLocale(QLocale::Swedish, QLocale::Sweden), QLocale(QLocale::French, QLocale::France) }) {
        const Library library(saved, locale);
        EXPECT_EQ(library.results("", WorkspaceOrder::name), expected) << locale.name().toStdString();
    }
}

TEST(LibraryResults, OrderLabelsInMenuOrder)
{
    EXPECT_EQ(LibraryResults::label(*LibraryResults::orderAt(0)), "Recently used");
    EXPECT_EQ(LibraryResults::label(*LibraryResults::orderAt(1)), "Name");
    EXPECT_EQ(LibraryResults::label(*LibraryResults::orderAt(2)), "Last saved");
    EXPECT_FALSE(LibraryResults::orderAt(3));
    EXPECT_FALSE(LibraryResults::orderAt(-1));
}

TEST(LibraryCursor, ArrowsStayWithinTheResults)
{
    struct Case {
        const char* what;
        int cursor, count, down, up;
    };
    const std::vector<Case> cases {
        { "first of three", 0, 3, 1, 0 },
        { "middle", 1, 3, 2, 0 },
        { "last of three", 2, 3, 2, 1 },
        { "empty list", 0, 0, 0, 0 },
        { "one result", 0, 1, 0, 0 },
        // The list shrank under the cursor: both arrows come back to the last result at once.
        { "beyond a shrunk list", 7, 3, 2, 2 },
        { "just beyond", 3, 3, 2, 2 },
        { "beyond an emptied list", 4, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LibraryCursor::down(c.cursor, c.count), c.down) << c.what;
        EXPECT_EQ(LibraryCursor::up(c.cursor, c.count), c.up) << c.what;
    }
    EXPECT_TRUE(LibraryCursor::onResult(0, 1));
    EXPECT_TRUE(LibraryCursor::onResult(2, 3));
    EXPECT_FALSE(LibraryCursor::onResult(0, 0)); // Return with no results
    EXPECT_FALSE(LibraryCursor::onResult(3, 3));
    EXPECT_FALSE(LibraryCursor::onResult(-1, 3));
}

TEST(LibraryGrid, ColumnsAndCardWidthFollowTheWindowWidth)
{
    struct Case {
        double window;
        bool compact;
        double grid;
        int columns;
        double card;
    };
    const std::vector<Case> cases {
        { 640, false, 584, 2, 284 }, // the narrowest window
        { 820, true, 780, 2, 340 }, // the default window (compact): 3 × 250 + 2 × 16 does not fit
        { 820, false, 764, 2, 340 }, // two columns at the maximum, aligned to the leading edge
        { 1000, false, 944, 3, 304 }, { 1140, false, 1084, 4, 259 }, // four cards of 259: fewer icons beside the date
        { 1600, false, 1084, 4, 259 }, // the column stops at 1140 (a maximised window)
        { 1920, true, 1100, 4, 263 }, { 900, false, 844, 3, 812.0 / 3 }, { 940, false, 884, 3, 284 },
        { 300, true, 260, 1, 260 }, { 200, true, 160, 1, 160 }, // narrower than one card: one card of the grid's width
    };
    for (const auto& c : cases) {
        const double grid = LibraryGrid::gridWidth(c.window, c.compact);
        EXPECT_DOUBLE_EQ(grid, c.grid) << c.window;
        EXPECT_EQ(LibraryGrid::columns(grid), c.columns) << c.window;
        EXPECT_NEAR(LibraryGrid::cardWidth(grid), c.card, 0.001) << c.window;
    }
    // No grid makes a card narrower than the minimum width once it has room for one.
    for (double grid = LibraryGrid::minimumCardWidth; grid <= 1200; grid += 1)
        EXPECT_GE(LibraryGrid::cardWidth(grid), LibraryGrid::minimumCardWidth) << grid;
    EXPECT_EQ(LibraryGrid::columns(250), 1);
    EXPECT_EQ(LibraryGrid::columns(515), 1);
    EXPECT_EQ(LibraryGrid::columns(516), 2);
    EXPECT_DOUBLE_EQ(LibraryGrid::cardWidth(516), 250);
}

// Icons of 18 with 4 between, a count 14 wide: the icons give way to the date, never the date.
TEST(LibraryGrid, FooterIconsAsManyAsFitBesideTheDate)
{
    struct Case {
        double room;
        int applications;
        int icons;
    };
    const std::vector<Case> cases {
        { 200, 6, 4 }, // 4 × 18 + 3 × 4 + 4 + 14 = 102
        { 102, 6, 4 },
        { 101.9, 6, 3 },
        { 84, 4, 4 }, // all four, no count: 84
        { 83, 4, 3 }, // three and "+1": 54 + 8 + 4 + 14 = 80
        { 40, 5, 1 }, // one and "+4": 36
        { 35, 5, 0 }, // the count alone
        { 18, 1, 1 }, // the one icon, no count
        { 17, 1, 0 },
        { 300, 0, 0 }, // a workspace without applications
        { 300, 2, 2 },
        { -5, 3, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryGrid::footerIcons(c.room, c.applications, 4, 18, 4, 14), c.icons)
            << c.room << " " << c.applications;
}

TEST(LibraryGrid, ACellBelowTheFoldIsOneWhoseRowStartsBelowTheView)
{
    // Two columns of cells 300 × 200 in a grid 650 wide, a view 500 high.
    struct Case {
        const char* what;
        int index;
        double contentY;
        bool below;
    } const cases[] = {
        { "the first row", 1, 0, false },
        { "the third row, cut by the view's bottom", 4, 0, false },
        { "the fourth row, below the view", 6, 0, true },
        { "the fourth row, starting at the view's bottom", 7, 100, true },
        { "the fourth row, its first line in view", 7, 101, false },
        { "the first row, scrolled above the view: not below it", 0, 900, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LibraryGrid::belowFold(c.index, 650, 300, 200, c.contentY, 500), c.below) << c.what;
    // A grid narrower than a cell lays one a row; a grid not laid out yet (no cell width) too.
    EXPECT_TRUE(LibraryGrid::belowFold(3, 100, 300, 200, 0, 500));
    EXPECT_FALSE(LibraryGrid::belowFold(2, 0, 0, 200, 0, 500));
}

// After a card is deleted from the keyboard, the focus goes to the card now in its place, or to the
// new last card when the last went.
TEST(LibraryGrid, TheCardAfterARemoval)
{
    struct Case {
        int removed;
        int count;
        int expected;
    };
    for (const auto& c :
        std::vector<Case> { { 1, 2, 1 }, { 0, 2, 0 }, { 2, 2, 1 }, { 5, 3, 2 }, { 0, 0, -1 }, { -1, 3, -1 } }) {
        EXPECT_EQ(LibraryGrid::cardAfterRemoval(c.removed, c.count), c.expected) << c.removed << " of " << c.count;
    }
}

TEST(LibraryGrid, CompactFollowsTheHeightOnly)
{
    EXPECT_TRUE(LibraryGrid::compact(576));
    EXPECT_TRUE(LibraryGrid::compact(619));
    EXPECT_FALSE(LibraryGrid::compact(620));
    EXPECT_DOUBLE_EQ(LibraryGrid::sidePadding(true), 20);
    EXPECT_DOUBLE_EQ(LibraryGrid::sidePadding(false), 28);
}

TEST(LibraryTexts, TitleFromTheTrimmedQuery)
{
    EXPECT_EQ(LibraryTexts::title(""), "Workspaces");
    // As typed, blanks and all (blanks only match every workspace).
    EXPECT_EQ(LibraryTexts::title("   "), "Results for \u201C   \u201D");
    EXPECT_EQ(LibraryTexts::title("  safari "), "Results for \u201C  safari \u201D");
    EXPECT_EQ(LibraryTexts::title("a b"), "Results for \u201Ca b\u201D");
}

TEST(LibraryTexts, StripCounts)
{
    struct Case {
        int apps, windowsEach, desktops;
        QString text;
    };
    const std::vector<Case> cases {
        { 1, 1, 0, "1 apps · 1 windows across 1 desktop" },
        { 4, 2, 1, "4 apps · 8 windows across 1 desktop" },
        { 6, 2, 3, "6 apps · 12 windows across 3 desktops" },
        { 0, 0, 2, "0 apps · 0 windows across 2 desktops" },
    };
    for (const auto& c : cases) {
        WorkspaceSnapshot s;
        for (int a = 0; a < c.apps; ++a)
            s.applications.push_back(ApplicationSnapshot("b" + std::to_string(a), "A", std::nullopt,
                std::vector<WindowSnapshot>(std::size_t(c.windowsEach)), {}));
        if (c.desktops > 0) {
            s.desktops = std::vector<DesktopSnapshot> {};
            for (int d = 0; d < c.desktops; ++d)
                s.desktops->push_back(DesktopSnapshot("A", d, std::nullopt));
        }
        EXPECT_EQ(LibraryTexts::stripCounts(s), c.text);
    }
}

TEST(LibraryTexts, CardDateAndDeleteTitle)
{
    Workspace w(Uuid::random(), "Focus", "folder", "teal", {});
    w.updatedAt = now - 2h;
    EXPECT_EQ(LibraryTexts::cardDate(w, now, now), "saved 2 hr. ago");
    // Once restored the restore time shows, even when saved again since.
    w.lastRestoredAt = now - 3 * std::chrono::hours(24);
    w.updatedAt = now - 10s;
    EXPECT_EQ(LibraryTexts::cardDate(w, now, now), "restored 3 days ago");
    EXPECT_EQ(LibraryTexts::deleteTitle("Focus"), "Delete \u201CFocus\u201D?");
}
