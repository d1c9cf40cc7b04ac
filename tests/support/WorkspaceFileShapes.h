/*
 * Builds workspace file texts by joining JSON pieces, each paired with the texts the views are
 * expected to show. window(), application() and written() put keys in a fixed order. File gives
 * every top-level piece a default, so a case overrides only what it varies. sound() makes the
 * readable cases through a local add, which names each file after identifier(n) and fills the
 * sheet texts most cases share; cases that differ patch the last entry afterwards. damaged() edits
 * one well-formed file by text substitution into files whose loading fails with a given message.
 */
#pragma once

// Workspace files of many shapes, as another program, an older build or a hand edit may leave them
// in the workspaces folder, with what every view must show of each: the card, the detail sheet,
// the switcher's and the menu-bar window's rows. The expected texts are worked out by hand from
// the bytes, not by the program's own helpers.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kavelo::testing::shapes {

// The time the views' dates are read at.
inline constexpr const char* now = "2025-06-04T10:00:00Z";

// One readable file and everything the views must show for it.
struct Shape {
    std::string id; // the identifier (the file is named after it, lower-cased)
    std::string bytes;
    std::string name; // as the views show it
    std::string summary; // the one-line counts
    std::vector<std::string> applications; // bundle identifiers, in the file's order
    // The relative date on the card, measured from `now`, as "saved 3 mo. ago".
    std::string cardDate;
    std::string sheetSaved;
    std::string sheetLastRestored; // empty: never restored
    // The window count as the detail sheet words it, as "4 windows".
    std::string sheetWindows;
    std::string sheetDisplays;
    std::string sheetDesktops; // empty: fewer than two desktops
};

// A damaged file: no card, an issue that names the file, and its bytes left as they are.
struct Damaged {
    std::string fileName;
    std::string bytes;
    std::string says; // how the issue goes on after "Could not read <file name> or its backup. "
};

// The number fills the last group as twelve zero-padded decimal digits, so 7 gives a final group
// of eleven zeros then 7. The 40-byte buffer holds the 36 characters and the terminator.
inline std::string identifier(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return text;
}

// `extra` is pasted raw before the closing brace, so it must begin with a comma. When it repeats a
// key already here, as isMinimized does, the object carries that key twice.
inline std::string window(const std::string& extra = "", const std::string& frame = "[[100,100],[600,400]]")
{
    return R"({"frame":)" + frame + R"(,"index":0,"isFullscreen":false,"isMinimized":false,)"
        + R"("normalizedFrame":[[0.1,0.1],[0.4,0.4]])" + extra + "}";
}

// `windows` is the comma-joined window objects and may be empty. `extra` goes after the windows
// array, inside the application object.
inline std::string application(
    const std::string& bundle, const std::string& name, const std::string& windows, const std::string& extra = "")
{
    return R"({"bundleIdentifier":")" + bundle + R"(","name":")" + name + R"(","windows":[)" + windows + "]" + extra
        + "}";
}

// One primary display, 1440 by 900 at scale 2, whose visible frame starts at y 25.
inline const std::string mainDisplay
    = R"({"frame":[[0,0],[1440,900]],"id":"MAIN","isPrimary":true,"scale":2,"visibleFrame":[[0,25],[1440,875]]})";

// The defaults make a readable version-2 workspace. id and nameJson are left empty for add() or
// damaged() to fill.
struct File {
    std::string id = "";
    std::string nameJson = "";
    std::string applications = "";
    std::string top = ""; // more members of the workspace object
    std::string snapshot = ""; // more members of the snapshot object
    // Written as the bare number of "schemaVersion".
    int version = 2;
    std::string updatedAt = "2025-03-04T10:00:00Z";
    std::string displays = mainDisplay;
    std::string icon = "folder";
    std::string color = "teal";
};

// Top-level keys come in alphabetical order. `top` is appended after updatedAt, and `snapshot`
// after the displays array. capturedAt is fixed, so only updatedAt moves the dates the views show.
inline std::string written(const File& f)
{
    return R"({"color":")" + f.color + R"(","createdAt":"2025-03-01T09:00:00Z","icon":")" + f.icon + R"(","id":")"
        + f.id + R"(","name":)" + f.nameJson + R"(,"schemaVersion":)" + std::to_string(f.version)
        + R"(,"snapshot":{"applications":[)" + f.applications + R"(],"capturedAt":"2025-03-04T08:15:12Z","displays":[)"
        + f.displays + "]" + f.snapshot + R"(},"updatedAt":")" + f.updatedAt + "\"" + f.top + "}";
}

inline std::vector<Shape> sound()
{
    std::vector<Shape> out;
    // add() fills the texts most cases share. The default updatedAt is three months before `now`,
    // which gives "saved 3 mo. ago", and the default displays give "1 display". nameJson is the
    // name as JSON spells it, and `name` is the decoded text the views must show.
    const auto add = [&out](int n, const std::string& nameJson, const std::string& name, File file, std::string summary,
                         std::vector<std::string> applications, std::string windows, std::string extra = {}) {
        file.id = identifier(n);
        file.nameJson = nameJson;
        Shape shape;
        shape.id = file.id;
        shape.bytes = written(file);
        shape.name = name;
        shape.summary = std::move(summary);
        shape.applications = std::move(applications);
        shape.cardDate = "saved 3 mo. ago";
        shape.sheetSaved = "Saved 3 mo. ago";
        shape.sheetWindows = std::move(windows);
        shape.sheetDisplays = "1 display";
        shape.sheetDesktops = std::move(extra);
        out.push_back(std::move(shape));
    };
    const std::string edit = application("com.apple.TextEdit", "TextEdit", window());

    // A version-1 file is still expected to load and show like a version-2 one.
    add(1, R"("Version one")", "Version one", { .applications = edit, .version = 1 }, "1 app · 1 window",
        { "com.apple.TextEdit" }, "1 window");
    // Three desktops listed in the snapshot give "3 desktops" in the summary and the sheet, even
    // though one names the display SIDE, which this file does not list.
    add(2, R"("Three desktops")", "Three desktops",
        { .applications = application("com.apple.TextEdit", "TextEdit",
              window(R"(,"isMinimized":true,"desktop":{"displayID":"MAIN","index":1})")),
            .snapshot = R"(,"desktops":[{"displayID":"MAIN","index":0},{"displayID":"MAIN","index":1},)"
                        R"({"displayID":"SIDE","index":0}])" },
        "1 app · 1 window · 3 desktops", { "com.apple.TextEdit" }, "1 window", "3 desktops");
    // An empty windows array still counts the application, giving "0 windows".
    add(3, R"("No windows")", "No windows", { .applications = application("com.example.daemon", "Daemon", "") },
        "1 app · 0 windows", { "com.example.daemon" }, "0 windows");
    // Four windows cover minimized, full screen, on the second display's desktop 1, and one with a
    // document and title. The second display is added here, so the sheet's display text is patched
    // after add().
    add(4, R"("Window states")", "Window states",
        { .applications = application("com.example.Editor", "Editor",
              window(R"(,"isMinimized":true)") + "," + window(R"(,"isFullscreen":true,"fullscreenConfirmed":true)")
                  + "," + window(R"(,"displayID":"SIDE","desktop":{"displayID":"SIDE","index":1})") + ","
                  + window(R"(,"documentURL":"file:\/\/\/home\/ann\/notes.txt","title":"notes.txt")")),
            .displays = mainDisplay
                + R"(,{"frame":[[1440,0],[1920,1080]],"id":"SIDE","isPrimary":false,"scale":1,"visibleFrame":[[1440,0],[1920,1080]]})" },
        "1 app · 4 windows", { "com.example.Editor" }, "4 windows");
    out.back().sheetDisplays = "2 displays";
    // The browser's new-tab page is no address it restores: three tabs of four addresses.
    add(5, R"("Browser")", "Browser",
        { .applications = application("com.google.Chrome", "Chrome", window() + "," + window(),
              R"(,"context":{"adapter":"chromium","windows":[{"urls":["https://a.example/","https://b.example/",)"
              R"("chrome://newtab/"]},{"sourceWindowIndex":1,"urls":["https://c.example/"]}]})") },
        "1 app · 2 windows · 3 tabs", { "com.google.Chrome" }, "2 windows");
    // One native tab in the terminal counts as "1 tab".
    add(6, R"("Terminal tabs")", "Terminal tabs",
        { .applications = application("com.apple.Terminal", "Terminal", window(R"(,"tabs":[{"title":"build"}])")) },
        "1 app · 1 window · 1 tab", { "com.apple.Terminal" }, "1 window");
    // The file manager's native tabs are neither tabs nor folders.
    add(7, R"("Folders")", "Folders",
        { .applications = application("com.apple.finder", "Finder", window(R"(,"tabs":[{},{},{},{}])"),
              R"(,"context":{"adapter":"finder","windows":[{"urls":["file:\/\/\/home\/ann\/a\/","file:\/\/\/srv\/b\/"]}]})") },
        "1 app · 1 window · 2 folders", { "com.apple.finder" }, "1 window");
    // The same bundle saved twice counts as two apps and is listed twice, in file order.
    add(8, R"("Twice the same app")", "Twice the same app",
        { .applications = edit + "," + application("com.apple.TextEdit", "TextEdit", window()) }, "2 apps · 2 windows",
        { "com.apple.TextEdit", "com.apple.TextEdit" }, "2 windows");
    // An application whose saved address points nowhere still counts and keeps its place first in
    // the list.
    add(9, R"("Not installed")", "Not installed",
        { .applications
            = application("com.example.Gone", "Gone", window(), R"(,"applicationURL":"file:\/\/\/nowhere\/Gone.app\/")")
                + "," + edit },
        "2 apps · 2 windows", { "com.example.Gone", "com.apple.TextEdit" }, "2 windows");
    {
        // Each bundle is "com.example.a" plus three digits, and bundle + 12 skips the first twelve
        // characters for the name. So i = 42 gives bundle "com.example.a042" and name "a042". The
        // 32-byte buffer holds the 16 characters.
        std::string many;
        std::vector<std::string> bundles;
        for (int i = 0; i < 300; ++i) {
            char bundle[32];
            std::snprintf(bundle, sizeof bundle, "com.example.a%03d", i);
            many += (i > 0 ? "," : "") + application(bundle, bundle + 12, window());
            bundles.emplace_back(bundle);
        }
        add(10, R"("Three hundred apps")", "Three hundred apps", { .applications = many }, "300 apps · 300 windows",
            bundles, "300 windows");
    }
    // The JSON escapes, one of them a surrogate pair, must decode to the same code points the C++
    // literal spells. The doubled combining marks stay as written.
    add(11, R"("\u05e9\u05dc\u05d5\u05dd \ud83d\udc69\u200d\ud83d\udcbb Cafe\u0301\u0301")",
        "\u05e9\u05dc\u05d5\u05dd \U0001F469\u200D\U0001F4BB Cafe\u0301\u0301", { .applications = edit },
        "1 app · 1 window", { "com.apple.TextEdit" }, "1 window");
    add(12, R"("Line\nbreak\tand\u0007bell")", "Line\nbreak\tand\abell", { .applications = edit }, "1 app · 1 window",
        { "com.apple.TextEdit" }, "1 window");
    // A name of only spaces is expected unchanged.
    add(13, R"("   ")", "   ", { .applications = edit }, "1 app · 1 window", { "com.apple.TextEdit" }, "1 window");
    // Desktop and window indexes at both ends of their range.
    add(14, R"("Far desktops")", "Far desktops",
        { .applications = application("com.apple.Terminal", "Terminal",
              R"({"desktop":{"displayID":"MAIN","index":9223372036854775807},"frame":[[0,0],[600,400]],)"
              R"("index":9223372036854775807,"isFullscreen":false,"isMinimized":false,)"
              R"("normalizedFrame":[[0,0],[0.4,0.4]],"tabs":[{},{}]},)"
              R"({"desktop":{"displayID":"MAIN","index":-9223372036854775808},"frame":[[700,0],[600,400]],)"
              R"("index":-9223372036854775808,"isFullscreen":false,"isMinimized":false,)"
              R"("normalizedFrame":[[0.5,0],[0.4,0.4]]})"),
            .snapshot = R"(,"desktops":[{"displayID":"MAIN","index":9223372036854775807},)"
                        R"({"displayID":"MAIN","index":-9223372036854775808}])" },
        "1 app · 2 windows · 2 desktops · 2 tabs", { "com.apple.Terminal" }, "2 windows", "2 desktops");
    // Huge, negative and zero sizes, and a display of scale 0, still load, and the summary counts
    // both windows.
    add(15, R"("Absurd frames")", "Absurd frames",
        { .applications = application("com.apple.TextEdit", "TextEdit",
              window("", "[[1e308,-1e308],[1e308,1e308]]") + "," + window("", "[[0,0],[-100,-100]]")),
            .displays
            = R"({"frame":[[0,0],[0,0]],"id":"MAIN","isPrimary":true,"scale":0,"visibleFrame":[[0,0],[-1,-1]]})" },
        "1 app · 2 windows", { "com.apple.TextEdit" }, "2 windows");
    // With no applications the summary reads "0 apps · 0 windows", and a date after `now` is
    // worded as "in 974 yr." on both card and sheet.
    add(16, R"("Saved in the future")", "Saved in the future",
        { .applications = "", .updatedAt = "2999-01-01T00:00:00Z" }, "0 apps · 0 windows", {}, "0 windows");
    out.back().cardDate = "saved in 974 yr.";
    out.back().sheetSaved = "Saved in 974 yr.";
    // The earliest possible date gives "2025 yr. ago".
    add(17, R"("Saved in year one")", "Saved in year one", { .applications = "", .updatedAt = "0001-01-01T00:00:00Z" },
        "0 apps · 0 windows", {}, "0 windows");
    out.back().cardDate = "saved 2025 yr. ago";
    out.back().sheetSaved = "Saved 2025 yr. ago";
    // lastRestoredAt lies 61 minutes before `now`. The card then shows the restore instead of the
    // save, rounded to "1 hr.", and the sheet gains a last-restored line.
    add(18, R"("Restored lately")", "Restored lately",
        { .applications = edit, .top = R"(,"lastRestoredAt":"2025-06-04T08:59:00Z")" }, "1 app · 1 window",
        { "com.apple.TextEdit" }, "1 window");
    out.back().cardDate = "restored 1 hr. ago";
    out.back().sheetLastRestored = "Last restored 1 hr. ago";
    // Keys no record has, at every level.
    add(19, R"("Unknown keys")", "Unknown keys",
        { .applications = application("com.apple.TextEdit", "TextEdit", window(R"(,"zz":{"a":[1,null]})"), R"(,"x":1)"),
            .top = R"(,"comment":"kept by hand")",
            .snapshot = R"(,"weather":"fine")" },
        "1 app · 1 window", { "com.apple.TextEdit" }, "1 window");
    // An empty name is expected as an empty text.
    add(20, R"("")", "", { .applications = edit }, "1 app · 1 window", { "com.apple.TextEdit" }, "1 window");
    // The length 17 keeps the NUL inside the std::string: "Nul" is 3, the NUL is 1 and "in the
    // middle" is 13. Without it the text would end at the NUL.
    add(23, R"("Nul\u0000in the middle")", std::string("Nul\0in the middle", 17), { .applications = edit },
        "1 app · 1 window", { "com.apple.TextEdit" }, "1 window");
    // An unknown icon and colour, and the empty ones below, still leave the file readable with the
    // same counts.
    add(21, R"("Unknown icon and colour")", "Unknown icon and colour",
        { .applications = edit, .icon = "no.such.symbol", .color = "chartreuse" }, "1 app · 1 window",
        { "com.apple.TextEdit" }, "1 window");
    add(22, R"("No icon or colour")", "No icon or colour", { .applications = edit, .icon = "", .color = "" },
        "1 app · 1 window", { "com.apple.TextEdit" }, "1 window");
    return out;
}

// Every damaged file starts from the same good file with identifier 90. replaced() swaps only the
// first match of `from`, and when `from` is absent it returns the text as it was.
inline std::vector<Damaged> damaged()
{
    const std::string good = written({ .id = identifier(90),
        .nameJson = R"("Damaged")",
        .applications = application("com.apple.TextEdit", "TextEdit", window()) });
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    // Each entry breaks one rule: a name that is a number, an index past 64 bits, an infinite
    // frame, a day February lacks, schema 3, a lone surrogate, and the first half of the bytes.
    // The last two `says` texts stop partway through their sentence.
    return {
        { "name-a-number.json", replaced(R"("name":"Damaged")", R"("name":5)"),
            "The workspace file is not valid: \"name\" must be a string." },
        { "index-too-large.json", replaced(R"("index":0)", R"("index":99999999999999999999)"),
            "The workspace file is not valid: \"snapshot.applications[0].windows[0].index\" is out of range." },
        { "infinite-frame.json", replaced("[[100,100],[600,400]]", "[[1e999,100],[600,400]]"),
            "The workspace file is not valid: \"snapshot.applications[0].windows[0].frame\" is out of range." },
        { "no-date.json", replaced("2025-03-04T10:00:00Z", "2025-02-30T10:00:00Z"),
            "The workspace file is not valid: \"updatedAt\" is not a valid date." },
        { "newer.json", replaced(R"("schemaVersion":2)", R"("schemaVersion":3)"),
            "Unsupported workspace schema v3; this build supports v2." },
        { "lone-surrogate.json", replaced(R"("name":"Damaged")", R"("name":"Lone \ud800 surrogate")"),
            "The workspace file is not valid: it is not JSON (lone high surrogate" },
        { "cut-short.json", good.substr(0, good.size() / 2), "The workspace file is not valid: it is not JSON" },
    };
}

} // namespace kavelo::testing::shapes
