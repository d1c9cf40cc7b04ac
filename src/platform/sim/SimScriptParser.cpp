// The strict parsers of the script shapes the simulated script host understands.
#include "platform/sim/SimScriptParser.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kavelo::sim {

namespace {

using Kind = ScriptRequest::Kind;
using Statement = ScriptRequest::Statement;
using What = Statement::What;

// Only the restore accepts just these four names; the capture parser accepts any application name
// other than "Finder" and "Safari".
bool isBrowserName(std::string_view name)
{
    return name == "Google Chrome" || name == "Brave Browser" || name == "Microsoft Edge" || name == "Arc";
}

// Each capture script must begin with this handler, byte for byte, because Parser::take compares
// the script against it character by character.
const std::string joinListHandler = "on joinList(lst, delim)\n"
                                    "    set {tid, AppleScript's text item delimiters} to {AppleScript's text item "
                                    "delimiters, delim}\n"
                                    "    set out to lst as text\n"
                                    "    set AppleScript's text item delimiters to tid\n"
                                    "    return out\n"
                                    "end joinList\n";

// The expected lines that fill `b`: it starts as "@" and becomes "@x1,y1,x2,y2" only when reading
// the bounds succeeds. `reference` is spliced into the bounds read, such as "Finder window i" or
// "w".
std::string boundsLines(std::string_view reference)
{
    return "        set b to \"@\"\n"
           "        try\n"
           "            set {x1, y1, x2, y2} to bounds of "
        + std::string(reference)
        + "\n"
          "            set b to \"@\" & x1 & \",\" & y1 & \",\" & x2 & \",\" & y2\n"
          "        end try\n";
}

// The expected Finder capture after its header: one line per window, giving the bounds text, a
// tab, then the target's URL (empty when reading it fails), ending with "end tell" and the join.
const std::string finderCaptureBody = "    set out to {}\n"
                                      "    repeat with i from 1 to (count of Finder windows)\n"
    + boundsLines("Finder window i")
    + "        set p to \"\"\n"
      "        try\n"
      "            set p to URL of (target of Finder window i)\n"
      "        end try\n"
      "        set end of out to b & (ASCII character 9) & p\n"
      "    end repeat\n"
      "end tell\n"
      "return my joinList(out, linefeed)";

// A window whose mode is not "normal" reports the private-window marker instead of its tabs. A
// normal window whose tab addresses cannot be read reports its bounds text alone.
const std::string browserCaptureBody = "    set out to {}\n"
                                       "    repeat with w in windows\n"
    + boundsLines("w")
    + "        set m to \"\"\n"
      "        try\n"
      "            set m to mode of w\n"
      "        end try\n"
      "        if m is \"normal\" then\n"
      "            try\n"
      "                set end of out to b & (ASCII character 9) & my joinList(URL of every tab of w, ASCII "
      "character 9)\n"
      "            on error\n"
      "                set end of out to b\n"
      "            end try\n"
      "        else\n"
      "            set end of out to b & (ASCII character 9) & \""
    + std::string(privateWindowMarker)
    + "\"\n"
      "        end if\n"
      "    end repeat\n"
      "end tell\n"
      "return my joinList(out, linefeed)";

// This follows the "set allowedIDs to {...}" line. Windows whose id is not in the list are
// skipped, and a window whose tabs cannot be read is dropped silently.
const std::string safariCaptureBody = "    set out to {}\n"
                                      "    repeat with w in windows\n"
                                      "        if (id of w) is in allowedIDs then\n"
                                      "            try\n"
                                      "                set end of out to ((id of w) as text) & (ASCII character 9) & "
                                      "my joinList(URL of every tab of w, ASCII character 9)\n"
                                      "            end try\n"
                                      "        end if\n"
                                      "    end repeat\n"
                                      "end tell\n"
                                      "return my joinList(out, linefeed)";

// A cursor over the script. Every match either consumes exactly what it names or fails, and the
// furthest position any match reached is kept for the error message.
class Parser {
public:
    explicit Parser(std::string_view text)
        : m_text(text)
    {
    }

    std::size_t furthest() const { return m_furthest; }
    bool atEnd() const { return m_position == m_text.size(); }

    // Counts the matching prefix and records how far it got even when the match fails, so the
    // error position points at the first differing character. For example, with "tell app X" left
    // and "tell application " expected, 8 characters match: furthest becomes position+8, and the
    // position itself stays put.
    bool take(std::string_view expected)
    {
        const std::string_view rest = m_text.substr(m_position);
        std::size_t common = 0;
        while (common < expected.size() && common < rest.size() && rest[common] == expected[common])
            ++common;
        reach(m_position + common);
        if (common != expected.size())
            return false;
        m_position += common;
        return true;
    }

    // A text literal: a double quote, then anything up to the first double quote that no
    // backslash escapes. Escapes: \" \\ \n \r \t; any other is an error.
    std::optional<std::string> literal()
    {
        // There is no opening quote here, so nothing is consumed; only the current position is
        // recorded as reached.
        if (m_position >= m_text.size() || m_text[m_position] != '"') {
            reach(m_position);
            return std::nullopt;
        }
        std::string value;
        std::size_t at = m_position + 1;
        while (at < m_text.size()) {
            const char c = m_text[at];
            // A closing quote moves the position just past it, making it the end of the literal.
            if (c == '"') {
                m_position = at + 1;
                reach(m_position);
                return value;
            }
            if (c == '\\') {
                // A backslash as the very last character leaves the literal unclosed.
                if (at + 1 >= m_text.size())
                    break;
                const char escaped = m_text[at + 1];
                switch (escaped) {
                case '"':
                case '\\':
                    value += escaped;
                    break;
                case 'n':
                    value += '\n';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case 't':
                    value += '\t';
                    break;
                default:
                    // An unknown escape such as \q sets the error position at its backslash.
                    reach(at);
                    return std::nullopt;
                }
                at += 2;
                continue;
            }
            value += c;
            ++at;
        }
        // There is no closing quote, so the error position is the end of the script.
        reach(m_text.size());
        return std::nullopt; // never closed
    }

    // Decimal digits, as a number that fits 32 bits unsigned.
    std::optional<std::int64_t> integer()
    {
        std::size_t at = m_position;
        std::int64_t value = 0;
        // At most 10 digits are read. That is enough for 4294967295 and keeps the int64
        // accumulator far from overflow.
        while (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9' && at - m_position < 10) {
            value = value * 10 + (m_text[at] - '0');
            ++at;
        }
        reach(at);
        // The call fails on no digits, on a value above 0xFFFFFFFF (such as "4294967296"), or when
        // an 11th digit follows. Leading zeros within 10 digits still pass. On failure the
        // position stays put, but furthest has already moved past the digits read.
        if (at == m_position || value > 0xFFFFFFFFll || (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9'))
            return std::nullopt;
        m_position = at;
        return value;
    }

private:
    // Only ever grows, so a later, shorter attempt cannot hide an earlier deeper match.
    void reach(std::size_t position) { m_furthest = std::max(m_furthest, position); }

    std::string_view m_text;
    std::size_t m_position = 0;
    std::size_t m_furthest = 0;
};

// "tell application <name>" and its line feed: the name.
std::optional<std::string> tellLine(Parser& p)
{
    if (!p.take("tell application "))
        return std::nullopt;
    auto name = p.literal();
    // The closing quote of the name must be followed directly by a line feed; no spaces are
    // allowed.
    if (!name || !p.take("\n"))
        return std::nullopt;
    return name;
}

// The captures' first lines: the list-joining handler, then the tell line.
std::optional<std::string> captureHeader(Parser& p)
{
    if (!p.take(joinListHandler))
        return std::nullopt;
    return tellLine(p);
}

// "{}" or "{1,2,3}": Safari's capture's window identifiers.
std::optional<std::vector<std::int64_t>> identifierList(Parser& p)
{
    std::vector<std::int64_t> ids;
    // The caller has already consumed the "{", so an immediate "}" means an empty list.
    if (p.take("}"))
        return ids;
    while (true) {
        const auto id = p.integer();
        if (!id)
            return std::nullopt;
        ids.push_back(*id);
        // After each number, either "}" or "," must follow with no spaces, so "{1, 2}" fails at
        // the space.
        if (p.take("}"))
            return ids;
        if (!p.take(","))
            return std::nullopt;
    }
}

// One line of Safari's tabs script: the current tab's address (first line only) or a new tab.
std::optional<Statement> safariTabStatement(Parser& p, bool first)
{
    Statement statement;
    // Setting the current tab is accepted only as the first statement; every later line must be a
    // new tab. A failed partial match here still moves furthest, then the new-tab form is tried
    // from the same position.
    if (first && p.take("set URL of current tab of targetWindow to ")) {
        statement.what = What::SetCurrentTab;
        auto url = p.literal();
        if (!url || !p.take("\n"))
            return std::nullopt;
        statement.url = std::move(*url);
        return statement;
    }
    if (!p.take("make new tab at end of tabs of targetWindow with properties {URL:"))
        return std::nullopt;
    statement.what = What::NewTab;
    auto url = p.literal();
    if (!url || !p.take("}\n"))
        return std::nullopt;
    statement.url = std::move(*url);
    return statement;
}

// One line of a browser's restore: a new window, the active tab's address of a window, or a new
// tab of a window (windows by 1-based index).
std::optional<Statement> browserStatement(Parser& p)
{
    Statement statement;
    // The alternatives are tried in turn. This works because take either consumes all it names or
    // nothing. None of these lines is indented.
    if (p.take("make new window\n")) {
        statement.what = What::NewWindow;
        return statement;
    }
    if (p.take("set URL of active tab of window ")) {
        statement.what = What::SetActiveTab;
        // The 1-based index is only parsed here; a 0 or out-of-range window passes parsing
        // unchecked.
        const auto window = p.integer();
        if (!window || !p.take(" to "))
            return std::nullopt;
        auto url = p.literal();
        if (!url || !p.take("\n"))
            return std::nullopt;
        statement.window = *window;
        statement.url = std::move(*url);
        return statement;
    }
    if (p.take("make new tab at end of tabs of window ")) {
        statement.what = What::NewTab;
        const auto window = p.integer();
        if (!window || !p.take(" with properties {URL:"))
            return std::nullopt;
        auto url = p.literal();
        if (!url || !p.take("}\n"))
            return std::nullopt;
        statement.window = *window;
        statement.url = std::move(*url);
        return statement;
    }
    return std::nullopt;
}

// The refusal carries the furthest position any match reached, not the current one, so it names
// where the script first stopped matching.
ScriptRefusal refused(const Parser& p)
{
    return ScriptRefusal { p.furthest() };
}

ScriptRequest request(Kind kind, std::string application)
{
    ScriptRequest request;
    request.kind = kind;
    request.application = std::move(application);
    return request;
}

} // namespace

// A quoted text between `prefix` and `suffix`, then the end of the script.
std::optional<std::string> literalToTheEnd(Parser& p, std::string_view prefix, std::string_view suffix)
{
    // No line feed is allowed after `suffix`: the script must end exactly there.
    if (!p.take(prefix))
        return std::nullopt;
    auto text = p.literal();
    if (!text || !p.take(suffix) || !p.atEnd())
        return std::nullopt;
    return text;
}

// Statements read by `statement` up to "end tell" and the end of the script, into `result`.
template <typename ReadStatement>
ParsedScript statementsToTheEnd(Parser& p, ScriptRequest result, ReadStatement statement)
{
    // "end tell" is tried before each statement, so zero statements are allowed. Any text that is
    // neither "end tell" nor a valid statement refuses the whole script.
    while (!p.take("end tell")) {
        auto next = statement();
        if (!next)
            return refused(p);
        result.statements.push_back(std::move(*next));
    }
    // Anything after "end tell", even a line feed, is refused.
    if (!p.atEnd())
        return refused(p);
    return result;
}

ParsedScript parseFinderCapture(std::string_view script)
{
    Parser p(script);
    const auto name = captureHeader(p);
    // A header that failed yields nullopt, which compares unequal to "Finder", so a broken header
    // also refuses.
    if (name != "Finder" || !p.take(finderCaptureBody) || !p.atEnd())
        return refused(p);
    return request(Kind::FinderCapture, *name);
}

ParsedScript parseSafariCapture(std::string_view script)
{
    Parser p(script);
    const auto name = captureHeader(p);
    if (name != "Safari" || !p.take("    set allowedIDs to {"))
        return refused(p);
    auto ids = identifierList(p);
    if (!ids || !p.take("\n") || !p.take(safariCaptureBody) || !p.atEnd())
        return refused(p);
    ScriptRequest result = request(Kind::SafariCapture, *name);
    result.allowedIDs = std::move(*ids);
    return result;
}

ParsedScript parseBrowserCapture(std::string_view script)
{
    Parser p(script);
    const auto name = captureHeader(p);
    // Any name except the file manager and Safari reaches the browser body here, unlike the
    // restore, which checks isBrowserName.
    if (!name || *name == "Finder" || *name == "Safari" || !p.take(browserCaptureBody) || !p.atEnd())
        return refused(p);
    return request(Kind::BrowserCapture, *name);
}

ParsedScript parseFinderRestore(std::string_view script)
{
    Parser p(script);
    const auto name = tellLine(p);
    // When the name is not "Finder", literalToTheEnd is never called, so the error position stays
    // at the end of the tell line.
    auto folder = name == "Finder"
        ? literalToTheEnd(p, "    set target of (make new Finder window) to (POSIX file ", " as alias)\nend tell")
        : std::nullopt;
    if (!folder)
        return refused(p);
    ScriptRequest result = request(Kind::FinderRestore, *name);
    result.folder = std::move(*folder);
    return result;
}

ParsedScript parseSafariNewWindow(std::string_view script)
{
    Parser p(script);
    const auto name = tellLine(p);
    auto url = name == "Safari" ? literalToTheEnd(
                   p, "    make new document with properties {URL:", "}\n    return id of front window\nend tell")
                                : std::nullopt;
    if (!url)
        return refused(p);
    ScriptRequest result = request(Kind::SafariNewWindow, *name);
    result.url = std::move(*url);
    return result;
}

ParsedScript parseSafariTabs(std::string_view script)
{
    Parser p(script);
    const auto name = tellLine(p);
    // Unlike the browser and file-manager restores, no indentation precedes this line or the tab
    // lines that follow.
    if (name != "Safari" || !p.take("set targetWindow to first window whose id is "))
        return refused(p);
    const auto id = p.integer();
    if (!id || !p.take("\n"))
        return refused(p);
    ScriptRequest result = request(Kind::SafariTabs, *name);
    result.windowID = *id;
    bool first = true;
    // std::exchange hands true to the first statement only and false to every later one, which
    // limits setting the current tab to the first line.
    return statementsToTheEnd(p, std::move(result), [&] { return safariTabStatement(p, std::exchange(first, false)); });
}

ParsedScript parseBrowserRestore(std::string_view script)
{
    Parser p(script);
    const auto name = tellLine(p);
    if (!name || !isBrowserName(*name))
        return refused(p);
    // The restore requires one of the four browser names before any statement is read.
    return statementsToTheEnd(p, request(Kind::BrowserRestore, *name), [&] { return browserStatement(p); });
}

} // namespace kavelo::sim
