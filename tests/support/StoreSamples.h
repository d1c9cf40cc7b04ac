/*
 * Sample data for store tests. It holds a printer for load issues, parsers that turn literal text
 * into timestamps, identifiers and addresses, and builders for a small and a rich workspace
 * snapshot. There is also a builder for a named workspace wrapped around the small snapshot, and
 * errorOf, which returns the Error a body throws. Every builder returns fresh values, so tests may
 * change what they get.
 */
#pragma once

#include "base/Error.h"
#include "base/Timestamp.h"
#include "base/Uuid.h"
#include "engine/model/Workspace.h"
#include "engine/store/WorkspaceLoadIssue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kavelo {

// A load issue as a failed expectation shows it: its file and its sentence.
inline void PrintTo(const WorkspaceLoadIssue& issue, std::ostream* out)
{
    *out << "{ " << static_cast<int>(issue.kind) << ", \"" << issue.fileName << "\", \"" << issue.message << "\" }";
}

} // namespace kavelo

namespace kavelo::testing {

// at, uuid and url dereference the parse result directly, so each argument must be a literal the
// parser accepts.
inline Timestamp at(const char* iso)
{
    return *Timestamp::parseIso8601(iso);
}

inline Uuid uuid(const char* text)
{
    return *Uuid::parse(text);
}

inline Url url(const char* text)
{
    return *Url::parse(text);
}

// Every window built here is on display "D1", desktop index 0, with the same normalized frame and
// flags. Only title, frame and index vary.
inline WindowSnapshot window(std::string title, Rect frame, std::int64_t index = 0)
{
    return WindowSnapshot(std::move(title), "AXStandardWindow", std::nullopt, frame, "D1", DesktopSnapshot("D1", 0, {}),
        Rect(0.1, 0.1, 0.5, 0.5), false, false, true, index);
}

// A small snapshot: one display, one desktop, an editor with two windows and a browser with
// context.
inline WorkspaceSnapshot snapshot(const char* capturedAt = "2025-03-04T08:15:12Z")
{
    // The visible frame starts 25 points lower and is 25 points shorter than the frame. The
    // display has scale 2 and is primary.
    const DisplaySnapshot display("D1", Rect(0, 0, 1600, 1000), Rect(0, 25, 1600, 975), 2, true);
    ApplicationSnapshot editor("com.example.editor", "Editor", url("file:///Applications/Editor.app/"),
        { window("notes.txt", Rect(10, 20, 800, 600), 0), window("todo.txt", Rect(200, 100, 640, 480), 1) },
        std::nullopt);
    // The browser carries one context window holding two addresses.
    ApplicationSnapshot browser("com.google.Chrome", "Chrome", std::nullopt,
        { window("News", Rect(0, 0, 1200, 900), 0) },
        AppContext(
            "chromium", { ContextWindow(0, 77, { url("https://example.com/"), url("https://news.example/") }) }));
    return WorkspaceSnapshot(at(capturedAt), { display }, { DesktopSnapshot("D1", 0, {}) }, { editor, browser });
}

// A snapshot with everything a capture records — titles, documents, native tabs, context
// addresses and folders, desktop identifiers, notes — and windows in every state the drawings tell
// apart (minimized, full screen, on no desktop, on two displays). Five tabs, one folder, six
// windows.
inline WorkspaceSnapshot richSnapshot()
{
    // The side display begins at x 1600, right where the main display's width ends, so the two sit
    // side by side.
    const DisplaySnapshot main(
        "MAIN-DISPLAY-0000-0000-000000000001", Rect(0, 0, 1600, 1000), Rect(0, 25, 1600, 975), 2, true);
    const DisplaySnapshot side("2560x1440@1.0", Rect(1600, 0, 2560, 1440), Rect(1600, 0, 2560, 1440), 1, false);
    const DesktopSnapshot first(main.id, 0, "D0D0D0D0-1111-2222-3333-444444444444");
    const DesktopSnapshot second(side.id, 1, "D1D1D1D1-1111-2222-3333-444444444444");
    // The tabbed window is the one with a document address and two native tabs, each with its own
    // address.
    WindowSnapshot tabbed("Notes", "AXStandardWindow", url("file:///Users/p/notes.txt"), Rect(10, 20, 800, 600),
        main.id, first, Rect(0.1, 0.1, 0.5, 0.5), false, false, true, 0);
    tabbed.tabs = std::vector<TabSnapshot> { TabSnapshot("a", url("file:///Users/p/a.txt")),
        TabSnapshot("b", url("file:///Users/p/b.txt")) };
    // The minimized and later windows have an empty normalized frame, and this one leaves the last
    // optional flag unset.
    const WindowSnapshot minimized("Hidden", "AXStandardWindow", std::nullopt, Rect(5, 5, 300, 200), main.id, first,
        Rect(), true, false, std::nullopt, 1);
    const WindowSnapshot fullscreen(std::nullopt, "AXStandardWindow", std::nullopt, Rect(1600, 0, 2560, 1440), side.id,
        second, Rect(), false, true, true, 2);
    // The unplaced window has no display or desktop and a dialog subrole. Its frame, at x 1700,
    // lies inside the side display's area, yet no display is named.
    const WindowSnapshot unplaced("Floating", "AXDialog", std::nullopt, Rect(1700, 100, 400, 300), std::nullopt,
        std::nullopt, Rect(), false, false, false, 3);
    ApplicationSnapshot editor("com.example.editor", "Editor", url("file:///Applications/Editor.app/"),
        { tabbed, minimized, fullscreen, unplaced }, std::nullopt);
    ApplicationSnapshot browser("com.google.Chrome", "Chrome", std::nullopt,
        { WindowSnapshot("News", "AXStandardWindow", std::nullopt, Rect(0, 0, 1200, 900), main.id, first, Rect(), false,
            false, true, 0) },
        AppContext("chromium",
            { ContextWindow(0, 77,
                { url("https://example.com/"), url("https://news.example/"), url("https://third.example/") }) }));
    ApplicationSnapshot finder("com.apple.finder", "Finder", std::nullopt,
        { WindowSnapshot("Projects", "AXStandardWindow", std::nullopt, Rect(1800, 200, 700, 500), side.id, second,
            Rect(), false, false, true, 0) },
        AppContext("finder", { ContextWindow(0, 78, { url("file:///Users/p/Projects/") }) }));
    // Counted: three applications and six windows (four, one and one). The five tabs are the two
    // native tabs plus the three browser addresses, and the one folder is the file manager's
    // context address.
    WorkspaceSnapshot snapshot(
        at("2025-03-04T08:15:12Z"), { main, side }, { first, second }, { editor, browser, finder });
    snapshot.notes = std::vector<std::string> { "a note" };
    return snapshot;
}

// Without an id argument every call gives the same identifier. createdAt is fixed and updatedAt
// comes from the argument, so tests that sort or compare by date vary only that.
inline Workspace workspace(
    std::string name, const char* updatedAt, const Uuid& id = uuid("5B0C2E7A-8D1F-4C3B-9A6E-2F4D8B1C7E90"))
{
    Workspace made(id, std::move(name), "square.stack.3d.up", "teal", snapshot());
    made.createdAt = at("2025-03-01T09:00:00Z");
    made.updatedAt = at(updatedAt);
    return made;
}

// The error `body` throws; a test failure when it throws none.
inline Error errorOf(const std::function<void()>& body)
{
    // Only Error is caught here, so any other exception type passes on to the test.
    try {
        body();
    } catch (const Error& error) {
        return error;
    }
    // ADD_FAILURE records a failure without ending the test. The returned Error of the File domain
    // with code 0 lets the caller go on.
    ADD_FAILURE() << "no error was thrown";
    return Error(Error::Domain::File, 0, "");
}

} // namespace kavelo::testing
