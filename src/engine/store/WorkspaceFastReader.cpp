/*
 * Reads simdjson elements into the workspace model value by value, so that a file is accepted only
 * where the reading matches the exact path's. parse copies the bytes into a padded thread-local
 * buffer and parses them with a thread-local parser. Each reader checks an element's type and
 * range before converting it, and calls notExact at the first doubt, which ends the whole reading.
 * Record readers take their members from Members by index into the header's key arrays, and the
 * check functions test the same values without building them.
 */
#include "engine/store/WorkspaceFastReader.h"

#include "base/JsonReader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace kavelo::WorkspaceFastReader {

namespace {

using simdjson::dom::element_type;

// Deeper than any workspace file: a deeper text is left to the exact path, which applies the
// reader's own limit.
constexpr std::size_t maximumDepth = 32;
// A text above this is left to the exact path, so that the kept buffers stay small.
constexpr std::size_t maximumSize = std::size_t { 1 } << 20;

} // namespace

void notExact()
{
    throw NotExact {};
}

std::optional<Element> parse(std::string_view bytes)
{
    // simdjson reads "-0" as the integer 0; the JSON tree keeps its sign.
    if (bytes.size() > maximumSize || mayHoldNegativeZero(bytes))
        return std::nullopt;
    // Kept from file to file, so that a scan allocates them once.
    thread_local simdjson::dom::parser parser = [] {
        simdjson::dom::parser made;
        // The parser starts with room for a 64 KiB text and nesting to maximumDepth, so a deeper
        // document fails to parse and gives none. A failed allocation here throws std::bad_alloc
        // out of parse instead.
        if (made.allocate(std::size_t { 1 } << 16, maximumDepth) != simdjson::SUCCESS)
            throw std::bad_alloc();
        return made;
    }();
    thread_local std::vector<char> padded;
    // simdjson reads a little past the text's end, so it reads a copy with room after it.
    if (padded.size() < bytes.size() + simdjson::SIMDJSON_PADDING)
        padded.resize(bytes.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(padded.data(), bytes.data(), bytes.size());
    Element document;
    // The length passed is the text's own, so bytes a longer earlier text left in the buffer lie
    // beyond it. false keeps simdjson from making its own padded copy.
    if (parser.parse(padded.data(), bytes.size(), false).get(document) != simdjson::SUCCESS)
        return std::nullopt;
    return document;
}

std::string_view stringView(Element value)
{
    // The type is checked before the conversion, so that a wrong type ends the reading as
    // NotExact.
    if (value.type() != element_type::STRING)
        notExact();
    return std::string_view(value);
}

std::string readString(Element value)
{
    return std::string(stringView(value));
}

bool readBool(Element value)
{
    if (value.type() != element_type::BOOL)
        notExact();
    return bool(value);
}

double readDouble(Element value)
{
    // An integer is taken as it is, so 2 gives 2.0. A double is taken only when it is finite and
    // not whole: 1.5 is read, while 2.0 or 1e2 ends the reading. Any other type, such as an
    // unsigned integer above int64's range, ends it too.
    if (value.type() == element_type::INT64)
        return static_cast<double>(std::int64_t(value));
    if (value.type() != element_type::DOUBLE)
        notExact();
    const double number = double(value);
    if (!std::isfinite(number) || std::trunc(number) == number)
        notExact();
    return number;
}

std::int64_t readInteger(Element value, std::int64_t minimum, std::int64_t maximum)
{
    // Only simdjson's INT64 type passes, so 7.0 ends the reading even where 7 is in range. For
    // example, readInteger(v, 0, 10) reads 7 but ends the reading on 11.
    if (value.type() != element_type::INT64)
        notExact();
    const auto number = std::int64_t(value);
    if (number < minimum || number > maximum)
        notExact();
    return number;
}

std::int64_t readInt64(Element value)
{
    return readInteger(value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

Timestamp readTimestamp(Element value)
{
    const auto time = Timestamp::parseIso8601(stringView(value));
    if (!time)
        notExact();
    return *time;
}

Url readUrl(Element value)
{
    auto url = Url::parse(stringView(value));
    if (!url)
        notExact();
    return std::move(*url);
}

std::string_view checkUrl(Element value)
{
    const std::string_view text = stringView(value);
    if (!Url::isValid(text))
        notExact();
    return text;
}

// Reads [[x, y], [width, height]]: for example, [[0, 0], [1440, 900]] gives Rect(0, 0, 1440, 900).
// Any other array length, or a part that is not a number, ends the reading.
Rect readRect(Element value)
{
    const auto pair = [](Element part) {
        const simdjson::dom::array numbers = arrayOf(part);
        if (numbers.size() != 2)
            notExact();
        // Both items exist once the size is 2, so their results are taken without an error check.
        return std::pair { readDouble(numbers.at(0).value_unsafe()), readDouble(numbers.at(1).value_unsafe()) };
    };
    const simdjson::dom::array parts = arrayOf(value);
    if (parts.size() != 2)
        notExact();
    const auto origin = pair(parts.at(0).value_unsafe());
    const auto size = pair(parts.at(1).value_unsafe());
    const Rect rect(origin.first, origin.second, size.first, size.second);
    if (!rect.isFinite())
        notExact();
    return rect;
}

simdjson::dom::array arrayOf(Element value)
{
    if (value.type() != element_type::ARRAY)
        notExact();
    return simdjson::dom::array(value);
}

DesktopSnapshot readDesktop(Element value)
{
    // Indices into desktopKeys: 0 displayID and 1 index are required, while 2 uuid may be missing
    // or null.
    const Members m(value, desktopKeys);
    return DesktopSnapshot(
        readString(m.required(0)), readInt64(m.required(1)), optionalOf<std::string>(m.optional(2), readString));
}

DisplaySnapshot readDisplay(Element value)
{
    // The keys are given inline in byte order. The constructor takes id (1), frame (0),
    // visibleFrame (4), scale (3) and isPrimary (2).
    const Members<5> m(value, { "frame", "id", "isPrimary", "scale", "visibleFrame" });
    return DisplaySnapshot(readString(m.required(1)), readRect(m.required(0)), readRect(m.required(4)),
        readDouble(m.required(3)), readBool(m.required(2)));
}

TabSnapshot readTab(Element value)
{
    const Members m(value, tabKeys);
    return TabSnapshot(optionalOf<std::string>(m.optional(1), readString), optionalOf<Url>(m.optional(0), readUrl));
}

// Makes the same type checks as readTab, but tests the address with Url::isValid where readTab
// parses it with Url::parse.
void checkTab(Element value)
{
    const Members m(value, tabKeys);
    if (const auto title = m.optional(1))
        stringView(*title);
    if (const auto documentURL = m.optional(0))
        checkUrl(*documentURL);
}

ContextWindow readContextWindow(Element value)
{
    const Members m(value, contextWindowKeys);
    const auto sourceWindowIndex = optionalOf<std::int64_t>(m.optional(1), readInt64);
    auto urls = readArray(m.required(2), readUrl);
    // The range is 0 to UINT32_MAX, so -1 or 4294967296 ends the reading and the cast never wraps.
    const auto sourceWindowID = optionalOf<std::uint32_t>(m.optional(0), [](Element id) {
        return static_cast<std::uint32_t>(readInteger(id, 0, std::numeric_limits<std::uint32_t>::max()));
    });
    return ContextWindow(sourceWindowIndex, sourceWindowID, std::move(urls));
}

AppContext readContext(Element value)
{
    const Members m(value, contextKeys);
    std::string adapter = readString(m.required(0));
    return AppContext(std::move(adapter), readArray(m.required(1), readContextWindow));
}

WindowSnapshot readWindow(Element value)
{
    // Indices into windowKeys: 0 desktop, 1 displayID, 2 documentURL, 3 frame, 4
    // fullscreenConfirmed, 5 index, 6 isFullscreen, 7 isMinimized, 8 normalizedFrame, 9 subrole,
    // 10 tabs, 11 title. Only frame, normalizedFrame, isMinimized, isFullscreen and index are
    // required.
    const Members m(value, windowKeys);
    auto tabs = optionalOf<std::vector<TabSnapshot>>(m.optional(10), [](Element v) { return readArray(v, readTab); });
    auto title = optionalOf<std::string>(m.optional(11), readString);
    auto subrole = optionalOf<std::string>(m.optional(9), readString);
    auto documentURL = optionalOf<Url>(m.optional(2), readUrl);
    const Rect frame = readRect(m.required(3));
    auto displayID = optionalOf<std::string>(m.optional(1), readString);
    auto desktop = optionalOf<DesktopSnapshot>(m.optional(0), readDesktop);
    const Rect normalizedFrame = readRect(m.required(8));
    const bool isMinimized = readBool(m.required(7));
    const bool isFullscreen = readBool(m.required(6));
    const auto fullscreenConfirmed = optionalOf<bool>(m.optional(4), readBool);
    const std::int64_t index = readInt64(m.required(5));
    WindowSnapshot window(std::move(title), std::move(subrole), std::move(documentURL), frame, std::move(displayID),
        std::move(desktop), normalizedFrame, isMinimized, isFullscreen, fullscreenConfirmed, index);
    // The constructor takes no tabs, so they are set after it.
    window.tabs = std::move(tabs);
    return window;
}

ApplicationSnapshot readApplication(Element value)
{
    // Indices into applicationKeys: 0 applicationURL, 1 bundleIdentifier, 2 context, 3 name, 4
    // windows. Of these, bundleIdentifier, name and windows are required.
    const Members m(value, applicationKeys);
    std::string bundleIdentifier = readString(m.required(1));
    std::string name = readString(m.required(3));
    auto applicationURL = optionalOf<Url>(m.optional(0), readUrl);
    auto windows = readArray(m.required(4), readWindow);
    auto context = optionalOf<AppContext>(m.optional(2), readContext);
    return ApplicationSnapshot(std::move(bundleIdentifier), std::move(name), std::move(applicationURL),
        std::move(windows), std::move(context));
}

std::vector<std::string> readNotes(Element value)
{
    return readArray(value, readString);
}

void checkNotes(Element value)
{
    // Each item must be a string; nothing is copied, and an empty array passes.
    for (const Element note : arrayOf(value))
        stringView(note);
}

std::optional<CleanSlateMode> readCleanSlate(const std::optional<Element>& value)
{
    // A missing or null value gives none, and a string that parseCleanSlateMode rejects ends the
    // reading.
    return optionalOf<CleanSlateMode>(value, [](Element v) {
        const auto mode = parseCleanSlateMode(stringView(v));
        if (!mode)
            notExact();
        return *mode;
    });
}

} // namespace kavelo::WorkspaceFastReader
