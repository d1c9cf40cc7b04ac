#include "engine/store/WorkspaceFastDecoder.h"

#include "base/JsonReader.h"
#include "engine/model/CleanSlateMode.h"

#include <simdjson.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace kavelo::WorkspaceFastDecoder {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Thrown wherever this reader cannot be sure to read as the exact path does; decode() turns it
// into none.
struct NotExact { };

[[noreturn]] void notExact()
{
    throw NotExact {};
}

// Deeper than any workspace file: a deeper text is left to the exact path, which applies the
// reader's own limit.
constexpr std::size_t maximumDepth = 32;
// A text above this is left to the exact path, so that the kept buffers stay small.
constexpr std::size_t maximumSize = std::size_t { 1 } << 20;

// The members of an object that a record reads, by key; a key given twice keeps its last value,
// as the JSON reader does. Other keys are passed over. The keys are listed in byte order, the
// order the files are written in, and each is looked for from the one after the last found, so
// that a written file's members are found at the first try.
template <std::size_t N> class Members {
public:
    Members(element value, const std::array<std::string_view, N>& keys)
    {
        if (value.type() != element_type::OBJECT)
            notExact();
        std::size_t next = 0;
        for (const auto field : simdjson::dom::object(value)) {
            for (std::size_t tried = 0; tried < N; ++tried) {
                const std::size_t i = next + tried < N ? next + tried : next + tried - N;
                if (field.key == keys[i]) {
                    m_values[i] = field.value;
                    m_present[i] = true;
                    next = i + 1 < N ? i + 1 : 0;
                    break;
                }
            }
        }
    }

    // A member that must be there and not null.
    element required(std::size_t i) const
    {
        if (!m_present[i] || m_values[i].type() == element_type::NULL_VALUE)
            notExact();
        return m_values[i];
    }
    // A member that may be missing or null: none then.
    std::optional<element> optional(std::size_t i) const
    {
        if (!m_present[i] || m_values[i].type() == element_type::NULL_VALUE)
            return std::nullopt;
        return m_values[i];
    }

private:
    std::array<element, N> m_values {};
    std::array<bool, N> m_present {};
};

std::string_view stringView(element value)
{
    if (value.type() != element_type::STRING)
        notExact();
    return std::string_view(value);
}

std::string readString(element value)
{
    return std::string(stringView(value));
}

bool readBool(element value)
{
    if (value.type() != element_type::BOOL)
        notExact();
    return bool(value);
}

// A number as a double: a plain integer, or a number that is not whole (a whole one written with
// a fraction or exponent keeps its text in the JSON tree and is left to the exact path).
double readDouble(element value)
{
    if (value.type() == element_type::INT64)
        return static_cast<double>(std::int64_t(value));
    if (value.type() != element_type::DOUBLE)
        notExact();
    const double number = double(value);
    if (!std::isfinite(number) || std::trunc(number) == number)
        notExact();
    return number;
}

std::int64_t readInteger(element value, std::int64_t minimum, std::int64_t maximum)
{
    if (value.type() != element_type::INT64)
        notExact();
    const auto number = std::int64_t(value);
    if (number < minimum || number > maximum)
        notExact();
    return number;
}

std::int64_t readInt64(element value)
{
    return readInteger(value, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

Timestamp readTimestamp(element value)
{
    const auto time = Timestamp::parseIso8601(stringView(value));
    if (!time)
        notExact();
    return *time;
}

Url readUrl(element value)
{
    auto url = Url::parse(stringView(value));
    if (!url)
        notExact();
    return std::move(*url);
}

Rect readRect(element value)
{
    const auto pair = [](element part) {
        if (part.type() != element_type::ARRAY)
            notExact();
        const simdjson::dom::array numbers(part);
        if (numbers.size() != 2)
            notExact();
        return std::pair { readDouble(numbers.at(0).value_unsafe()), readDouble(numbers.at(1).value_unsafe()) };
    };
    if (value.type() != element_type::ARRAY)
        notExact();
    const simdjson::dom::array parts(value);
    if (parts.size() != 2)
        notExact();
    const auto origin = pair(parts.at(0).value_unsafe());
    const auto size = pair(parts.at(1).value_unsafe());
    const Rect rect(origin.first, origin.second, size.first, size.second);
    if (!rect.isFinite())
        notExact();
    return rect;
}

template <class Read> auto readArray(element value, Read read)
{
    if (value.type() != element_type::ARRAY)
        notExact();
    const simdjson::dom::array array(value);
    std::vector<decltype(read(value))> items;
    items.reserve(array.size());
    for (const element item : array)
        items.push_back(read(item));
    return items;
}

template <class T, class Read> std::optional<T> optionalOf(const std::optional<element>& value, Read read)
{
    if (!value)
        return std::nullopt;
    return read(*value);
}

DesktopSnapshot readDesktop(element value)
{
    const Members<3> m(value, { "displayID", "index", "uuid" });
    return DesktopSnapshot(
        readString(m.required(0)), readInt64(m.required(1)), optionalOf<std::string>(m.optional(2), readString));
}

DisplaySnapshot readDisplay(element value)
{
    const Members<5> m(value, { "frame", "id", "isPrimary", "scale", "visibleFrame" });
    return DisplaySnapshot(readString(m.required(1)), readRect(m.required(0)), readRect(m.required(4)),
        readDouble(m.required(3)), readBool(m.required(2)));
}

TabSnapshot readTab(element value)
{
    const Members<2> m(value, { "documentURL", "title" });
    return TabSnapshot(optionalOf<std::string>(m.optional(1), readString), optionalOf<Url>(m.optional(0), readUrl));
}

ContextWindow readContextWindow(element value)
{
    const Members<3> m(value, { "sourceWindowID", "sourceWindowIndex", "urls" });
    const auto sourceWindowIndex = optionalOf<std::int64_t>(m.optional(1), readInt64);
    auto urls = readArray(m.required(2), readUrl);
    const auto sourceWindowID = optionalOf<std::uint32_t>(m.optional(0), [](element id) {
        return static_cast<std::uint32_t>(readInteger(id, 0, std::numeric_limits<std::uint32_t>::max()));
    });
    return ContextWindow(sourceWindowIndex, sourceWindowID, std::move(urls));
}

AppContext readContext(element value)
{
    const Members<2> m(value, { "adapter", "windows" });
    std::string adapter = readString(m.required(0));
    return AppContext(std::move(adapter), readArray(m.required(1), readContextWindow));
}

WindowSnapshot readWindow(element value)
{
    const Members<12> m(value,
        { "desktop", "displayID", "documentURL", "frame", "fullscreenConfirmed", "index", "isFullscreen", "isMinimized",
            "normalizedFrame", "subrole", "tabs", "title" });
    auto tabs = optionalOf<std::vector<TabSnapshot>>(m.optional(10), [](element v) { return readArray(v, readTab); });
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
    window.tabs = std::move(tabs);
    return window;
}

ApplicationSnapshot readApplication(element value)
{
    const Members<5> m(value, { "applicationURL", "bundleIdentifier", "context", "name", "windows" });
    std::string bundleIdentifier = readString(m.required(1));
    std::string name = readString(m.required(3));
    auto applicationURL = optionalOf<Url>(m.optional(0), readUrl);
    auto windows = readArray(m.required(4), readWindow);
    auto context = optionalOf<AppContext>(m.optional(2), readContext);
    return ApplicationSnapshot(std::move(bundleIdentifier), std::move(name), std::move(applicationURL),
        std::move(windows), std::move(context));
}

WorkspaceSnapshot readSnapshot(element value)
{
    const Members<5> m(value, { "applications", "capturedAt", "desktops", "displays", "notes" });
    WorkspaceSnapshot snapshot;
    snapshot.capturedAt = readTimestamp(m.required(1));
    snapshot.displays = readArray(m.required(3), readDisplay);
    snapshot.desktops
        = optionalOf<std::vector<DesktopSnapshot>>(m.optional(2), [](element v) { return readArray(v, readDesktop); });
    snapshot.notes
        = optionalOf<std::vector<std::string>>(m.optional(4), [](element v) { return readArray(v, readString); });
    snapshot.applications = readArray(m.required(0), readApplication);
    return snapshot;
}

Workspace readWorkspace(element value)
{
    const Members<10> m(value,
        { "cleanSlate", "color", "createdAt", "icon", "id", "lastRestoredAt", "name", "schemaVersion", "snapshot",
            "updatedAt" });
    // The versions the migration takes; any other is the exact path's to refuse.
    const std::int64_t schemaVersion = readInteger(m.required(7), 1, Workspace::currentSchemaVersion);
    const auto id = Uuid::parse(stringView(m.required(4)));
    if (!id)
        notExact();
    std::string name = readString(m.required(6));
    std::string icon = readString(m.required(3));
    std::string color = readString(m.required(1));
    const Timestamp createdAt = readTimestamp(m.required(2));
    const Timestamp updatedAt = readTimestamp(m.required(9));
    const auto lastRestoredAt = optionalOf<Timestamp>(m.optional(5), readTimestamp);
    const auto cleanSlate = optionalOf<CleanSlateMode>(m.optional(0), [](element v) {
        const auto mode = parseCleanSlateMode(stringView(v));
        if (!mode)
            notExact();
        return *mode;
    });
    WorkspaceSnapshot snapshot = readSnapshot(m.required(8));

    Workspace workspace(*id, std::move(name), std::move(icon), std::move(color), std::move(snapshot));
    workspace.schemaVersion = schemaVersion;
    workspace.createdAt = createdAt;
    workspace.updatedAt = updatedAt;
    workspace.lastRestoredAt = lastRestoredAt;
    workspace.cleanSlate = cleanSlate;
    return workspace;
}

} // namespace

std::optional<Workspace> decode(std::string_view bytes)
{
    // simdjson reads "-0" as the integer 0; the JSON tree keeps its sign.
    if (bytes.size() > maximumSize || mayHoldNegativeZero(bytes))
        return std::nullopt;
    // Kept from file to file, so that a scan allocates them once.
    thread_local simdjson::dom::parser parser = [] {
        simdjson::dom::parser made;
        if (made.allocate(std::size_t { 1 } << 16, maximumDepth) != simdjson::SUCCESS)
            throw std::bad_alloc();
        return made;
    }();
    thread_local std::vector<char> padded;
    // simdjson reads a little past the text's end, so it reads a copy with room after it.
    if (padded.size() < bytes.size() + simdjson::SIMDJSON_PADDING)
        padded.resize(bytes.size() + simdjson::SIMDJSON_PADDING);
    std::memcpy(padded.data(), bytes.data(), bytes.size());
    element document;
    if (parser.parse(padded.data(), bytes.size(), false).get(document) != simdjson::SUCCESS)
        return std::nullopt;
    try {
        return readWorkspace(document);
    } catch (const NotExact&) {
        return std::nullopt;
    }
}

} // namespace kavelo::WorkspaceFastDecoder
