// The restore panel's texts, as tables.
#include "ui/restore/logic/RestoreTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace kavelo;
using namespace kavelo::ui;

namespace {

using Status = RestoreReport::Status;
using Item = RestoreReport::Item;

// Builds a row for the app "Mail" with a fixed bundle id; the title is absent by default, and the
// row-text cases show that an absent title shows the app name alone.
Item item(Status status, std::optional<std::string> title = std::nullopt, std::string app = "Mail")
{
    return Item(std::move(app), "com.example.mail", std::move(title), std::move(status));
}

// Wraps items into a finished report, with the duration given in seconds. The subtitle cases show
// it printed to one decimal: 2.54 gives "2.5s", 12.25 gives "12.2s" and 0.04 gives "0.0s".
RestoreReport report(std::vector<Item> items, bool cancelled = false, double duration = 2.54)
{
    RestoreReport r;
    r.items = std::move(items);
    r.cancelled = cancelled;
    // duration_cast drops any fraction finer than the tick of Timestamp::Duration.
    r.duration = std::chrono::duration_cast<Timestamp::Duration>(std::chrono::duration<double>(duration));
    return r;
}

} // namespace

// A missing report means the restore is still running.
TEST(RestoreTexts, TitlePerReport)
{
    struct Case {
        const char* name;
        std::optional<RestoreReport> report;
        const char* title;
    };
    // Cancellation outranks failures, so a cancelled report with a failed item reads "Stopped". A
    // mix of restored, launched or opened items with failed or skipped ones reads "mostly back".
    // When only notes, created desktops, skips or failures are present, the title reads as a
    // failure.
    const Case cases[] = {
        { "running", std::nullopt, "Restoring Work…" },
        { "clean", report({ item(Status::restored()) }), "Work is back" },
        { "empty", report({}), "Work is back" },
        { "cancelled with failures", report({ item(Status::failed("x")) }, true), "Stopped" },
        { "some failed", report({ item(Status::restored()), item(Status::failed("x")) }), "Work is mostly back" },
        { "skipped only, something opened", report({ item(Status::opened(2)), item(Status::skipped("x")) }),
            "Work is mostly back" },
        { "launched and failed", report({ item(Status::launched()), item(Status::failed("x")) }),
            "Work is mostly back" },
        // Nothing came back: a failure title of its own.
        { "all failed", report({ item(Status::failed("x")), item(Status::failed("y")) }), "Couldn't restore Work" },
        { "all skipped", report({ item(Status::skipped("x")) }), "Couldn't restore Work" },
        { "notes and desktops only",
            report({ item(Status::note("n")), item(Status::createdDesktops(1)), item(Status::failed("x")) }),
            "Couldn't restore Work" },
    };
    // The case name is streamed after the check, so a failing row names itself.
    for (const auto& c : cases)
        EXPECT_EQ(RestoreTexts::title("Work", c.report), c.title) << c.name;
}

// Without a report, the subtitle comes from the live item list, and only launched items count.
// With a report, the list passed is empty and the counts come from the report.
TEST(RestoreTexts, SubtitlePerState)
{
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::optional<RestoreReport> report;
        const char* subtitle;
    };
    // In "every part", restored and adjusted together give "2 restored", and opened(2) plus
    // opened(1) give "3 reopened". "two desktops" shows the omission rule: "0 restored" stays,
    // while parts with a zero count are left out.
    const Case cases[] = {
        { "nothing yet", {}, std::nullopt, "Looking at what's open…" },
        { "other items do not count", { item(Status::restored()), item(Status::opened(3)) }, std::nullopt,
            "Looking at what's open…" },
        { "one launched", { item(Status::launched()), item(Status::restored()) }, std::nullopt, "Opening 1 app…" },
        { "two launched", { item(Status::launched()), item(Status::launched()) }, std::nullopt, "Opening 2 apps…" },
        { "nothing restored", {}, report({ item(Status::failed("x")) }, false, 0.04), "0 restored · 1 failed · 0.0s" },
        { "every part", {},
            report({ item(Status::restored()), item(Status::adjusted()), item(Status::createdDesktops(1)),
                item(Status::launched()), item(Status::opened(2)), item(Status::opened(1)), item(Status::skipped("s")),
                item(Status::failed("f")), item(Status::failed("g")) }),
            "2 restored · 1 desktop created · 1 launched · 3 reopened · 1 skipped · 2 failed · 2.5s" },
        { "two desktops", {}, report({ item(Status::createdDesktops(2)) }, false, 12.25),
            "0 restored · 2 desktops created · 12.2s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestoreTexts::subtitle(c.items, c.report), c.subtitle) << c.name;
}

// Each item yields a row text, a reason, a tooltip and a palette dot. A title equal to the app
// name is not repeated, so "Mail" stays "Mail".
TEST(RestoreTexts, RowTextReasonAndDot)
{
    struct Case {
        Item item;
        const char* text;
        const char* reason;
        ThemePalette::Status dot;
    };
    using enum ThemePalette::Status;
    const Case cases[] = {
        { item(Status::createdDesktops(1)), "Created 1 Desktop", "", done },
        { item(Status::createdDesktops(2)), "Created 2 Desktops", "", done },
        { item(Status::opened(1)), "Mail: reopened 1 item", "", done },
        { item(Status::opened(0)), "Mail: reopened 0 items", "", done },
        { item(Status::launched()), "Opened Mail", "", done },
        { item(Status::restored(), "Inbox"), "Mail — Inbox", "", done },
        { item(Status::restored(), "Mail"), "Mail", "", done },
        { item(Status::restored()), "Mail", "", done },
        { item(Status::adjusted(), "Inbox"), "Mail — Inbox", "moved to fit", adjusted },
        { item(Status::note("tabs folded")), "Mail", "tabs folded", done },
        { item(Status::skipped("not installed")), "Mail", "not installed", skipped },
        { item(Status::failed("timed out"), "Inbox"), "Mail — Inbox", "timed out", failed },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RestoreTexts::rowText(c.item), c.text);
        EXPECT_EQ(RestoreTexts::reason(c.item), c.reason) << c.text;
        // The tooltip carries the whole reason, else the text.
        EXPECT_EQ(RestoreTexts::tooltip(c.item), *c.reason ? c.reason : c.text);
        // The dot is chosen from the item's status alone; notes and opened items share "done".
        EXPECT_EQ(RestoreTexts::status(c.item.status), c.dot) << c.text;
    }
}
