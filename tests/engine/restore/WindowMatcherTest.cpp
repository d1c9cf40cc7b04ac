/*
 * Checks the window matcher against fixed expectations: how a title is normalized, and how a score
 * is summed from title, subrole, size, index and document parts. It also checks that a window's
 * tabs compete as members, that frames of NaN or infinity still give finite scores, that match
 * pairs saved and live windows greedily, and where the confidence bands begin. The helpers build
 * saved and live windows that differ only in what each case sets, so each expected number is a
 * plain sum of the weights the cases name.
 */
#include "engine/restore/WindowMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kavelo;

namespace {

// These two build frames whose coordinates and sizes are not finite numbers, for the frame test
// further down.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// A null text yields no address; any other text yields whatever Url::parse gives for it.
std::optional<Url> url(const char* text)
{
    return text ? Url::parse(text) : std::nullopt;
}

std::optional<std::string> text(const char* value)
{
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Saved and live defaults share the 800 by 600 size, subrole and index but not position, and the
// all-alike case still scores 0.6 + rest, so position adds nothing to a score.
WindowSnapshot saved(const char* title, const char* document = nullptr, std::int64_t index = 0,
    Rect frame = Rect(10, 20, 800, 600), const char* subrole = "AXStandardWindow")
{
    return WindowSnapshot(text(title), text(subrole), url(document), frame, "D1", std::nullopt, Rect(0, 0, 0.5, 0.5),
        false, false, std::nullopt, index);
}

LiveWindowInfo live(const char* title, const char* document = nullptr, std::int64_t index = 0,
    Rect frame = Rect(300, 400, 800, 600), const char* subrole = "AXStandardWindow")
{
    return LiveWindowInfo(text(title), text(subrole), url(document), frame, false, false, index);
}

// Everything but the title alike: subrole 0.1, size 0.25, index 0.05.
constexpr double rest = 0.1 + 0.25 + 0.05;

} // namespace

TEST(WindowMatcher, Normalize)
{
    // Each title is lower-cased, any run of white space becomes one space, and the ends are
    // trimmed. One trailing edited marker is dropped only when white space comes before its dash,
    // and one leading bullet is dropped with or without a space.
    const std::vector<std::pair<std::string, std::string>> cases {
        { "Report.txt", "report.txt" },
        { "Report.txt \u2014 Edited", "report.txt" },
        { "Report.txt - EDITED", "report.txt" },
        { "Report.txt \u2013edited", "report.txt" },
        { "Report.txt  \t\u2014   edited", "report.txt" },
        { "Report.txt\u2014 edited", "report.txt\u2014 edited" }, // no space before the dash
        { "Report.txt \u2014 edited copy", "report.txt \u2014 edited copy" }, // not at the end
        { "Draft \u2014 Edited \u2014 Edited", "draft \u2014 edited" }, // one ending only
        { "Edited", "edited" },
        { " - edited", "" },
        { "\u2022 Notes", "notes" },
        { "\u2022Notes", "notes" },
        { "Notes \u2022 Today", "notes \u2022 today" },
        { "  A \t\n\r B  ", "a b" },
        { "A\u00A0\u2003\u3000B", "a b" }, // white space beyond ASCII
        { "\u00C9T\u00C9 \u0394", "\u00E9t\u00E9 \u03B4" },
        { "", "" },
        { "   ", "" },
    };
    // Streaming the title labels whichever case fails.
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(WindowMatcher::normalize(title), expected) << title;
}

TEST(WindowMatcher, ScoreParts)
{
    struct Case {
        const char* name;
        WindowSnapshot s;
        LiveWindowInfo l;
        double expected;
    };
    // The live width is 400 against the saved 800 by 600, so the size part is 0.25 × (1 −
    // 400/1400) ≈ 0.179 of its 0.25 weight.
    const double halfWidth = 0.25 * (1 - 400.0 / 1400.0);
    // Equal titles add 0.6 and contained titles 0.35, and conflicting titles cap the total at
    // 0.39. An empty or absent title on one side adds and caps nothing, and two absent titles add
    // 0.2. A shared document adds 0.6 and 1.0 and lifts the cap; different documents force 0, and
    // a document on one side only changes nothing.
    const std::vector<Case> cases {
        { "all alike", saved("Notes"), live("Notes"), 0.6 + rest },
        { "edited ending", saved("Plan \u2014 Edited"), live("plan"), 0.6 + rest },
        { "leading bullet", saved("\u2022 Plan"), live("Plan"), 0.6 + rest },
        { "containment", saved("Inbox"), live("Inbox (3)"), 0.35 + rest },
        // Whatever form lower-casing gives the final sigma, the two still contain one another.
        { "containment regardless of case", saved("\u039F\u0394\u039F\u03A3 \u03A0\u0391\u03A1\u0399\u03A3\u0399"),
            live("\u03BF\u03B4\u03BF\u03C2"), 0.35 + rest },
        { "composed and decomposed accents are one title", saved("Caf\u00E9"), live("Cafe\u0301"), 0.6 + rest },
        { "conflicting titles cap at 0.39", saved("Alpha"), live("Beta"), 0.39 },
        { "empty saved title adds nothing, caps nothing", saved("  "), live("Beta"), rest },
        { "empty live title adds nothing, caps nothing", saved("Alpha"), live(""), rest },
        { "both titles absent", saved(nullptr), live(nullptr), 0.2 + rest },
        { "one title absent", saved("Alpha"), live(nullptr), rest },
        { "different subrole", saved("Notes"), live("Notes", nullptr, 0, Rect(0, 0, 800, 600), "AXDialog"),
            0.6 + 0.25 + 0.05 },
        { "both subroles absent", saved("Notes", nullptr, 0, Rect(0, 0, 800, 600), nullptr),
            live("Notes", nullptr, 0, Rect(0, 0, 800, 600), nullptr), 0.6 + rest },
        { "other index", saved("Notes", nullptr, 1), live("Notes", nullptr, 2), 0.6 + 0.1 + 0.25 },
        { "size half alike", saved("Notes"), live("Notes", nullptr, 0, Rect(0, 0, 400, 600)),
            0.6 + 0.1 + halfWidth + 0.05 },
        { "size entirely different", saved("Notes"), live("Notes", nullptr, 0, Rect(0, 0, 5000, 6000)),
            0.6 + 0.1 + 0.05 },
        { "negative sizes count from the other edge", saved("Notes", nullptr, 0, Rect(800, 600, -800, -600)),
            live("Notes"), 0.6 + rest },
        { "zero saved size adds nothing", saved("Notes", nullptr, 0, Rect(0, 0, 0, 0)),
            live("Notes", nullptr, 0, Rect(0, 0, 0, 0)), 0.6 + 0.1 + 0.05 },
        { "shared document", saved("Notes", "file:///Users/a/Notes.txt"), live("Notes", "file:///Users/a/Notes.txt"),
            0.6 + 0.6 + rest + 1.0 },
        { "shared document after dot steps", saved(nullptr, "file:///Users/a/./b/../Notes.txt"),
            live(nullptr, "file:///Users/a/Notes.txt"), 0.6 + 0.2 + rest + 1.0 },
        { "shared document lifts conflicting titles", saved("Alpha", "file:///x"), live("Beta", "file:///x"),
            0.6 + rest + 1.0 },
        { "different documents score 0", saved("Notes", "file:///a"), live("Notes", "file:///b"), 0 },
        { "dot steps of other addresses are kept", saved("Notes", "https://x/a/../b"), live("Notes", "https://x/b"),
            0 },
        { "one document only", saved("Notes", "file:///a"), live("Notes"), 0.6 + rest },
    };
    // EXPECT_DOUBLE_EQ absorbs the rounding left by summing decimal weights.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WindowMatcher::score(c.s, c.l), c.expected) << c.name;
}

TEST(WindowMatcher, TabsScoreAsTheirBestMember)
{
    WindowSnapshot window = saved("Main", "file:///main");
    // Each tab stands in as a member with its own title and document, beside the window's own.
    window.tabs = std::vector { TabSnapshot("Tab A", url("file:///a")), TabSnapshot("Tab B", url("file:///b")) };

    // Each of the four live windows lines up with a different member: tab B in lower case, tab A
    // by title only, the main window, and tab A by document only.
    for (const auto& l :
        { live("tab b", "file:///b"), live("Tab A"), live("Main", "file:///main"), live(nullptr, "file:///a") }) {
        double best = 0;
        // The expected value is the best score of each member scored alone as a plain saved
        // window.
        for (const auto& [title, document] : std::vector<std::pair<const char*, const char*>> {
                 { "Main", "file:///main" }, { "Tab A", "file:///a" }, { "Tab B", "file:///b" } })
            best = std::max(best, WindowMatcher::score(saved(title, document), l));
        EXPECT_DOUBLE_EQ(WindowMatcher::score(window, l), best);
        // Each live window equals one member in title or document, so none can fall below the
        // all-alike score.
        EXPECT_GE(best, 0.6 + rest);
    }
    // An unrelated document loses every member.
    EXPECT_EQ(WindowMatcher::score(window, live("Tab A", "file:///other")), 0);
}

TEST(WindowMatcher, AbsurdFramesNeverMakeAScoreThatIsNotANumber)
{
    // NaN, infinities, a near-overflow 1e308 and zero sizes are crossed with one another below.
    const std::vector<Rect> frames { Rect(notANumber, notANumber, notANumber, notANumber), Rect(0, 0, infinity, 600),
        Rect(0, 0, -infinity, infinity), Rect(infinity, infinity, 800, 600), Rect(0, 0, 1e308, 1e308),
        Rect(0, 0, 800, 600), Rect(0, 0, 0, 0) };
    for (const auto& a : frames) {
        for (const auto& b : frames) {
            const double value = WindowMatcher::score(saved("Notes", nullptr, 0, a), live("Notes", nullptr, 0, b));
            EXPECT_TRUE(std::isfinite(value));
            // Title, subrole and index always agree here, so only the size part may vary, and it
            // must stay within 0 to 0.25.
            EXPECT_GE(value, 0.6 + 0.1 + 0.05);
            EXPECT_LE(value, 0.6 + rest);
        }
    }

    // A whole list of them still pairs every window, in a repeatable way. Live frames that are not
    // numbers add nothing for size, so the equal index decides among the equal titles.
    std::vector<WindowSnapshot> savedList;
    std::vector<LiveWindowInfo> liveList;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto index = static_cast<std::int64_t>(i);
        savedList.push_back(saved("Same", nullptr, index, frames[i]));
        liveList.push_back(live("Same", nullptr, index, frames[0]));
    }
    // With every live frame NaN and seven candidates, each pair scores 0.75, and no single-pair
    // bonus applies.
    auto matches = WindowMatcher::match(savedList, liveList);
    ASSERT_EQ(matches.size(), frames.size());
    for (const auto& m : matches) {
        EXPECT_EQ(m.liveIndex, m.savedIndex);
        EXPECT_DOUBLE_EQ(m.score, 0.6 + 0.1 + 0.05);
    }

    // Reversing the live frames makes the sizes differ pair by pair; calling match again on the
    // same input must give the identical list.
    for (std::size_t i = 0; i < frames.size(); ++i)
        liveList[i].frame = frames[frames.size() - 1 - i];
    matches = WindowMatcher::match(savedList, liveList);
    ASSERT_EQ(matches.size(), frames.size());
    for (const auto& m : matches)
        EXPECT_TRUE(m.score > 0 && m.score <= 1.0);
    EXPECT_EQ(WindowMatcher::match(savedList, liveList), matches);
}

TEST(WindowMatcher, EmptyListsGiveNoMatches)
{
    EXPECT_TRUE(WindowMatcher::match({}, { live("A") }).empty());
    EXPECT_TRUE(WindowMatcher::match({ saved("A") }, {}).empty());
    EXPECT_TRUE(WindowMatcher::match({}, {}).empty());
}

TEST(WindowMatcher, SinglePair)
{
    // Nothing in common but the index and some size likeness: any positive score is taken, and it
    // is too low for the single-pair bonus.
    const auto weak = WindowMatcher::match({ saved("Alpha", nullptr, 3, Rect(0, 0, 800, 600), "AXDialog") },
        { live(nullptr, nullptr, 3, Rect(0, 0, 400, 600)) });
    ASSERT_EQ(weak.size(), 1u);
    // The subrole differs and one title is absent, so only index 0.05 and size ≈ 0.179 count,
    // which makes ≈ 0.229, below the 0.39 the bonus needs.
    EXPECT_DOUBLE_EQ(weak[0].score, 0.25 * (1 - 400.0 / 1400.0) + 0.05);

    // Above 0.39 the single pair gets 0.2 more.
    auto matches = WindowMatcher::match({ saved("Inbox") }, { live("Inbox (3)") });
    ASSERT_EQ(matches.size(), 1u);
    // 0.35 + 0.4 = 0.75, plus the 0.2 bonus makes 0.95.
    EXPECT_DOUBLE_EQ(matches[0].score, 0.35 + rest + 0.2);

    // Conflicting titles hold it at 0.39, which gets no bonus.
    matches = WindowMatcher::match({ saved("Alpha") }, { live("Beta") });
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_DOUBLE_EQ(matches[0].score, 0.39);

    // A shared document scores 1.6 or more; the match shows 1.0.
    matches = WindowMatcher::match({ saved("Alpha", "file:///x") }, { live("Beta", "file:///x") });
    ASSERT_EQ(matches.size(), 1u);
    // The document lifts the title conflict: 0.6 + 0.4 + 1.0 = 2.0, which the Match caps at 1.0.
    EXPECT_EQ(matches[0], (WindowMatcher::Match { 0, 0, 1.0 }));

    // Different documents are never paired, even with equal titles.
    EXPECT_TRUE(WindowMatcher::match({ saved("Notes", "file:///a") }, { live("Notes", "file:///b") }).empty());
}

TEST(WindowMatcher, GreedyAssignmentBestFirst)
{
    // Best pairs first, returned by saved index.
    auto matches = WindowMatcher::match({ saved("Alpha", nullptr, 0), saved("Beta", nullptr, 1) },
        { live("Beta", nullptr, 0), live("Alpha", nullptr, 1) });
    // Same titles score 0.95, since the index differs, while crossed titles conflict at 0.39, so
    // the swapped pairs win.
    EXPECT_EQ(matches, (std::vector<WindowMatcher::Match> { { 0, 1, 0.6 + 0.1 + 0.25 }, { 1, 0, 0.6 + 0.1 + 0.25 } }));

    // Equal scores: the earlier saved window, then the earlier live window, is paired first.
    matches = WindowMatcher::match({ saved("Same", nullptr, 5), saved("Same", nullptr, 5) },
        { live("Same", nullptr, 7), live("Same", nullptr, 7) });
    // 0.6 + 0.1 + 0.25 = 0.95; index 5 against 7 adds nothing.
    EXPECT_EQ(matches, (std::vector<WindowMatcher::Match> { { 0, 0, 0.95 }, { 1, 1, 0.95 } }));

    // Greedy, not best overall: the tie goes to saved window 0, which leaves saved window 1 only
    // a live window with another document (score 0), so it stays without partner.
    matches = WindowMatcher::match(
        { saved("Alpha"), saved("Alpha", "file:///one") }, { live("Alpha"), live("Alpha", "file:///two") });
    // Three pairings tie at 0.6 + 0.4 = 1.0, and saved 1 with live 1 scores 0 for different
    // documents.
    EXPECT_EQ(matches, (std::vector<WindowMatcher::Match> { { 0, 0, 1.0 } }));

    // A live window is used once; the second saved window takes the next best.
    matches = WindowMatcher::match({ saved("Report"), saved("Report (2)") }, { live("Report") });
    ASSERT_EQ(matches.size(), 1u);
    // Report scores 1.0 with itself against 0.75 for the contained Report (2), so saved 0 takes
    // the only live window.
    EXPECT_EQ(matches[0].savedIndex, 0u);
}

TEST(WindowMatcher, Confidence)
{
    using WindowMatcher::Confidence;
    // High starts at 0.7 and medium at 0.4, both inclusive; NaN falls to low.
    EXPECT_EQ(WindowMatcher::confidence(1.0), Confidence::high);
    EXPECT_EQ(WindowMatcher::confidence(0.7), Confidence::high);
    EXPECT_EQ(WindowMatcher::confidence(0.6999), Confidence::medium);
    EXPECT_EQ(WindowMatcher::confidence(0.4), Confidence::medium);
    EXPECT_EQ(WindowMatcher::confidence(0.3999), Confidence::low);
    EXPECT_EQ(WindowMatcher::confidence(0.01), Confidence::low);
    EXPECT_EQ(WindowMatcher::confidence(notANumber), Confidence::low);
    // Match::confidence applies the same bands to its stored score.
    EXPECT_EQ((WindowMatcher::Match { 0, 0, 0.7 }).confidence(), Confidence::high);
}
