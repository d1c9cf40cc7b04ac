#include "engine/capture/CaptureFilter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using namespace kavelo;

namespace {

Url url(std::string_view text)
{
    return Url::parse(text).value();
}

std::vector<Url> urls(std::initializer_list<std::string_view> texts)
{
    std::vector<Url> list;
    for (const std::string_view text : texts)
        list.push_back(url(text));
    return list;
}

WindowSnapshot window(std::int64_t index)
{
    WindowSnapshot w;
    w.index = index;
    w.title = "Window " + std::to_string(index);
    return w;
}

std::vector<std::int64_t> indices(const ApplicationSnapshot& application)
{
    std::vector<std::int64_t> list;
    for (const WindowSnapshot& w : application.windows)
        list.push_back(w.index);
    return list;
}

ContextWindow contextWindow(
    std::optional<std::int64_t> index, std::vector<Url> addresses, std::optional<std::uint32_t> windowID = std::nullopt)
{
    return ContextWindow(index, windowID, std::move(addresses));
}

// A browser with windows 0..3 whose context names them, plus an editor and a file manager.
WorkspaceSnapshot sample()
{
    WorkspaceSnapshot snapshot(Timestamp::fromUnixSeconds(1'700'000'000),
        { DisplaySnapshot("D1", Rect { 0, 0, 1440, 900 }, Rect { 0, 25, 1440, 875 }, 2, true) },
        { DesktopSnapshot("D1", 0, "uuid-0") }, {});
    snapshot.notes = std::vector<std::string> { "a note" };

    ApplicationSnapshot browser("com.brave.Browser", "Brave", url("file:///Applications/Brave.app/"),
        { window(0), window(1), window(2), window(3) },
        AppContext("chromium",
            {
                contextWindow(0, urls({ "https://a.example/", "https://b.example/" }), 11),
                contextWindow(1, urls({ "https://c.example/", "https://d.example/" }), 12),
                contextWindow(2, urls({ "https://e.example/" }), 13),
                contextWindow(3, {}), // captured without addresses
            }));
    WindowSnapshot tabbed = window(0);
    tabbed.tabs
        = std::vector<TabSnapshot> { TabSnapshot("one", url("file:///tmp/one.txt")), TabSnapshot("two", std::nullopt) };
    ApplicationSnapshot editor("com.example.editor", "Editor", std::nullopt, { tabbed, window(1) }, std::nullopt);
    ApplicationSnapshot finder(
        "com.apple.finder", "Finder", std::nullopt, { window(0) }, AppContext("finder", { contextWindow(0, {}) }));
    snapshot.applications = { browser, editor, finder };
    return snapshot;
}

const CaptureFilter::KeySet none;

} // namespace

TEST(CaptureFilter, Keys)
{
    EXPECT_EQ(CaptureFilter::windowKey("com.apple.Safari", 2), "com.apple.Safari#window#2");
    EXPECT_EQ(CaptureFilter::windowKey("b", -12), "b#window#-12");
    EXPECT_EQ(CaptureFilter::windowKey("b", 10), "b#window#10"); // no leading zeros, no grouping
    EXPECT_EQ(CaptureFilter::contextURLKey("b", 1, 0), "b#context#1#0");
    EXPECT_EQ(CaptureFilter::positionalContextURLKey("b", 1, 0), "b#context#@1#0");
    EXPECT_EQ(CaptureFilter::contextURLKey("b", contextWindow(7, {}), 0, 3), "b#context#7#3");
    EXPECT_EQ(CaptureFilter::contextURLKey("b", contextWindow(std::nullopt, {}), 4, 3), "b#context#@4#3");
}

TEST(CaptureFilter, EmptySetsOnlyTidyTheContext)
{
    const WorkspaceSnapshot snapshot = sample();
    const WorkspaceSnapshot result = CaptureFilter::apply(snapshot, none, none, none);

    EXPECT_EQ(result.capturedAt, snapshot.capturedAt);
    EXPECT_EQ(result.displays, snapshot.displays);
    EXPECT_EQ(result.desktops, snapshot.desktops);
    EXPECT_EQ(result.notes, snapshot.notes);
    ASSERT_EQ(result.applications.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result.applications[i].bundleIdentifier, snapshot.applications[i].bundleIdentifier);
        EXPECT_EQ(result.applications[i].name, snapshot.applications[i].name);
        EXPECT_EQ(result.applications[i].applicationURL, snapshot.applications[i].applicationURL);
        EXPECT_EQ(result.applications[i].windows, snapshot.applications[i].windows); // native tabs included
    }
    // The browser's empty context window is dropped; the rest, window-server numbers included, stay.
    AppContext expected = *snapshot.applications[0].context;
    expected.windows.pop_back();
    EXPECT_EQ(result.applications[0].context, expected);
    EXPECT_EQ(result.applications[1].context, std::nullopt);
    EXPECT_EQ(result.applications[2].context, std::nullopt); // only an empty context window
}

TEST(CaptureFilter, ExcludingApplicationsAndWindows)
{
    const WorkspaceSnapshot snapshot = sample();

    WorkspaceSnapshot result = CaptureFilter::apply(snapshot, { "com.example.editor" }, none, none);
    ASSERT_EQ(result.applications.size(), 2u);
    EXPECT_EQ(result.applications[0].bundleIdentifier, "com.brave.Browser");
    EXPECT_EQ(result.applications[1].bundleIdentifier, "com.apple.finder");

    // Window 2 goes with its context window; the indices keep their gap.
    result = CaptureFilter::apply(snapshot, none, { "com.brave.Browser#window#2" }, none);
    const ApplicationSnapshot& browser = result.applications[0];
    EXPECT_EQ(indices(browser), (std::vector<std::int64_t> { 0, 1, 3 }));
    ASSERT_TRUE(browser.context);
    ASSERT_EQ(browser.context->windows.size(), 2u);
    EXPECT_EQ(browser.context->windows[0].sourceWindowIndex, 0);
    EXPECT_EQ(browser.context->windows[1].sourceWindowIndex, 1);
    EXPECT_EQ(browser.context->windows[1].urls.size(), 2u);

    // A key naming no window of the application, or a window of another application, changes nothing.
    result
        = CaptureFilter::apply(snapshot, none, { "com.brave.Browser#window#7", "com.example.editor#window#2" }, none);
    EXPECT_EQ(indices(result.applications[0]), (std::vector<std::int64_t> { 0, 1, 2, 3 }));
    EXPECT_EQ(result.applications[0].context->windows.size(), 3u);

    // Every window of an application without context gone: it stays, with no windows.
    result
        = CaptureFilter::apply(snapshot, none, { "com.example.editor#window#0", "com.example.editor#window#1" }, none);
    ASSERT_EQ(result.applications.size(), 3u);
    EXPECT_TRUE(result.applications[1].windows.empty());
}

TEST(CaptureFilter, AnUnnumberedContextWindowLosesTheWholeContextWhenAWindowIsExcluded)
{
    WorkspaceSnapshot snapshot = sample();
    snapshot.applications[0].context->windows[1].sourceWindowIndex.reset();

    WorkspaceSnapshot result = CaptureFilter::apply(snapshot, none, { "com.brave.Browser#window#3" }, none);
    EXPECT_EQ(indices(result.applications[0]), (std::vector<std::int64_t> { 0, 1, 2 }));
    EXPECT_EQ(result.applications[0].context, std::nullopt);

    result = CaptureFilter::apply(snapshot, none, { "com.brave.Browser#window#9" }, none); // no such window
    ASSERT_TRUE(result.applications[0].context);
    EXPECT_EQ(result.applications[0].context->windows.size(), 3u);
}

TEST(CaptureFilter, ExcludingAddresses)
{
    const WorkspaceSnapshot snapshot = sample();
    const std::string b = "com.brave.Browser";

    // The first address of context window 1; the second keeps its captured position in its key.
    WorkspaceSnapshot result = CaptureFilter::apply(snapshot, none, none, { b + "#context#1#0", b + "#context#1#5" });
    const auto& windows = result.applications[0].context->windows;
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[1].urls, urls({ "https://d.example/" }));
    EXPECT_EQ(windows[1].sourceWindowID, 12u);
    EXPECT_EQ(windows[0].urls.size(), 2u);

    // Every address of a window drops it; every address of every window drops the context.
    result = CaptureFilter::apply(snapshot, none, none, { b + "#context#2#0" });
    EXPECT_EQ(result.applications[0].context->windows.size(), 2u);
    result = CaptureFilter::apply(snapshot, none, none,
        { b + "#context#0#0", b + "#context#0#1", b + "#context#1#0", b + "#context#1#1", b + "#context#2#0" });
    EXPECT_EQ(result.applications[0].context, std::nullopt);
    EXPECT_EQ(result.applications[0].windows.size(), 4u);
}

// A context window without a number and one whose number equals its position are told apart.
TEST(CaptureFilter, PositionalAndNumberedAddressKeysNeverCollide)
{
    WorkspaceSnapshot snapshot;
    snapshot.applications = { ApplicationSnapshot("com.apple.Safari", "Safari", std::nullopt, { window(0) },
        AppContext("safari",
            {
                contextWindow(std::nullopt, urls({ "https://unnumbered.example/" })), // position 0
                contextWindow(0, urls({ "https://numbered.example/" })),
            })) };
    const ApplicationSnapshot& app = snapshot.applications[0];
    const std::string unnumberedKey = CaptureFilter::contextURLKey(app.bundleIdentifier, app.context->windows[0], 0, 0);
    const std::string numberedKey = CaptureFilter::contextURLKey(app.bundleIdentifier, app.context->windows[1], 1, 0);
    EXPECT_NE(unnumberedKey, numberedKey);

    WorkspaceSnapshot result = CaptureFilter::apply(snapshot, none, none, { unnumberedKey });
    ASSERT_TRUE(result.applications[0].context);
    ASSERT_EQ(result.applications[0].context->windows.size(), 1u);
    EXPECT_EQ(result.applications[0].context->windows[0].urls, urls({ "https://numbered.example/" }));

    result = CaptureFilter::apply(snapshot, none, none, { numberedKey });
    ASSERT_EQ(result.applications[0].context->windows.size(), 1u);
    EXPECT_EQ(result.applications[0].context->windows[0].urls, urls({ "https://unnumbered.example/" }));
}

TEST(CaptureFilter, RemovingDomains)
{
    const std::vector<Url> addresses = urls({
        "https://example.com/a", // the domain itself
        "https://news.example.com/b", // a subdomain
        "http://example.com:8080/c", // with a port
        "https://EXAMPLE.com./d", // letter case and a trailing dot
        "https://notexample.com/e", // only ends with the letters
        "https://example.com.evil.org/f", // continues after the domain
        "file:///Users/me/example.com", // no host
        "https://user@example.com@other.org/g", // the host is other.org
        "https://example.org/h",
    });
    const std::optional<AppContext> context
        = AppContext("chromium", { contextWindow(0, addresses), contextWindow(1, {}) });

    const std::optional<AppContext> result = CaptureFilter::removingDomains({ "  Example.COM \n" }, context);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->windows.size(), 1u); // the window captured empty is dropped
    EXPECT_EQ(result->windows[0].urls,
        urls({ "https://notexample.com/e", "https://example.com.evil.org/f", "file:///Users/me/example.com",
            "https://user@example.com@other.org/g", "https://example.org/h" }));

    // A subdomain typed by the user matches it and what lies below it, not its parent.
    const std::optional<AppContext> sub = CaptureFilter::removingDomains({ "news.example.com" }, context);
    EXPECT_EQ(sub->windows[0].urls.size(), addresses.size() - 1);
    // A scheme or path typed with the domain stays part of it, and so matches nothing.
    EXPECT_EQ(CaptureFilter::removingDomains({ "https://example.com" }, context)->windows[0].urls, addresses);

    // Everything removed: no context.
    const std::optional<AppContext> onlyExcluded
        = AppContext("safari", { contextWindow(0, urls({ "https://example.com/" })) });
    EXPECT_EQ(CaptureFilter::removingDomains({ "example.com" }, onlyExcluded), std::nullopt);
}

TEST(CaptureFilter, RemovingDomainsLeavesSomeContextsAlone)
{
    const std::optional<AppContext> browser
        = AppContext("chromium", { contextWindow(0, urls({ "https://example.com/" })), contextWindow(1, {}) });
    const std::optional<AppContext> finder
        = AppContext("finder", { contextWindow(0, urls({ "https://example.com/" })), contextWindow(1, {}) });

    EXPECT_EQ(CaptureFilter::removingDomains({}, browser), browser); // empty windows included
    EXPECT_EQ(CaptureFilter::removingDomains({ "example.com" }, finder), finder);
    EXPECT_EQ(CaptureFilter::removingDomains({ "example.com" }, std::nullopt), std::nullopt);

    // Only blank domains: no address is removed, but empty windows still go.
    const std::optional<AppContext> blank = CaptureFilter::removingDomains({ "", "  \t" }, browser);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->windows.size(), 1u);
    EXPECT_EQ(blank->windows[0].urls.size(), 1u);
    EXPECT_EQ(CaptureFilter::removingDomains({ " " }, AppContext("chromium", { contextWindow(0, {}) })), std::nullopt);
}

// Typed and captured names meet in one form: lower case, ASCII (punycode) form, no trailing dot.
TEST(CaptureFilter, RemovingDomainsComparesInternationalNamesInOneForm)
{
    const std::optional<AppContext> context = AppContext("safari",
        { contextWindow(0,
            urls({
                "https://xn--bcher-kva.example/1", // the ASCII form of bücher.example
                "https://b%C3%BCcher.example/2", // percent-encoded
                "https://shop.BÜCHER.example./3", // written in Unicode, capitals and a trailing dot
                "https://buecher.example/4",
            })) });

    for (const std::string typed :
        { "bücher.example", "BÜCHER.EXAMPLE.", "xn--bcher-kva.example", "XN--BCHER-KVA.example" }) {
        const std::optional<AppContext> result = CaptureFilter::removingDomains({ typed }, context);
        ASSERT_TRUE(result) << typed;
        EXPECT_EQ(result->windows[0].urls, urls({ "https://buecher.example/4" })) << typed;
    }
}
