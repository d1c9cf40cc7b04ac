#pragma once

#include "base/Geometry.h"
#include "base/Timestamp.h"
#include "base/Url.h"
#include "engine/model/CleanSlateMode.h"
#include "engine/model/Workspace.h"

#include <simdjson.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The parts of the quick way to read a workspace file (WorkspaceFastDecoder), straight from
// simdjson's parsed document: each reads a value exactly as the store's own decoding does, or
// throws NotExact wherever it cannot be sure to (see WorkspaceFastDecoder.h for what that
// leaves to the exact path). A reader that keeps less than the whole record (the library's list
// form) reads through the same parts, and checks with the `check` ones what it does not keep, so
// that it accepts exactly the files the whole reading accepts.
namespace kavelo::WorkspaceFastReader {

using Element = simdjson::dom::element;

// Thrown wherever this reader cannot be sure to read as the exact path does.
struct NotExact { };

[[noreturn]] void notExact();

// The document of a file's bytes, parsed by this thread's parser into its own buffers (valid until
// the thread's next parse); none for a text the quick path leaves to the exact path as a whole
// (not JSON, too deep, above a megabyte, or one that may hold the number "-0").
std::optional<Element> parse(std::string_view bytes);

// The members of an object that a record reads, by key; a key given twice keeps its last value,
// as the JSON reader does. Other keys are passed over. The keys are listed in byte order, the
// order the files are written in, and each is looked for from the one after the last found, so
// that a written file's members are found at the first try.
template <std::size_t N> class Members {
public:
    Members(Element value, const std::array<std::string_view, N>& keys)
    {
        if (value.type() != simdjson::dom::element_type::OBJECT)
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
    Element required(std::size_t i) const
    {
        if (!m_present[i] || m_values[i].type() == simdjson::dom::element_type::NULL_VALUE)
            notExact();
        return m_values[i];
    }
    // A member that may be missing or null: none then.
    std::optional<Element> optional(std::size_t i) const
    {
        if (!m_present[i] || m_values[i].type() == simdjson::dom::element_type::NULL_VALUE)
            return std::nullopt;
        return m_values[i];
    }

private:
    std::array<Element, N> m_values {};
    std::array<bool, N> m_present {};
};

std::string_view stringView(Element value);
std::string readString(Element value);
bool readBool(Element value);
// A number as a double: a plain integer, or a number that is not whole (a whole one written with
// a fraction or exponent keeps its text in the JSON tree and is left to the exact path).
double readDouble(Element value);
std::int64_t readInteger(Element value, std::int64_t minimum, std::int64_t maximum);
std::int64_t readInt64(Element value);
Timestamp readTimestamp(Element value);
Url readUrl(Element value);
// The text of an address that readUrl reads, without making the address.
std::string_view checkUrl(Element value);
Rect readRect(Element value);
// The items of an array.
simdjson::dom::array arrayOf(Element value);

template <class Read> auto readArray(Element value, Read read)
{
    const simdjson::dom::array array = arrayOf(value);
    std::vector<decltype(read(value))> items;
    items.reserve(array.size());
    for (const Element item : array)
        items.push_back(read(item));
    return items;
}

template <class T, class Read> std::optional<T> optionalOf(const std::optional<Element>& value, Read read)
{
    if (!value)
        return std::nullopt;
    return read(*value);
}

// The records of a workspace file, and their keys (in byte order).
inline constexpr std::array<std::string_view, 3> desktopKeys { "displayID", "index", "uuid" };
inline constexpr std::array<std::string_view, 2> tabKeys { "documentURL", "title" };
inline constexpr std::array<std::string_view, 3> contextWindowKeys { "sourceWindowID", "sourceWindowIndex", "urls" };
inline constexpr std::array<std::string_view, 2> contextKeys { "adapter", "windows" };
inline constexpr std::array<std::string_view, 12> windowKeys { "desktop", "displayID", "documentURL", "frame",
    "fullscreenConfirmed", "index", "isFullscreen", "isMinimized", "normalizedFrame", "subrole", "tabs", "title" };
inline constexpr std::array<std::string_view, 5> applicationKeys { "applicationURL", "bundleIdentifier", "context",
    "name", "windows" };
inline constexpr std::array<std::string_view, 5> snapshotKeys { "applications", "capturedAt", "desktops", "displays",
    "notes" };

DesktopSnapshot readDesktop(Element value);
DisplaySnapshot readDisplay(Element value);
TabSnapshot readTab(Element value);
// What readTab reads, without making the tab.
void checkTab(Element value);
ContextWindow readContextWindow(Element value);
AppContext readContext(Element value);
WindowSnapshot readWindow(Element value);
ApplicationSnapshot readApplication(Element value);
// The notes of a snapshot, read whole or only checked.
std::vector<std::string> readNotes(Element value);
void checkNotes(Element value);
std::optional<CleanSlateMode> readCleanSlate(const std::optional<Element>& value);

// The workspace of a document, its snapshot read by `readSnapshot` (the whole one, or a reader's
// own form of it), before the schema migration: the versions the migration takes only (1 and 2).
template <class ReadSnapshot> Workspace readWorkspace(Element value, ReadSnapshot readSnapshot)
{
    const Members<10> m(value,
        { "cleanSlate", "color", "createdAt", "icon", "id", "lastRestoredAt", "name", "schemaVersion", "snapshot",
            "updatedAt" });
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
    const std::optional<CleanSlateMode> cleanSlate = readCleanSlate(m.optional(0));
    WorkspaceSnapshot snapshot = readSnapshot(m.required(8));

    Workspace workspace(*id, std::move(name), std::move(icon), std::move(color), std::move(snapshot));
    workspace.schemaVersion = schemaVersion;
    workspace.createdAt = createdAt;
    workspace.updatedAt = updatedAt;
    workspace.lastRestoredAt = lastRestoredAt;
    workspace.cleanSlate = cleanSlate;
    return workspace;
}

} // namespace kavelo::WorkspaceFastReader
