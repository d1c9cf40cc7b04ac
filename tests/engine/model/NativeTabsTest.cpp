/*
 * Checks the folding of windows that are tabs of one native-tab window, done only for the bundle
 * identifiers NativeTabs::applications names. Look-alike windows are those with the same frame,
 * fullscreen and minimized state, display and subrole. Look-alikes on the same desktop fold into
 * the first of them, which gains one tab per window. A window without desktop first inherits the
 * one desktop its look-alikes share. Context windows are then pointed at the surviving window and
 * merged by source. pairwiseCollapse restates the rule by comparing every pair, and the last two
 * tests hold the real code to it on large and random inputs.
 */
#include "engine/model/NativeTabs.h"
#include "engine/model/WorkspaceCoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace kavelo;

namespace {

// The two desktops share their first field but differ in the other two, so they compare unequal
// and keep look-alikes apart.
const DesktopSnapshot desktop1("D1", 0, "U1");
const DesktopSnapshot desktop2("D1", 1, "U2");

Url url(const std::string& text)
{
    return *Url::parse(text);
}

WindowSnapshot window(const char* title, std::int64_t index, std::optional<DesktopSnapshot> desktop = desktop1,
    Rect frame = Rect(10, 20, 800, 600))
{
    return WindowSnapshot(title, "AXStandardWindow", url(std::string("file:///docs/") + title), frame, "D1",
        std::move(desktop), Rect(0, 0, 0.5, 0.5), false, false, true, index);
}

std::vector<std::string> titles(const std::vector<WindowSnapshot>& windows)
{
    std::vector<std::string> out;
    // A missing title shows as "-" so it stays visible in the comparison.
    for (const auto& w : windows)
        out.push_back(w.title.value_or("-"));
    return out;
}

std::vector<std::string> tabTitles(const WindowSnapshot& w)
{
    std::vector<std::string> out;
    // A window without a tab list yields the same empty list as one with an empty tab list.
    if (w.tabs) {
        for (const auto& tab : *w.tabs)
            out.push_back(tab.title.value_or("-"));
    }
    return out;
}

std::vector<std::string> texts(const std::vector<Url>& urls)
{
    std::vector<std::string> out;
    for (const auto& u : urls)
        out.push_back(u.text());
    return out;
}

// Folding as the plain definition says, comparing every pair.
ApplicationSnapshot pairwiseCollapse(ApplicationSnapshot app)
{
    // Title, index, document and normalized frame take no part in being alike.
    const auto lookAlike = [](const WindowSnapshot& a, const WindowSnapshot& b) {
        return a.frame == b.frame && a.isFullscreen == b.isFullscreen && a.isMinimized == b.isMinimized
            && a.displayID == b.displayID && a.subrole == b.subrole;
    };
    // Inheritance reads the original app.windows, not this copy, so a window that just gained a
    // desktop cannot pass it on to a later one.
    std::vector<WindowSnapshot> inherited = app.windows;
    for (auto& w : inherited) {
        if (w.desktop)
            continue;
        // Collects the distinct desktops of the look-alikes. Only exactly one leads to
        // inheritance: with A on desktop1 and B on desktop2, a look-alike C without desktop sees
        // two and keeps none.
        std::vector<DesktopSnapshot> seen;
        for (const auto& other : app.windows) {
            if (other.desktop && lookAlike(w, other)
                && std::find(seen.begin(), seen.end(), *other.desktop) == seen.end())
                seen.push_back(*other.desktop);
        }
        if (seen.size() == 1)
            w.desktop = seen[0];
    }
    // Each window joins the first group whose window looks alike and has an equal desktop (two
    // windows without desktop count as equal), or starts a new group. into[i] records the group of
    // input window i for the context step.
    std::vector<WindowSnapshot> folded;
    std::vector<std::size_t> into;
    for (const auto& w : inherited) {
        std::size_t k = 0;
        while (k < folded.size() && !(lookAlike(folded[k], w) && folded[k].desktop == w.desktop))
            ++k;
        into.push_back(k);
        if (k == folded.size()) {
            folded.push_back(w);
            continue;
        }
        // When the first sibling joins, a window with no tabs or an empty tab list turns its own
        // title and document into its first tab. A window that already has tabs keeps them
        // unchanged.
        if (!folded[k].tabs || folded[k].tabs->empty())
            folded[k].tabs = std::vector<TabSnapshot> { TabSnapshot(folded[k].title, folded[k].documentURL) };
        // A sibling contributes its own tabs if it has any, otherwise one tab from its title and
        // document, so a sibling carrying tabs loses its title.
        if (w.tabs && !w.tabs->empty())
            folded[k].tabs->insert(folded[k].tabs->end(), w.tabs->begin(), w.tabs->end());
        else
            folded[k].tabs->push_back(TabSnapshot(w.title, w.documentURL));
    }
    std::vector<ContextWindow> merged;
    // Dereferences app.context, so the application must have one.
    for (auto cw : app.context->windows) {
        // A context window's source index moves from the first input window with that index to its
        // group's surviving window. An index no window has stays as it was.
        for (std::size_t i = 0; i < inherited.size(); ++i) {
            if (cw.sourceWindowIndex && inherited[i].index == *cw.sourceWindowIndex) {
                cw.sourceWindowIndex = folded[into[i]].index;
                break;
            }
        }
        // Merges into the first earlier context window with the same source index by appending
        // URLs. One without a source index never merges, since the predicate requires one.
        auto target = std::find_if(merged.begin(), merged.end(), [&](const ContextWindow& m) {
            return cw.sourceWindowIndex && m.sourceWindowIndex == cw.sourceWindowIndex;
        });
        if (target != merged.end())
            target->urls.insert(target->urls.end(), cw.urls.begin(), cw.urls.end());
        else
            merged.push_back(cw);
    }
    app.windows = folded;
    // Keeps the adapter and replaces only the context windows.
    app.context = AppContext(app.context->adapter, merged);
    return app;
}

} // namespace

// The set lookup is case-sensitive, so the lowercase terminal identifier is not a member.
TEST(NativeTabs, OnlyTheThreeApplicationsFold)
{
    EXPECT_EQ(NativeTabs::applications(),
        (std::set<std::string, std::less<>> { "com.corvane.ghostty", "com.apple.Terminal", "com.apple.finder" }));
    EXPECT_FALSE(NativeTabs::isNativeTabApplication("com.apple.terminal"));

    const std::vector<WindowSnapshot> stack { window("A", 0), window("B", 1), window("C", 2, std::nullopt) };
    ApplicationSnapshot safari("com.apple.Safari", "Safari", std::nullopt, stack,
        AppContext(
            "safari", { ContextWindow(0, 1, { url("https://a/") }), ContextWindow(0, 2, { url("https://b/") }) }));
    // A browser is outside the set, so its windows and context come back unchanged. This holds
    // even though A and B look alike and two context windows share source 0.
    const auto same = NativeTabs::collapse(safari);
    EXPECT_EQ(same.windows, stack);
    EXPECT_EQ(same.context, safari.context);
    EXPECT_EQ(NativeTabs::collapse(stack, "com.apple.Safari"), stack);
}

TEST(NativeTabs, FoldsTabSiblings)
{
    // Each case gives input windows, the titles of the folded windows and each one's tab titles. A
    // window that gained no siblings keeps an empty tab list.
    struct Case {
        const char* name;
        std::vector<WindowSnapshot> windows;
        std::vector<std::string> folded; // window titles after folding
        std::vector<std::vector<std::string>> tabs; // tab titles of each folded window
    };
    // A width of 800.5 against 800: frames are compared exactly, with no tolerance.
    WindowSnapshot halfPoint = window("B", 1, desktop1, Rect(10, 20, 800.5, 600));
    WindowSnapshot dialog = window("B", 1);
    dialog.subrole = "AXDialog";
    WindowSnapshot minimized = window("B", 1);
    minimized.isMinimized = true;
    WindowSnapshot otherDisplay = window("B", 1);
    // No display against "D1" counts as a difference.
    otherDisplay.displayID = std::nullopt;
    WindowSnapshot differentExtras = window("B", 1);
    // Both changed fields lie outside the look-alike comparison, so this window still folds.
    differentExtras.normalizedFrame = Rect(9, 9, 9, 9);
    differentExtras.fullscreenConfirmed = std::nullopt;
    WindowSnapshot carriesXY = window("H", 0);
    // As the first window, carriesXY keeps X and Y and gains Z from the sibling's title; its own
    // title "H" is not added.
    carriesXY.tabs = std::vector<TabSnapshot> { { "X", std::nullopt }, { "Y", std::nullopt } };
    WindowSnapshot carriesPQ = window("S", 1);
    carriesPQ.tabs = std::vector<TabSnapshot> { { "P", std::nullopt }, { "Q", std::nullopt } };
    WindowSnapshot emptyTabs = window("E", 1);
    emptyTabs.tabs = std::vector<TabSnapshot> {};

    // In the two-desktop case, C and D each see desktop1 and desktop2 and inherit nothing. Both
    // are without desktop, so they fold into each other, while A and B stay alone.
    const Case cases[] = {
        { "three look-alikes on one desktop", { window("A", 0), window("B", 1), window("C", 2) }, { "A" },
            { { "A", "B", "C" } } },
        { "a window without desktop inherits the one desktop of its look-alikes",
            { window("A", 0), window("B", 1, std::nullopt), window("C", 2) }, { "A" }, { { "A", "B", "C" } } },
        { "look-alikes on two desktops: the window without desktop keeps none",
            { window("A", 0), window("B", 1, desktop2), window("C", 2, std::nullopt), window("D", 3, std::nullopt) },
            { "A", "B", "C" }, { {}, {}, { "C", "D" } } },
        { "half a point apart", { window("A", 0), halfPoint }, { "A", "B" }, { {}, {} } },
        { "different subrole", { window("A", 0), dialog }, { "A", "B" }, { {}, {} } },
        { "different minimized state", { window("A", 0), minimized }, { "A", "B" }, { {}, {} } },
        { "display against none", { window("A", 0), otherDisplay }, { "A", "B" }, { {}, {} } },
        { "normalized frame and confirmation take no part", { window("A", 0), differentExtras }, { "A" },
            { { "A", "B" } } },
        { "a folded window keeps its tabs and gains the sibling", { carriesXY, window("Z", 1) }, { "H" },
            { { "X", "Y", "Z" } } },
        { "a sibling's own tabs replace its title", { window("H", 0), carriesPQ }, { "H" }, { { "H", "P", "Q" } } },
        { "an empty tab list counts as none", { window("A", 0), emptyTabs }, { "A" }, { { "A", "E" } } },
        { "separate groups keep their first-appearance order",
            { window("A", 0), window("B", 1, desktop2), window("C", 2), window("D", 3, desktop2) }, { "A", "B" },
            { { "A", "C" }, { "B", "D" } } },
        { "empty list", {}, {}, {} },
    };
    for (const auto& c : cases) {
        const auto folded = NativeTabs::collapse(c.windows, "com.apple.Terminal");
        EXPECT_EQ(titles(folded), c.folded) << c.name;
        ASSERT_EQ(folded.size(), c.tabs.size()) << c.name;
        for (std::size_t i = 0; i < folded.size(); ++i)
            EXPECT_EQ(tabTitles(folded[i]), c.tabs[i]) << c.name << " #" << i;
        // Folding again must change nothing, because a folded window has no look-alike left to
        // take tabs from.
        EXPECT_EQ(NativeTabs::collapse(folded, "com.apple.Terminal"), folded) << c.name << ": not stable";
    }
}

TEST(NativeTabs, FoldedWindowKeepsItsOwnFieldsAndTabsCarryDocuments)
{
    // The window without desktop inherits desktop1 first, so all three fold into one.
    const auto folded = NativeTabs::collapse(
        std::vector<WindowSnapshot> { window("A", 4), window("B", 1, std::nullopt), window("C", 2) },
        "com.corvane.ghostty");
    ASSERT_EQ(folded.size(), 1u);
    // The survivor is the first input window with its own index 4, not the lowest index; only its
    // tabs change, each carrying its window's title and document.
    WindowSnapshot expected = window("A", 4);
    expected.tabs = std::vector<TabSnapshot> { { "A", url("file:///docs/A") }, { "B", url("file:///docs/B") },
        { "C", url("file:///docs/C") } };
    EXPECT_EQ(folded[0], expected);

    // Inheritance alone: only windows without desktop change, and only from the input list.
    const auto inherited = NativeTabs::inheritingUnambiguousDesktop(
        { window("A", 0, std::nullopt), window("B", 1), window("C", 2, std::nullopt, Rect(0, 0, 1, 1)) });
    EXPECT_EQ(inherited[0].desktop, desktop1);
    EXPECT_EQ(inherited[1], window("B", 1));
    EXPECT_FALSE(inherited[2].desktop);
}

TEST(NativeTabs, ContextFollowsTheFoldedWindows)
{
    // The file manager with two tab siblings and one context window per tab.
    ApplicationSnapshot finder("com.apple.finder", "Finder", std::nullopt, { window("A", 0), window("B", 1) },
        AppContext("finder",
            { ContextWindow(0, 100u, { url("file:///A/") }), ContextWindow(1, 101u, { url("file:///B/") }) }));
    const auto folded = NativeTabs::collapse(finder);
    ASSERT_EQ(folded.windows.size(), 1u);
    EXPECT_EQ(folded.windows[0].index, 0);
    EXPECT_EQ(tabTitles(folded.windows[0]), (std::vector<std::string> { "A", "B" }));
    ASSERT_TRUE(folded.context);
    EXPECT_EQ(folded.context->adapter, "finder");
    ASSERT_EQ(folded.context->windows.size(), 1u);
    EXPECT_EQ(folded.context->windows[0], ContextWindow(0, 100u, { url("file:///A/"), url("file:///B/") }));

    // Folding the folded application again changes nothing.
    const auto again = NativeTabs::collapse(folded);
    EXPECT_EQ(again.windows, folded.windows);
    EXPECT_EQ(again.context, folded.context);
    // The encoded bytes agree too, so no field outside windows and context changed.
    EXPECT_EQ(WorkspaceCoding::encode(again), WorkspaceCoding::encode(folded));
}

TEST(NativeTabs, ContextWindowsWithoutAMatchStayButStillMerge)
{
    // B and C fold on desktop2, while A stays alone. Traced: x:4 joins x:1 on the unknown source
    // 9. The two context windows without index stay apart. x:3 is re-pointed from 2 to 1, and the
    // later source-1 entry appends its duplicate URLs unchanged.
    ApplicationSnapshot terminal("com.apple.Terminal", "Terminal", std::nullopt,
        { window("A", 0), window("B", 1, desktop2), window("C", 2, desktop2) },
        AppContext("custom",
            {
                ContextWindow(9, 1u, { url("x:1") }), // names no window
                ContextWindow(std::nullopt, 2u, { url("x:2") }),
                ContextWindow(2, 3u, { url("x:3") }), // C went into B
                ContextWindow(9, 4u, { url("x:4") }),
                ContextWindow(std::nullopt, 5u, { url("x:5") }),
                ContextWindow(1, 6u, { url("x:6"), url("x:6") }),
            }));
    const auto folded = NativeTabs::collapse(terminal);
    EXPECT_EQ(titles(folded.windows), (std::vector<std::string> { "A", "B" }));
    const std::vector<ContextWindow> expected {
        ContextWindow(9, 1u, { url("x:1"), url("x:4") }),
        ContextWindow(std::nullopt, 2u, { url("x:2") }),
        ContextWindow(1, 3u, { url("x:3"), url("x:6"), url("x:6") }),
        ContextWindow(std::nullopt, 5u, { url("x:5") }),
    };
    EXPECT_EQ(folded.context->windows, expected);

    // An empty window list still merges the context.
    ApplicationSnapshot empty("com.apple.Terminal", "Terminal", std::nullopt, {},
        AppContext("finder", { ContextWindow(0, 1u, { url("x:1") }), ContextWindow(0, 2u, { url("x:2") }) }));
    // With no windows nothing is re-pointed, yet the two entries with source 0 still merge into
    // the first.
    const auto emptyFolded = NativeTabs::collapse(empty);
    EXPECT_TRUE(emptyFolded.windows.empty());
    EXPECT_EQ(emptyFolded.context->windows,
        (std::vector<ContextWindow> { ContextWindow(0, 1u, { url("x:1"), url("x:2") }) }));
}

TEST(NativeTabs, Documents)
{
    // The expected list comes from taking, per window, its tab documents (skipping the tab without
    // one) and then its own document, with no duplicates removed. That gives D and E from the
    // tabs, then D again; bare adds nothing, and F adds F.
    WindowSnapshot folded = window("D", 0);
    folded.tabs = std::vector<TabSnapshot> { { "D", url("file:///docs/D") }, { "E", url("file:///docs/E") },
        { "none", std::nullopt } };
    WindowSnapshot bare = window("bare", 1);
    bare.documentURL = std::nullopt;
    EXPECT_EQ(texts(NativeTabs::documents({ folded, bare, window("F", 2) })),
        (std::vector<std::string> { "file:///docs/D", "file:///docs/E", "file:///docs/D", "file:///docs/F" }));
    EXPECT_TRUE(NativeTabs::documents({ bare }).empty());
}

// Look-alikes are found by hash: both zeros still compare equal, a frame holding NaN looks like no
// window (not even one with the same bits), and many windows in few groups fold as pairwise
// comparison would.
TEST(NativeTabs, GroupsLookAlikesExactlyAsComparisonDoes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // -0.0 == 0.0, so B looks like A, inherits desktop1 and folds into it. NaN compares unequal to
    // itself, so C and D fold with nothing despite identical bits.
    const std::vector<WindowSnapshot> zeros { window("A", 0, desktop1, Rect(0.0, 0, 800, 600)),
        window("B", 1, std::nullopt, Rect(-0.0, 0, 800, 600)), window("C", 2, desktop1, Rect(nan, 0, 800, 600)),
        window("D", 3, desktop1, Rect(nan, 0, 800, 600)) };
    const auto folded = NativeTabs::collapse(zeros, "com.apple.Terminal");
    EXPECT_EQ(titles(folded), (std::vector<std::string> { "A", "C", "D" }));
    EXPECT_EQ(tabTitles(folded[0]), (std::vector<std::string> { "A", "B" }));

    // 2,000 windows over 31 frames and two desktops, some without desktop, with context: the same
    // result as comparing every pair.
    std::vector<WindowSnapshot> many;
    std::vector<ContextWindow> context;
    for (int i = 0; i < 2000; ++i) {
        // Every seventh window has no desktop; the others alternate between desktop1 and desktop2.
        const auto desktop = i % 7 == 0 ? std::nullopt : std::optional(i % 2 ? desktop1 : desktop2);
        // x takes 31 values and y two, giving 62 frames, since i%31 and i%3 cover every pair over
        // 93 windows.
        many.push_back(window("W", i, desktop, Rect(i % 31, i % 3 == 0 ? 5 : 0, 800, 600)));
        // Every fifth window gets a context window with a unique URL and no source id.
        if (i % 5 == 0)
            context.emplace_back(i, std::nullopt, std::vector<Url> { url("https://x/" + std::to_string(i)) });
    }
    const ApplicationSnapshot app("com.apple.finder", "Finder", std::nullopt, many, AppContext("finder", context));
    const ApplicationSnapshot collapsed = NativeTabs::collapse(app);
    const ApplicationSnapshot expected = pairwiseCollapse(app);
    EXPECT_EQ(collapsed.windows, expected.windows);
    EXPECT_EQ(collapsed.context, expected.context);
    // At most 62 frames times three desktop states (desktop1, desktop2, none) gives 186 groups,
    // under 200. This proves real folding took place.
    EXPECT_LT(collapsed.windows.size(), 200u);
    EXPECT_GT(collapsed.context->windows.size(), 30u);
}

// Applications of a few windows (fewer and more than the few grouped by comparison), some alike
// and some not, with and without desktop, both zeros in their frames, with context windows naming
// a window, one named twice, an index no window has, or none: each folds exactly as comparing
// every pair does, and one whose windows are all unlike stays as it was, its context windows
// merged by source all the same. (A frame holding NaN is in the test above: such a window equals
// no window, not even itself.)
TEST(NativeTabs, FewWindowsFoldAsComparingEveryPairDoes)
{
    // The second and third frames differ only in the sign of zero, so they compare equal. The last
    // two share an origin but differ in size.
    const Rect frames[] = { Rect(10, 20, 800, 600), Rect(-0.0, 0, 800, 600), Rect(0.0, 0, 800, 600),
        Rect(30, 40, 640, 480), Rect(30, 40, 800, 600) };
    const std::optional<DesktopSnapshot> desktops[] = { desktop1, desktop2, std::nullopt };
    // A fixed-seed linear congruential generator makes every round reproducible; next(n) returns a
    // value in [0, n).
    unsigned seed = 7;
    const auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    int unfolded = 0;
    for (int round = 0; round < 400; ++round) {
        // Zero to twenty windows per round, covering the empty application.
        const auto count = static_cast<int>(next(21));
        // Every third round, each window in a frame of its own: nothing looks alike.
        const bool unlike = round % 3 == 0;
        std::vector<WindowSnapshot> windows;
        std::vector<ContextWindow> context;
        for (int i = 0; i < count; ++i) {
            const Rect frame = unlike ? Rect(i, 0, 800, 600) : frames[next(5)];
            windows.push_back(window("W", 100 + i, desktops[next(3)], frame));
            // The source ranges over -1..count. -1 means no source and count names index
            // 100+count, which no window has; other values name a window, possibly one named
            // before.
            const int source = static_cast<int>(next(static_cast<unsigned>(count) + 2)) - 1;
            context.emplace_back(source < 0 ? std::nullopt : std::optional<std::int64_t>(100 + source), std::nullopt,
                std::vector<Url> { url("https://x/" + std::to_string(i)) });
        }
        const ApplicationSnapshot app(
            "com.apple.finder", "Finder", std::nullopt, windows, AppContext("finder", context));
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << count << " windows");
        const ApplicationSnapshot collapsed = NativeTabs::collapse(app);
        const ApplicationSnapshot expected = pairwiseCollapse(app);
        EXPECT_EQ(collapsed.windows, expected.windows);
        EXPECT_EQ(collapsed.context, expected.context);
        // The window-list overload must fold the windows the same way.
        EXPECT_EQ(NativeTabs::collapse(windows, "com.apple.finder"), expected.windows);
        if (unlike) {
            // Distinct x origins make every window unlike, so nothing folds and the list stays as
            // it was.
            EXPECT_EQ(collapsed.windows, windows);
            ++unfolded;
        }
    }
    // Rounds 0, 3, ..., 399 give 134 unlike rounds, so more than 100 confirms they ran.
    EXPECT_GT(unfolded, 100);
}
