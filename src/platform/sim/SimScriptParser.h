#pragma once

// The script shapes the simulated script host understands, one strict parser each
// (SimScriptParser.cpp). Private to the simulated desktop: SimScriptHost::begin tries them in turn.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavelo::sim {

// What a browser capture prints for a window whose tabs it must not read.
inline constexpr std::string_view privateWindowMarker = "__KAVELO_PRIVATE_WINDOW__";

// What one script asks of its application.
struct ScriptRequest {
    enum class Kind {
        FinderCapture,
        FinderRestore,
        BrowserCapture,
        BrowserRestore,
        SafariCapture,
        SafariNewWindow,
        SafariTabs
    };
    struct Statement {
        enum class What { NewWindow, SetActiveTab, NewTab, SetCurrentTab };
        What what = What::NewWindow;
        std::int64_t window = 0; // 1-based, for the browser's statements
        std::string url;
    };

    Kind kind = Kind::FinderCapture;
    std::string application; // the scripting name
    std::string folder; // the file manager's restore
    std::vector<std::int64_t> allowedIDs; // Safari's capture
    std::string url; // Safari's new window
    std::int64_t windowID = 0; // Safari's tabs
    std::vector<Statement> statements;
};

// A script that is not of a parser's shape. `at` is the furthest position the parser matched up
// to: the host reports a script that no shape takes as a syntax error at the furthest position of
// all.
struct ScriptRefusal {
    std::size_t at = 0;
};

using ParsedScript = std::variant<ScriptRequest, ScriptRefusal>;

// One parser per shape. Each reads the whole script or refuses it; none has an effect.
//
// The captures start with the list-joining handler, then "tell application <name>" and the body
// of the capture: the file manager's ("Finder"), Safari's (with the identifiers of the windows it
// may read) or a browser's (any other name).
ParsedScript parseFinderCapture(std::string_view script);
ParsedScript parseSafariCapture(std::string_view script);
ParsedScript parseBrowserCapture(std::string_view script);
// The file manager's restore: one new window showing one folder.
ParsedScript parseFinderRestore(std::string_view script);
// Safari: a new window with one address; the tabs of a window by its identifier.
ParsedScript parseSafariNewWindow(std::string_view script);
ParsedScript parseSafariTabs(std::string_view script);
// A Chromium-family browser's restore: new windows, active tabs' addresses and new tabs.
ParsedScript parseBrowserRestore(std::string_view script);

} // namespace kavelo::sim
