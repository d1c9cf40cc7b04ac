/*
 * Converts workspaces, snapshots, applications and windows to and from JSON text. Writing builds a
 * JsonValue tree with one toJson overload per model type, leaving out optional fields that are
 * none, and hands it to JsonWriter. Reading parses the bytes with JsonReader, then walks the tree
 * with one read function per type, each given the value and its KeyPath; ObjectReader fetches
 * required and optional members. Any wrong, missing or out-of-range value throws a Decoding Error
 * through fail, naming the key path, so the first bad value in reading order stops decoding.
 */
#include "engine/model/WorkspaceCoding.h"

#include "base/Error.h"
#include "base/JsonReader.h"
#include "base/JsonValue.h"
#include "base/JsonWriter.h"

#include <cmath>
#include <limits>
#include <utility>

namespace kavelo::WorkspaceCoding {

namespace {

// Writing.

JsonValue toJson(const ContextWindow& window);
// Declared ahead because toJsonArray finds toJson by ordinary lookup at its own definition;
// argument-dependent lookup searches namespace kavelo, not this one, so overloads defined after it
// would not be found.
JsonValue toJson(const WindowSnapshot& window);
JsonValue toJson(const ApplicationSnapshot& application);

// Example: origin (10, 20) and size (800, 600) give [[10, 20], [800, 600]], the only shape
// readRect accepts.
JsonValue toJson(const Rect& rect)
{
    return JsonValue::Array { JsonValue::Array { rect.origin.x, rect.origin.y },
        JsonValue::Array { rect.size.width, rect.size.height } };
}

JsonValue toJson(const DesktopSnapshot& desktop)
{
    // The uuid key is left out when none; readDesktop reads it as optional.
    JsonValue object = JsonValue::object();
    object.set("displayID", desktop.displayID);
    object.set("index", desktop.index);
    if (desktop.uuid)
        object.set("uuid", *desktop.uuid);
    return object;
}

JsonValue toJson(const DisplaySnapshot& display)
{
    JsonValue object = JsonValue::object();
    object.set("frame", toJson(display.frame));
    object.set("id", display.id);
    object.set("isPrimary", display.isPrimary);
    object.set("scale", display.scale);
    object.set("visibleFrame", toJson(display.visibleFrame));
    return object;
}

JsonValue toJson(const TabSnapshot& tab)
{
    // A tab with neither title nor document is written as an empty object.
    JsonValue object = JsonValue::object();
    if (tab.documentURL)
        object.set("documentURL", tab.documentURL->text());
    if (tab.title)
        object.set("title", *tab.title);
    return object;
}

JsonValue toJson(const Url& url)
{
    return url.text();
}

// Keeps element order; each element goes through the toJson overload for its type.
template <class T> JsonValue toJsonArray(const std::vector<T>& items)
{
    JsonValue array = JsonValue::array();
    for (const auto& item : items)
        array.append(toJson(item));
    return array;
}

JsonValue toJson(const ContextWindow& window)
{
    JsonValue object = JsonValue::object();
    if (window.sourceWindowID)
        object.set("sourceWindowID", *window.sourceWindowID);
    if (window.sourceWindowIndex)
        object.set("sourceWindowIndex", *window.sourceWindowIndex);
    // Written even when empty, because readContextWindow requires the key.
    object.set("urls", toJsonArray(window.urls));
    return object;
}

JsonValue toJson(const AppContext& context)
{
    JsonValue object = JsonValue::object();
    object.set("adapter", context.adapter);
    object.set("windows", toJsonArray(context.windows));
    return object;
}

JsonValue toJson(const WindowSnapshot& window)
{
    // frame, normalizedFrame, index, isFullscreen and isMinimized are always written, matching the
    // required keys in readWindow; the others appear only when present.
    JsonValue object = JsonValue::object();
    if (window.desktop)
        object.set("desktop", toJson(*window.desktop));
    if (window.displayID)
        object.set("displayID", *window.displayID);
    if (window.documentURL)
        object.set("documentURL", window.documentURL->text());
    object.set("frame", toJson(window.frame));
    if (window.fullscreenConfirmed)
        object.set("fullscreenConfirmed", *window.fullscreenConfirmed);
    object.set("index", window.index);
    object.set("isFullscreen", window.isFullscreen);
    object.set("isMinimized", window.isMinimized);
    object.set("normalizedFrame", toJson(window.normalizedFrame));
    if (window.subrole)
        object.set("subrole", *window.subrole);
    // An empty tab list is still written, so it reads back as an empty list rather than none.
    if (window.tabs)
        object.set("tabs", toJsonArray(*window.tabs));
    if (window.title)
        object.set("title", *window.title);
    return object;
}

JsonValue toJson(const ApplicationSnapshot& application)
{
    JsonValue object = JsonValue::object();
    if (application.applicationURL)
        object.set("applicationURL", application.applicationURL->text());
    object.set("bundleIdentifier", application.bundleIdentifier);
    if (application.context)
        object.set("context", toJson(*application.context));
    object.set("name", application.name);
    object.set("windows", toJsonArray(application.windows));
    return object;
}

JsonValue toJson(const WorkspaceSnapshot& snapshot)
{
    JsonValue object = JsonValue::object();
    object.set("applications", toJsonArray(snapshot.applications));
    // Timestamps are stored as ISO 8601 text and parsed back by readTimestamp.
    object.set("capturedAt", snapshot.capturedAt.iso8601());
    if (snapshot.desktops)
        object.set("desktops", toJsonArray(*snapshot.desktops));
    object.set("displays", toJsonArray(snapshot.displays));
    if (snapshot.notes) {
        JsonValue notes = JsonValue::array();
        for (const auto& note : *snapshot.notes)
            notes.append(note);
        object.set("notes", std::move(notes));
    }
    return object;
}

JsonValue toJson(const Workspace& workspace)
{
    JsonValue object = JsonValue::object();
    if (workspace.cleanSlate)
        object.set("cleanSlate", rawValue(*workspace.cleanSlate));
    object.set("color", workspace.color);
    object.set("createdAt", workspace.createdAt.iso8601());
    object.set("icon", workspace.icon);
    object.set("id", workspace.id().toString());
    if (workspace.lastRestoredAt)
        object.set("lastRestoredAt", workspace.lastRestoredAt->iso8601());
    object.set("name", workspace.name);
    // The stored version is written as held, not currentSchemaVersion.
    object.set("schemaVersion", workspace.schemaVersion);
    object.set("snapshot", toJson(workspace.snapshot));
    object.set("updatedAt", workspace.updatedAt.iso8601());
    return object;
}

// Reading. Each function takes the value and its key path ("snapshot.applications[0].name").

[[noreturn]] void fail(int code, const std::string& detail)
{
    // Example: a missing capture time gives "The workspace file is not valid: missing key
    // "snapshot.capturedAt"."
    throw Error(Error::Domain::Decoding, code, "The workspace file is not valid: " + detail + ".");
}

// Where a value sits in the document: a chain of keys and indices on the stack, turned into text
// only when a failure names it, so reading a valid file builds no path texts.
class KeyPath {
public:
    // Has no parent, and its text is empty.
    KeyPath() = default; // the top level
    // Keeps a pointer to `parent` and a view of `key`; both must outlive this path, which holds
    // because each path lives on the stack of the read call beneath its parent's.
    KeyPath(const KeyPath& parent, std::string_view key)
        : m_parent(&parent)
        , m_key(key)
    {
    }
    KeyPath(const KeyPath& parent, std::size_t index)
        : m_parent(&parent)
        , m_index(index)
        , m_isIndex(true)
    {
    }

    bool isTopLevel() const { return !m_parent; }

    // Built recursively from the root only when a failure message needs it.
    std::string text() const
    {
        if (!m_parent)
            return {};
        std::string path = m_parent->text();
        if (m_isIndex)
            return path + "[" + std::to_string(m_index) + "]";
        // A key directly under the top level gets no leading dot: "snapshot", then
        // "snapshot.applications", then "snapshot.applications[0]".
        return path.empty() ? std::string(m_key) : path + "." + std::string(m_key);
    }

private:
    const KeyPath* m_parent = nullptr;
    std::string_view m_key;
    std::size_t m_index = 0;
    bool m_isIndex = false;
};

std::string quoted(const KeyPath& path)
{
    return "\"" + path.text() + "\"";
}

// An object reader: hands out its members by key with their paths.
class ObjectReader {
public:
    // Checking the kind here lets required and optional look members up without checking again;
    // the top level gets its own message because its path text is empty.
    ObjectReader(const JsonValue& value, const KeyPath& path)
        : m_value(value)
        , m_path(path)
    {
        if (!value.asObject()) {
            if (m_path.isTopLevel())
                fail(Error::typeMismatch, "the top level must be an object");
            fail(Error::typeMismatch, quoted(m_path) + " must be an object");
        }
    }

    // An absent key gives keyNotFound and a JSON null gives valueNotFound; otherwise `read` runs
    // with the child path, and its own type checks apply.
    template <class Read> auto required(std::string_view key, Read read) const
    {
        const KeyPath path(m_path, key);
        const JsonValue* value = m_value.find(key);
        if (!value)
            fail(Error::keyNotFound, "missing key " + quoted(path));
        if (value->isNull())
            fail(Error::valueNotFound, "missing value for key " + quoted(path));
        return read(*value, path);
    }

    // Absent and null both give none, but a present value of the wrong type still fails inside
    // `read`.
    template <class Read>
    auto optional(std::string_view key, Read read) const
        -> std::optional<decltype(read(std::declval<const JsonValue&>(), std::declval<const KeyPath&>()))>
    {
        const JsonValue* value = m_value.find(key);
        if (!value || value->isNull())
            return std::nullopt;
        return read(*value, KeyPath(m_path, key));
    }

private:
    // References only, so a reader must not outlive the value or the path it was made from; each
    // one lives inside a single read function.
    const JsonValue& m_value;
    const KeyPath& m_path;
};

std::string readString(const JsonValue& value, const KeyPath& path)
{
    const std::string* text = value.asString();
    if (!text)
        fail(Error::typeMismatch, quoted(path) + " must be a string");
    return *text;
}

bool readBool(const JsonValue& value, const KeyPath& path)
{
    const auto flag = value.asBool();
    if (!flag)
        fail(Error::typeMismatch, quoted(path) + " must be true or false");
    return *flag;
}

double readDouble(const JsonValue& value, const KeyPath& path)
{
    const auto number = value.asDouble();
    if (!number)
        fail(Error::typeMismatch, quoted(path) + " must be a number");
    // NaN and infinities are reported as out of range (dataCorrupted) rather than as a wrong type.
    if (!std::isfinite(*number))
        fail(Error::dataCorrupted, quoted(path) + " is out of range");
    return *number;
}

std::int64_t readInteger(const JsonValue& value, const KeyPath& path, std::int64_t minimum, std::int64_t maximum)
{
    // The kind is checked first, so the string "3" fails as "must be an integer" before any range
    // check.
    if (value.kind() != JsonValue::Kind::Number)
        fail(Error::typeMismatch, quoted(path) + " must be an integer");
    // Example for readUInt32: 2.5 is NotAnInteger (typeMismatch), and -1 or 5000000000 is
    // OutOfRange (dataCorrupted); fail never returns, so no case falls into the next.
    switch (value.integerStatus(minimum, maximum)) {
    case JsonValue::IntegerStatus::NotAnInteger:
        fail(Error::typeMismatch, quoted(path) + " must be a whole number");
    case JsonValue::IntegerStatus::OutOfRange:
        fail(Error::dataCorrupted, quoted(path) + " is out of range");
    case JsonValue::IntegerStatus::InRange:
        break;
    }
    return *value.asInt64();
}

std::int64_t readInt64(const JsonValue& value, const KeyPath& path)
{
    return readInteger(value, path, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
}

std::uint32_t readUInt32(const JsonValue& value, const KeyPath& path)
{
    // The range 0 to the uint32 maximum is checked first, so the cast keeps the value.
    return static_cast<std::uint32_t>(readInteger(value, path, 0, std::numeric_limits<std::uint32_t>::max()));
}

Timestamp readTimestamp(const JsonValue& value, const KeyPath& path)
{
    // A non-string fails as a type mismatch inside readString; a string that is not a date fails
    // as dataCorrupted.
    const auto time = Timestamp::parseIso8601(readString(value, path));
    if (!time)
        fail(Error::dataCorrupted, quoted(path) + " is not a valid date");
    return *time;
}

Uuid readUuid(const JsonValue& value, const KeyPath& path)
{
    const auto uuid = Uuid::parse(readString(value, path));
    if (!uuid)
        fail(Error::dataCorrupted, quoted(path) + " is not a valid UUID");
    return *uuid;
}

Url readUrl(const JsonValue& value, const KeyPath& path)
{
    const auto url = Url::parse(readString(value, path));
    if (!url)
        fail(Error::dataCorrupted, quoted(path) + " is not a valid address");
    return *url;
}

CleanSlateMode readCleanSlate(const JsonValue& value, const KeyPath& path)
{
    const auto mode = parseCleanSlateMode(readString(value, path));
    if (!mode)
        fail(Error::dataCorrupted, quoted(path) + " must be \"keep\", \"hide\" or \"quit\"");
    return *mode;
}

template <class Read> auto readArray(const JsonValue& value, const KeyPath& path, Read read)
{
    const JsonValue::Array* array = value.asArray();
    if (!array)
        fail(Error::typeMismatch, quoted(path) + " must be an array");
    // decltype does not evaluate `read`; it only names the element type.
    std::vector<decltype(read(value, path))> items;
    items.reserve(array->size());
    // Each element is read with its own index path, such as "snapshot.displays[1]", and the first
    // failing element stops the read.
    for (std::size_t i = 0; i < array->size(); ++i)
        items.push_back(read((*array)[i], KeyPath(path, i)));
    return items;
}

template <class Read> auto arrayOf(Read read)
{
    // Turns an element reader into an array reader with the same (value, path) signature, so it
    // can be passed to required and optional.
    return [read](const JsonValue& value, const KeyPath& path) { return readArray(value, path, read); };
}

Rect readRect(const JsonValue& value, const KeyPath& path)
{
    // Accepts exactly two numbers and gives none for any other shape.
    const auto pair = [&](const JsonValue& v) -> std::optional<std::pair<double, double>> {
        const JsonValue::Array* numbers = v.asArray();
        if (!numbers || numbers->size() != 2)
            return std::nullopt;
        const auto a = (*numbers)[0].asDouble();
        const auto b = (*numbers)[1].asDouble();
        if (!a || !b)
            return std::nullopt;
        return std::pair { *a, *b };
    };
    const JsonValue::Array* parts = value.asArray();
    std::optional<std::pair<double, double>> origin;
    std::optional<std::pair<double, double>> size;
    if (parts && parts->size() == 2) {
        origin = pair((*parts)[0]);
        size = pair((*parts)[1]);
    }
    // Every shape problem gives the same message: a wrong length, a non-array or a non-number
    // part. For example, [[0, 0], [100]] fails here.
    if (!origin || !size)
        fail(Error::typeMismatch, quoted(path) + " must be a rectangle [[x, y], [width, height]]");
    const Rect rect(origin->first, origin->second, size->first, size->second);
    // Shape is checked before finiteness, so the two failures get distinct codes.
    if (!rect.isFinite())
        fail(Error::dataCorrupted, quoted(path) + " is out of range");
    return rect;
}

DesktopSnapshot readDesktop(const JsonValue& value, const KeyPath& path)
{
    const ObjectReader object(value, path);
    // The three reads are function arguments, and C++ leaves their order unspecified, so which
    // error is reported when several members are bad is also unspecified.
    return DesktopSnapshot(object.required("displayID", readString), object.required("index", readInt64),
        object.optional("uuid", readString));
}

DisplaySnapshot readDisplay(const JsonValue& value, const KeyPath& path)
{
    const ObjectReader object(value, path);
    // Each member is read into a local, one statement at a time, so failures are reported in this
    // order.
    std::string id = object.required("id", readString);
    const Rect frame = object.required("frame", readRect);
    const Rect visibleFrame = object.required("visibleFrame", readRect);
    const double scale = object.required("scale", readDouble);
    const bool isPrimary = object.required("isPrimary", readBool);
    return DisplaySnapshot(std::move(id), frame, visibleFrame, scale, isPrimary);
}

TabSnapshot readTab(const JsonValue& value, const KeyPath& path)
{
    const ObjectReader object(value, path);
    auto title = object.optional("title", readString);
    auto documentURL = object.optional("documentURL", readUrl);
    return TabSnapshot(std::move(title), std::move(documentURL));
}

ContextWindow readContextWindow(const JsonValue& value, const KeyPath& path)
{
    const ObjectReader object(value, path);
    const auto sourceWindowIndex = object.optional("sourceWindowIndex", readInt64);
    // The addresses are kept as stored; each must parse as an address, and a list is required even
    // when empty.
    auto urls = object.required("urls", arrayOf(readUrl));
    const auto sourceWindowID = object.optional("sourceWindowID", readUInt32);
    return ContextWindow(sourceWindowIndex, sourceWindowID, std::move(urls));
}

AppContext readContext(const JsonValue& value, const KeyPath& path)
{
    const ObjectReader object(value, path);
    std::string adapter = object.required("adapter", readString);
    return AppContext(std::move(adapter), object.required("windows", arrayOf(readContextWindow)));
}

WindowSnapshot readWindow(const JsonValue& value, const KeyPath& path)
{
    const ObjectReader object(value, path);
    // Reads members in a fixed order. The constructor leaves tabs none, so they are set
    // afterwards.
    auto tabs = object.optional("tabs", arrayOf(readTab));
    auto title = object.optional("title", readString);
    auto subrole = object.optional("subrole", readString);
    auto documentURL = object.optional("documentURL", readUrl);
    const Rect frame = object.required("frame", readRect);
    auto displayID = object.optional("displayID", readString);
    auto desktop = object.optional("desktop", readDesktop);
    const Rect normalizedFrame = object.required("normalizedFrame", readRect);
    const bool isMinimized = object.required("isMinimized", readBool);
    const bool isFullscreen = object.required("isFullscreen", readBool);
    const auto fullscreenConfirmed = object.optional("fullscreenConfirmed", readBool);
    const std::int64_t index = object.required("index", readInt64);
    WindowSnapshot window(std::move(title), std::move(subrole), std::move(documentURL), frame, std::move(displayID),
        std::move(desktop), normalizedFrame, isMinimized, isFullscreen, fullscreenConfirmed, index);
    window.tabs = std::move(tabs);
    return window;
}

ApplicationSnapshot readApplication(const JsonValue& value, const KeyPath& path)
{
    const ObjectReader object(value, path);
    std::string bundleIdentifier = object.required("bundleIdentifier", readString);
    std::string name = object.required("name", readString);
    auto applicationURL = object.optional("applicationURL", readUrl);
    auto windows = object.required("windows", arrayOf(readWindow));
    // A missing or null context stays none.
    auto context = object.optional("context", readContext);
    return ApplicationSnapshot(std::move(bundleIdentifier), std::move(name), std::move(applicationURL),
        std::move(windows), std::move(context));
}

WorkspaceSnapshot readSnapshot(const JsonValue& value, const KeyPath& path)
{
    const ObjectReader object(value, path);
    WorkspaceSnapshot snapshot;
    snapshot.capturedAt = object.required("capturedAt", readTimestamp);
    snapshot.displays = object.required("displays", arrayOf(readDisplay));
    // Absent desktops and notes stay none, which is kept apart from empty arrays.
    snapshot.desktops = object.optional("desktops", arrayOf(readDesktop));
    snapshot.notes = object.optional("notes", arrayOf(readString));
    snapshot.applications = object.required("applications", arrayOf(readApplication));
    return snapshot;
}

Workspace readWorkspace(const JsonValue& value, const KeyPath& path)
{
    const ObjectReader object(value, path);
    // The schema version is read but not compared with currentSchemaVersion.
    const std::int64_t schemaVersion = object.required("schemaVersion", readInt64);
    const Uuid id = object.required("id", readUuid);
    std::string name = object.required("name", readString);
    std::string icon = object.required("icon", readString);
    std::string color = object.required("color", readString);
    const Timestamp createdAt = object.required("createdAt", readTimestamp);
    const Timestamp updatedAt = object.required("updatedAt", readTimestamp);
    const auto lastRestoredAt = object.optional("lastRestoredAt", readTimestamp);
    const auto cleanSlate = object.optional("cleanSlate", readCleanSlate);
    WorkspaceSnapshot snapshot = object.required("snapshot", readSnapshot);

    // The constructor stamps now and currentSchemaVersion, so the stored values replace them
    // below; without this, decoding would change the times and the version.
    Workspace workspace(id, std::move(name), std::move(icon), std::move(color), std::move(snapshot));
    workspace.schemaVersion = schemaVersion;
    workspace.createdAt = createdAt;
    workspace.updatedAt = updatedAt;
    workspace.lastRestoredAt = lastRestoredAt;
    workspace.cleanSlate = cleanSlate;
    return workspace;
}

JsonValue parse(std::string_view bytes)
{
    // On failure the reader's message and byte offset go into a dataCorrupted error.
    JsonParseResult parsed = JsonReader::parse(bytes);
    if (!parsed.value) {
        fail(Error::dataCorrupted,
            "it is not JSON (" + parsed.error.message + " at byte " + std::to_string(parsed.error.offset) + ")");
    }
    return std::move(*parsed.value);
}

template <class Read> auto decode(std::string_view bytes, Read read)
{
    // Reads from the root path, where a non-object top level gets its own message.
    return read(parse(bytes), KeyPath());
}

} // namespace

// Each encode turns the matching toJson tree into text through JsonWriter.
std::string encode(const Workspace& workspace)
{
    return JsonWriter::write(toJson(workspace));
}
std::string encode(const WorkspaceSnapshot& snapshot)
{
    return JsonWriter::write(toJson(snapshot));
}
std::string encode(const ApplicationSnapshot& application)
{
    return JsonWriter::write(toJson(application));
}
std::string encode(const WindowSnapshot& window)
{
    return JsonWriter::write(toJson(window));
}

// Parses and reads in one call; parseDocument followed by decodeWorkspace does the same in two
// steps.
Workspace decodeWorkspaceJson(std::string_view bytes)
{
    return decode(bytes, readWorkspace);
}
JsonValue parseDocument(std::string_view bytes)
{
    return parse(bytes);
}
// Reads an already parsed document from the root path, with the same checks and errors as
// decodeWorkspaceJson.
Workspace decodeWorkspace(const JsonValue& document)
{
    return readWorkspace(document, KeyPath());
}
WorkspaceSnapshot decodeWorkspaceSnapshotJson(std::string_view bytes)
{
    return decode(bytes, readSnapshot);
}
ApplicationSnapshot decodeApplicationSnapshotJson(std::string_view bytes)
{
    return decode(bytes, readApplication);
}
WindowSnapshot decodeWindowSnapshotJson(std::string_view bytes)
{
    return decode(bytes, readWindow);
}

} // namespace kavelo::WorkspaceCoding
