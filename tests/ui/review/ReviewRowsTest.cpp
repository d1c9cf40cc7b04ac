/*
 * Checks ReviewRows, which turns one application of a captured WorkspaceSnapshot into a row of
 * tickable windows and addresses, against CaptureFilter::apply, which builds the saved snapshot
 * from the same three sets of excluded keys. The review() fixture covers three cases: a context
 * split by window, a context with one unnumbered window, and no context at all. The first test
 * reads each row's ticks and the filtered snapshot the same way and requires them equal. The other
 * tests check a row's texts, the footer's summary and canSave, and the note added to a capture
 * that found no application.
 */
#include "ui/review/logic/ReviewRows.h"
#include "engine/capture/CaptureFilter.h"
#include "engine/model/WorkspaceSnapshot.h"
#include "ui/logic/Texts.h"

#include <gtest/gtest.h>

using namespace kavelo;
using namespace kavelo::ui;

namespace {

Url url(const char* text)
{
    // The parse result is dereferenced without a check, so every text passed here must be a
    // well-formed address.
    return *Url::parse(text);
}

// The title defaults to none; the terminal's window and the full-screen case in RowTexts rely on
// that.
WindowSnapshot window(std::int64_t index, std::optional<std::string> title = std::nullopt)
{
    WindowSnapshot w;
    w.index = index;
    w.title = std::move(title);
    return w;
}

// A browser with two windows (0, 1), its tabs named by window; a file manager with one window (3)
// and a context window that names no window (so its context cannot be split by window); a
// terminal without context.
WorkspaceSnapshot review()
{
    WorkspaceSnapshot s;
    AppContext tabs("chromium",
        { ContextWindow(0, std::nullopt, { url("https://a.example/one"), url("https://a.example/two") }),
            ContextWindow(1, std::nullopt, { url("https://b.example/") }) });
    s.applications.emplace_back(
        "com.example.browser", "Browser", std::nullopt, std::vector { window(0, "One"), window(1, "Two") }, tabs);
    AppContext folders("finder",
        { ContextWindow(3, std::nullopt, { url("file:///home/me/Documents/") }),
            ContextWindow(std::nullopt, std::nullopt, { url("file:///srv/share/") }) });
    s.applications.emplace_back("com.example.files", "Files", std::nullopt,
        std::vector { window(3, "Documents"), window(4, "share") }, folders);
    s.applications.emplace_back("com.example.term", "Terminal", std::nullopt, std::vector { window(0) }, std::nullopt);
    return s;
}

// Keeps order, so the defaulted == also fails when the same items come in another order.
struct Shown {
    std::vector<std::int64_t> windows; // ticked windows, by index
    std::vector<std::string> addresses; // ticked addresses, by text
    bool operator==(const Shown&) const = default;
};

// Found by gtest through argument lookup, so a failed EXPECT_EQ on Shown prints both sides
// readably.
void PrintTo(const Shown& shown, std::ostream* out)
{
    *out << "windows:";
    for (auto w : shown.windows)
        *out << ' ' << w;
    *out << " addresses:";
    for (const auto& a : shown.addresses)
        *out << ' ' << a;
}

} // namespace

// Whatever a row shows ticked is exactly what the saved snapshot keeps, for every application,
// and a thing that is dropped by another box is unticked and disabled.
TEST(ReviewRows, TickedIsExactlyWhatIsSaved)
{
    using Keys = CaptureFilter::KeySet;
    // An address key names its context window by window index. The files' second context window
    // has no index, so its key uses "@" and its position (1). Both forms end with the address's
    // position, e.g. "com.example.files#context#@1#0".
    struct Case {
        const char* name;
        Keys apps, windows, urls;
        // Per application (browser, files, terminal): the ticked windows and addresses.
        std::vector<Shown> shown;
        // Five entries: the browser's three addresses, then the files' two; the terminal has no
        // context and adds none.
        std::vector<bool> disabledAddresses; // browser's then files' addresses: disabled?
    };
    const Shown browserAll { { 0, 1 }, { "https://a.example/one", "https://a.example/two", "https://b.example/" } };
    const Shown filesAll { { 3, 4 }, { "~/Documents/", "/srv/share/" } };
    const Shown termAll { { 0 }, {} };
    // In "a context that cannot be split", excluding window 4 leaves window 3 ticked but drops and
    // disables both Files addresses, even the one under window 3. "keys of nothing" shows that
    // keys matching no app, window or address change nothing.
    const Case cases[] = {
        { "nothing unticked", {}, {}, {}, { browserAll, filesAll, termAll }, { 0, 0, 0, 0, 0 } },
        { "one address", {}, {}, { "com.example.browser#context#0#1" },
            { { { 0, 1 }, { "https://a.example/one", "https://b.example/" } }, filesAll, termAll }, { 0, 0, 0, 0, 0 } },
        { "a window takes its addresses", {}, { "com.example.browser#window#0" }, {},
            { { { 1 }, { "https://b.example/" } }, filesAll, termAll }, { 1, 1, 0, 0, 0 } },
        { "every window of an app", {}, { "com.example.browser#window#0", "com.example.browser#window#1" }, {},
            { { {}, {} }, filesAll, termAll }, { 1, 1, 1, 0, 0 } },
        { "an app", { "com.example.browser" }, {}, { "com.example.browser#context#0#1" },
            { { {}, {} }, filesAll, termAll }, { 1, 1, 1, 0, 0 } },
        { "a context that cannot be split", {}, { "com.example.files#window#4" }, {},
            { browserAll, { { 3 }, {} }, termAll }, { 0, 0, 0, 1, 1 } },
        { "an unnumbered address alone", {}, {}, { "com.example.files#context#@1#0" },
            { browserAll, { { 3, 4 }, { "~/Documents/" } }, termAll }, { 0, 0, 0, 0, 0 } },
        { "keys of nothing", { "com.example.none" }, { "com.example.term#window#7" },
            { "com.example.files#context#9#0" }, { browserAll, filesAll, termAll }, { 0, 0, 0, 0, 0 } },
    };
    const auto snapshot = review();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The saved snapshot and the rows below are derived from the same key sets, so any
        // disagreement is a mismatch between ReviewRows and CaptureFilter.
        const auto saved = CaptureFilter::apply(snapshot, c.apps, c.windows, c.urls);
        const ReviewRows::Exclusions exclusions { c.apps, c.windows, c.urls };
        std::vector<bool> disabled;
        for (std::size_t i = 0; i < snapshot.applications.size(); ++i) {
            const auto& application = snapshot.applications[i];
            // Uses the same home as the abbreviation at the kept side, so file addresses compare
            // as equal text.
            const auto row = ReviewRows::row(application, exclusions, "/home/me");
            Shown shown;
            for (const auto& w : row.windows) {
                if (w.ticked)
                    shown.windows.push_back(w.index);
                // A window's box is enabled exactly when its application is ticked; excluding the
                // app disables all of its windows.
                EXPECT_EQ(w.enabled, row.ticked);
            }
            for (const auto& a : row.addresses) {
                if (a.ticked)
                    shown.addresses.push_back(a.text);
                // A ticked address is never disabled.
                EXPECT_TRUE(a.enabled || !a.ticked);
                // Only applications with context add to the list, which keeps its length at five
                // for every case.
                if (application.context)
                    disabled.push_back(!a.enabled);
            }
            EXPECT_EQ(shown, c.shown[i]) << application.name;

            // The saved snapshot, read the same way.
            Shown kept;
            // An application the filter dropped matches nothing here, so kept stays empty, as the
            // { {}, {} } expectations need.
            for (const auto& app : saved.applications) {
                if (app.bundleIdentifier != application.bundleIdentifier)
                    continue;
                for (const auto& w : app.windows)
                    kept.windows.push_back(w.index);
                for (const auto& cw : app.context ? app.context->windows : std::vector<ContextWindow> {}) {
                    for (const auto& u : cw.urls) {
                        kept.addresses.push_back(
                            u.isFileUrl() ? Texts::abbreviatingHome(u.path(), "/home/me") : u.text());
                    }
                }
            }
            EXPECT_EQ(shown, kept) << application.name;
        }
        // Checked once per case, after all three applications have added their flags.
        EXPECT_EQ(disabled, c.disabledAddresses);
    }
}

TEST(ReviewRows, RowTexts)
{
    auto snapshot = review();
    auto& browser = snapshot.applications[0];
    browser.applicationURL = url("file:///Applications/Browser.app/");
    browser.windows[0].desktop = DesktopSnapshot("A", 0, std::nullopt);
    browser.windows[1].isFullscreen = true;
    browser.windows[1].title.reset();
    browser.windows[1].documentURL = url("file:///home/me/notes/plan.txt");
    // Empty exclusions tick everything; the browser's three URLs count as tabs in the detail.
    const auto row = ReviewRows::row(browser, {}, "/home/me");
    EXPECT_EQ(row.name, "Browser");
    EXPECT_EQ(row.detail, "2 windows · 3 tabs");
    EXPECT_EQ(row.applicationURL, "file:///Applications/Browser.app/");
    ASSERT_EQ(row.windows.size(), 2u);
    EXPECT_EQ(row.windows[0].key, "com.example.browser#window#0");
    EXPECT_EQ(row.windows[0].label, "One");
    // The desktop at index 0 is shown counting from one.
    EXPECT_EQ(row.windows[0].desktop, "Desktop 1");
    // A full-screen window without a title is labelled "Full screen", shows no desktop, and names
    // its document by the last path component.
    EXPECT_EQ(row.windows[1].label, "Full screen");
    EXPECT_EQ(row.windows[1].desktop, "");
    EXPECT_EQ(row.windows[1].document, "plan.txt");
    EXPECT_TRUE(row.windows[1].fullscreen);
    ASSERT_EQ(row.addresses.size(), 3u);
    EXPECT_EQ(row.addresses[1].key, "com.example.browser#context#0#1");
    // Web addresses get the "link" symbol; file URLs get "folder".
    EXPECT_EQ(row.addresses[1].symbol, "link");

    const auto files = ReviewRows::row(snapshot.applications[1], {}, "/home/me");
    EXPECT_EQ(files.addresses[0].symbol, "folder");
    EXPECT_EQ(files.addresses[1].key, "com.example.files#context#@1#0");

    // An application with neither windows nor context yields a row with both lists empty.
    const auto empty = ReviewRows::row(ApplicationSnapshot("x", "X", std::nullopt, {}, std::nullopt), {}, "/home/me");
    EXPECT_TRUE(empty.windows.empty());
    EXPECT_TRUE(empty.addresses.empty());
}

TEST(ReviewRows, FooterFollowsTheSavedSnapshot)
{
    const auto snapshot = review();
    struct Case {
        CaptureFilter::KeySet apps, windows;
        const char* summary;
        bool canSave;
    };
    // Unfiltered: 2+2+1 windows, three browser URLs as tabs, two file URLs as folders. Excluding
    // the browser and Files leaves the terminal alone. Excluding every application makes canSave
    // false.
    const Case cases[] = {
        { {}, {}, "3 apps · 5 windows · 3 tabs · 2 folders", true },
        { { "com.example.browser", "com.example.files" }, {}, "1 app · 1 window", true },
        // An app without windows is still saved.
        { { "com.example.browser", "com.example.files" }, { "com.example.term#window#0" }, "1 app · 0 windows", true },
        { { "com.example.browser", "com.example.files", "com.example.term" }, {}, "0 apps · 0 windows", false },
    };
    for (const auto& c : cases) {
        const auto saved = CaptureFilter::apply(snapshot, c.apps, c.windows, {});
        EXPECT_EQ(ReviewRows::summary(saved), c.summary);
        EXPECT_EQ(ReviewRows::canSave(saved), c.canSave);
    }
    // Apps and windows are reported even at zero; tab and folder parts appear only when non-zero.
    EXPECT_EQ(ReviewRows::summary(WorkspaceSnapshot {}), "0 apps · 0 windows");
}

// A capture that found no application says what to do, after the capture's own notes; one that
// found any says nothing more, even with every application unticked (the person did that).
TEST(ReviewRows, ACaptureOfNothingSaysWhatToDo)
{
    const std::string nothing = "No app was open to save: open the apps this workspace should hold, then save "
                                "again. Apps excluded in Settings are left out.";
    WorkspaceSnapshot empty;
    EXPECT_EQ(ReviewRows::notes(empty), std::vector<std::string> { nothing });
    // The capture's own notes come first, the empty-capture advice last.
    empty.notes = std::vector<std::string> { "A display could not be read." };
    EXPECT_EQ(ReviewRows::notes(empty), (std::vector<std::string> { "A display could not be read.", nothing }));
    // A capture holding applications gets no added note, whatever is later excluded.
    EXPECT_TRUE(ReviewRows::notes(review()).empty());
}
