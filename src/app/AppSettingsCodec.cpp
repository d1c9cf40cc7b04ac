/*
 * Turns the settings record into one JSON text and back, and keeps it under a single user-defaults
 * key. encode writes every member, while decode starts from a default record and overwrites a
 * field only when its stored member reads cleanly, so a damaged or older store loses only the
 * members that fail. load and save are the thin link to the user defaults, and load hands the
 * stored bytes to decode.
 */
#include "app/AppSettingsCodec.h"

#include "base/JsonReader.h"
#include "base/JsonWriter.h"
#include "engine/capture/AutoSnapshotPolicy.h"
#include "platform/system/UserDefaults.h"

#include <limits>

namespace kavelo::app::AppSettingsCodec {

namespace {

JsonValue textArray(const AppSettings::TextSet& set)
{
    // Elements come out in the set's sorted order, so equal sets encode to the same text.
    JsonValue array = JsonValue::array();
    for (const auto& text : set)
        array.append(JsonValue(text));
    return array;
}

// The member's value, or nullptr when it is missing or null.
const JsonValue* present(const JsonValue& object, std::string_view key)
{
    const JsonValue* value = object.find(key);
    // Treating null like a missing member lets each reader keep the field's default in either
    // case.
    return value && !value->isNull() ? value : nullptr;
}

void readBool(const JsonValue& object, std::string_view key, bool& field)
{
    if (const JsonValue* value = present(object, key)) {
        // A value that is not a boolean, such as the string "true", leaves the field as it was.
        if (const auto flag = value->asBool())
            field = *flag;
    }
}

// A set is kept only when every element is a string.
void readTextSet(const JsonValue& object, std::string_view key, AppSettings::TextSet& field)
{
    const JsonValue* value = present(object, key);
    if (!value || !value->asArray())
        return;
    AppSettings::TextSet set;
    for (const auto& element : *value->asArray()) {
        const std::string* text = element.asString();
        // One element that is not a string discards the whole array, not just that element: ["a",
        // 1] leaves the field unchanged.
        if (!text)
            return;
        set.insert(*text);
    }
    field = std::move(set);
}

std::optional<std::uint32_t> readUInt32(const JsonValue& object, std::string_view key)
{
    const JsonValue* value = object.find(key);
    // Only integers from 0 to 4294967295 pass; a negative, too large or non-integer value gives
    // none, and that drops the whole shortcut entry.
    if (!value
        || value->integerStatus(0, std::numeric_limits<std::uint32_t>::max()) != JsonValue::IntegerStatus::InRange)
        return std::nullopt;
    return static_cast<std::uint32_t>(*value->asInt64());
}

std::optional<Shortcut> readShortcut(const JsonValue& value)
{
    if (!value.asObject())
        return std::nullopt;
    const auto keyCode = readUInt32(value, "keyCode");
    const auto modifiers = readUInt32(value, "modifiers");
    const JsonValue* key = value.find("key");
    // All three members are required; a key code and a mask without "key" drop the entry rather
    // than keeping part of it.
    if (!keyCode || !modifiers || !key || !key->asString())
        return std::nullopt;
    return Shortcut { *keyCode, *modifiers, *key->asString() };
}

} // namespace

std::string encode(const AppSettings& settings)
{
    JsonValue object = JsonValue::object();
    object.set("autoSnapshotMinutes", JsonValue(settings.autoSnapshotMinutes));
    object.set("onboarded", JsonValue(settings.onboarded));
    object.set("enabledAdapters", textArray(settings.enabledAdapters));
    object.set("excludedBundleIdentifiers", textArray(settings.excludedBundleIdentifiers));
    object.set("excludedDomains", textArray(settings.excludedDomains));
    object.set("shortcutsEnabled", JsonValue(settings.shortcutsEnabled));
    // Built as one list: the map's keys are distinct already.
    JsonValue::Object shortcuts;
    shortcuts.reserve(settings.shortcuts.size());
    for (const auto& [key, shortcut] : settings.shortcuts) {
        shortcuts.emplace_back(key,
            JsonValue::object({ { "keyCode", JsonValue(shortcut.keyCode) },
                { "modifiers", JsonValue(shortcut.modifiers) }, { "key", JsonValue(shortcut.key) } }));
    }
    object.set("shortcuts", JsonValue::object(std::move(shortcuts)));
    object.set("appearance", JsonValue(appearanceText(settings.appearance)));
    return JsonWriter::write(object);
}

AppSettings decode(std::string_view bytes)
{
    AppSettings settings;
    const auto parsed = JsonReader::parse(bytes);
    // Text that does not parse, or parses to an array or a scalar, gives the all-default record.
    if (!parsed.value || !parsed.value->asObject())
        return settings;
    const JsonValue& object = *parsed.value;

    // Any in-range 64-bit integer is handed on; AutoSnapshotPolicy::interval decides what an
    // unlisted value or none (a missing or non-integer member) becomes.
    std::optional<std::int64_t> minutes;
    if (const JsonValue* value = present(object, "autoSnapshotMinutes"); value
        && value->integerStatus(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max())
            == JsonValue::IntegerStatus::InRange)
        minutes = value->asInt64();
    settings.autoSnapshotMinutes = AutoSnapshotPolicy::interval(minutes);

    readBool(object, "onboarded", settings.onboarded);
    readTextSet(object, "enabledAdapters", settings.enabledAdapters);
    readTextSet(object, "excludedBundleIdentifiers", settings.excludedBundleIdentifiers);
    readTextSet(object, "excludedDomains", settings.excludedDomains);
    readBool(object, "shortcutsEnabled", settings.shortcutsEnabled);

    if (const JsonValue* value = present(object, "shortcuts"); value && value->asObject()) {
        // Counts only the entries kept under keys of no action of this build, so the cap never
        // limits known actions.
        std::size_t others = 0;
        for (const auto& [key, entry] : *value->asObject()) {
            const bool known = AppSettings::isKnownShortcutKey(key);
            // A known key is always read. An unknown key is read only if it looks like an action's
            // key and fewer than otherShortcutsKept are kept: "abc" is skipped, and so is "42"
            // once eight unknown entries are in.
            if (!known && (!AppSettings::couldBeShortcutKey(key) || others == AppSettings::otherShortcutsKept))
                continue;
            if (auto shortcut = readShortcut(entry)) {
                // insert_or_assign reports an addition only for a new key, so a key repeated in
                // the object replaces the earlier entry without counting twice toward the cap.
                const bool added = settings.shortcuts.insert_or_assign(key, std::move(*shortcut)).second;
                if (!known && added)
                    ++others;
            }
        }
    }

    if (const JsonValue* value = present(object, "appearance"); value && value->asString()) {
        // An unknown text such as "Dark" keeps the system appearance.
        if (const auto appearance = appearanceFromText(*value->asString()))
            settings.appearance = *appearance;
    }
    return settings;
}

AppSettings load(platform::UserDefaults& defaults)
{
    const auto bytes = defaults.data(defaultsKey);
    // Stored data always goes through decode, which never fails, so loading always gives a record.
    return bytes ? decode(*bytes) : AppSettings {};
}

void save(platform::UserDefaults& defaults, const AppSettings& settings)
{
    // Unknown-key shortcuts that decode kept are in the map, so they are written back here
    // unchanged.
    defaults.setData(defaultsKey, encode(settings));
}

} // namespace kavelo::app::AppSettingsCodec
