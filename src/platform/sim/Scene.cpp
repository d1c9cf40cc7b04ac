#include "platform/sim/Scene.h"

#include "base/Error.h"
#include "base/JsonReader.h"

#include <fstream>
#include <limits>
#include <sstream>

namespace kavelo::sim::Scene {

namespace {

[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw Error(Error::Domain::Decoding, Error::dataCorrupted, "Scene " + where + ": " + what);
}

class Reader {
public:
    Reader(const JsonValue& value, std::string where)
        : m_value(value)
        , m_where(std::move(where))
    {
        if (!m_value.asObject())
            fail(m_where, "expected an object");
    }

    const JsonValue* find(const char* key) const { return m_value.find(key); }
    std::string at(const char* key) const { return m_where + "." + key; }

    std::optional<bool> boolean(const char* key) const
    {
        const auto* v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->asBool())
            fail(at(key), "expected true or false");
        return *v->asBool();
    }

    std::optional<double> number(const char* key) const
    {
        const auto* v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->asDouble())
            fail(at(key), "expected a number");
        return *v->asDouble();
    }

    template <class T> std::optional<T> integer(const char* key) const
    {
        const auto* v = find(key);
        if (!v)
            return std::nullopt;
        if (v->integerStatus(std::int64_t(std::numeric_limits<T>::min()),
                std::int64_t(std::min<std::uint64_t>(
                    std::numeric_limits<T>::max(), std::uint64_t(std::numeric_limits<std::int64_t>::max()))))
            != JsonValue::IntegerStatus::InRange)
            fail(at(key), "expected a whole number in range");
        return T(*v->asInt64());
    }

    std::optional<std::string> text(const char* key) const
    {
        const auto* v = find(key);
        if (!v)
            return std::nullopt;
        if (!v->asString())
            fail(at(key), "expected a text");
        return *v->asString();
    }

    std::optional<Rect> rect(const char* key) const
    {
        const auto* v = find(key);
        if (!v)
            return std::nullopt;
        const auto* outer = v->asArray();
        const auto pair = [&](std::size_t i) -> std::pair<double, double> {
            const auto* inner = (*outer)[i].asArray();
            if (!inner || inner->size() != 2 || !(*inner)[0].asDouble() || !(*inner)[1].asDouble())
                fail(at(key), "expected [[x, y], [width, height]]");
            return { *(*inner)[0].asDouble(), *(*inner)[1].asDouble() };
        };
        if (!outer || outer->size() != 2)
            fail(at(key), "expected [[x, y], [width, height]]");
        const auto [x, y] = pair(0);
        const auto [width, height] = pair(1);
        return Rect(x, y, width, height);
    }

    const std::string& where() const { return m_where; }

private:
    const JsonValue& m_value;
    std::string m_where;
};

const JsonValue::Array* list(const Reader& reader, const char* key)
{
    const auto* v = reader.find(key);
    if (!v)
        return nullptr;
    if (!v->asArray())
        fail(reader.at(key), "expected a list");
    return v->asArray();
}

void loadDisplay(SimDesktop& desktop, const Reader& r)
{
    SimDesktop::DisplaySetup setup;
    const auto frame = r.rect("frame");
    if (!frame)
        fail(r.at("frame"), "required");
    setup.frame = *frame;
    setup.visibleFrame = r.rect("visibleFrame");
    setup.scale = r.number("scale").value_or(2);
    setup.number = r.integer<std::uint32_t>("number");
    if (const auto* uuid = r.find("uuid")) {
        if (uuid->isNull()) {
            setup.withoutUUID = true;
        } else {
            const auto parsed = uuid->asString() ? Uuid::parse(*uuid->asString()) : std::nullopt;
            if (!parsed)
                fail(r.at("uuid"), "expected a UUID or null");
            setup.uuid = parsed;
        }
    }
    std::vector<std::optional<std::string>> desktopUuids;
    if (const auto* desktops = r.find("desktops")) {
        if (desktops->asArray()) {
            std::size_t i = 0;
            for (const auto& entry : *desktops->asArray()) {
                const Reader d(entry, r.at("desktops") + "[" + std::to_string(i++) + "]");
                desktopUuids.push_back(d.text("uuid"));
            }
            if (desktopUuids.empty())
                fail(r.at("desktops"), "a display has at least one desktop");
        } else {
            const auto count = r.integer<int>("desktops");
            if (*count < 1 || *count > 16)
                fail(r.at("desktops"), "expected 1 to 16");
            desktopUuids.resize(std::size_t(*count));
        }
    } else {
        desktopUuids.resize(1);
    }
    setup.desktops = 1;
    auto& display = desktop.addDisplay(setup);
    const std::uint32_t number = display.number;
    if (desktopUuids.front())
        desktop.space(display.spaces.front())->uuid = desktopUuids.front();
    for (std::size_t i = 1; i < desktopUuids.size(); ++i)
        desktop.addDesktop(number, desktopUuids[i]);
    if (const auto shown = r.integer<std::size_t>("shownDesktop")) {
        if (*shown >= desktopUuids.size())
            fail(r.at("shownDesktop"), "no such desktop");
        desktop.showSpace(desktop.display(number)->spaces[*shown]);
    }
}

void loadWindow(SimDesktop& desktop, std::int32_t pid, const Reader& r)
{
    SimDesktop::WindowSetup setup;
    setup.pid = pid;
    const auto frame = r.rect("frame");
    if (!frame)
        fail(r.at("frame"), "required");
    setup.frame = *frame;
    setup.title = r.text("title");
    if (const auto* subrole = r.find("subrole"); subrole && subrole->isNull())
        setup.subrole = std::nullopt;
    else if (auto text = r.text("subrole"))
        setup.subrole = std::move(text);
    setup.document = r.text("document");
    setup.minimized = r.boolean("minimized").value_or(false);
    setup.fullscreen = r.boolean("fullscreen").value_or(false);
    const auto displayIndex = r.integer<std::size_t>("display");
    const auto desktopIndex = r.integer<std::size_t>("desktop");
    if (displayIndex || desktopIndex) {
        const std::size_t d = displayIndex.value_or(0);
        if (!desktop.displayAt(d))
            fail(r.at("display"), "no such display");
        try {
            setup.space = desktop.desktop(d, desktopIndex.value_or(0));
        } catch (const std::invalid_argument&) {
            fail(r.at("desktop"), "no such desktop");
        }
    }
    setup.layer = r.integer<std::int32_t>("layer").value_or(0);
    setup.tags = r.integer<std::int64_t>("tags").value_or(std::int64_t(masks::standardTags));
    setup.attributes = r.integer<std::int64_t>("attributes").value_or(std::int64_t(masks::standardAttributes));
    setup.number = r.integer<std::uint32_t>("number");
    setup.elementID = r.integer<std::int64_t>("elementID");
    try {
        desktop.addWindow(setup);
    } catch (const std::invalid_argument& error) {
        fail(r.where(), error.what());
    }
}

void loadApplication(SimDesktop& desktop, const Reader& r)
{
    SimDesktop::ApplicationSetup setup;
    setup.pid = r.integer<std::int32_t>("pid");
    setup.bundleIdentifier = r.text("bundleIdentifier");
    setup.name = r.text("name");
    if (const auto url = r.text("bundleURL")) {
        setup.bundleURL = Url::parse(*url);
        if (!setup.bundleURL)
            fail(r.at("bundleURL"), "expected an absolute address");
    }
    if (const auto policy = r.text("activationPolicy")) {
        if (*policy == "regular")
            setup.activationPolicy = platform::ActivationPolicy::Regular;
        else if (*policy == "accessory")
            setup.activationPolicy = platform::ActivationPolicy::Accessory;
        else if (*policy == "prohibited")
            setup.activationPolicy = platform::ActivationPolicy::Prohibited;
        else
            fail(r.at("activationPolicy"), "expected regular, accessory or prohibited");
    }
    if (const auto date = r.text("launchDate")) {
        setup.launchDate = Timestamp::parseIso8601(*date);
        if (!setup.launchDate)
            fail(r.at("launchDate"), "expected an ISO 8601 time");
    }
    SimApplication* app = nullptr;
    try {
        app = &desktop.addApplication(setup);
    } catch (const std::invalid_argument& error) {
        fail(r.where(), error.what());
    }
    const std::int32_t pid = app->pid;
    app->responsive = r.boolean("responsive").value_or(true);
    if (const auto* windows = list(r, "windows")) {
        std::size_t i = 0;
        for (const auto& entry : *windows) {
            const Reader w(entry, r.at("windows") + "[" + std::to_string(i++) + "]");
            loadWindow(desktop, pid, w);
        }
    }
}

} // namespace

void load(SimDesktop& desktop, std::string_view json)
{
    const auto parsed = JsonReader::parse(json);
    if (!parsed.value)
        fail("text", "not JSON (" + parsed.error.message + " at byte " + std::to_string(parsed.error.offset) + ")");
    const Reader scene(*parsed.value, "scene");

    if (const auto trusted = scene.boolean("trusted"))
        desktop.setTrusted(*trusted);
    if (const auto name = scene.text("primaryDisplayName")) {
        if (*name == "Main")
            desktop.setPrimaryDisplayName(PrimaryDisplayName::Main);
        else if (*name == "uuid")
            desktop.setPrimaryDisplayName(PrimaryDisplayName::Uuid);
        else
            fail(scene.at("primaryDisplayName"), "expected Main or uuid");
    }
    if (const auto* version = list(scene, "osVersion")) {
        if (version->size() != 3 || !(*version)[0].asInt64() || !(*version)[1].asInt64() || !(*version)[2].asInt64())
            fail(scene.at("osVersion"), "expected [major, minor, patch]");
        desktop.options().osVersion = { *(*version)[0].asInt64(), *(*version)[1].asInt64(), *(*version)[2].asInt64() };
    }
    if (const auto* displays = list(scene, "displays")) {
        std::size_t i = 0;
        for (const auto& entry : *displays) {
            const Reader d(entry, scene.at("displays") + "[" + std::to_string(i++) + "]");
            try {
                loadDisplay(desktop, d);
            } catch (const std::invalid_argument& error) {
                fail(d.where(), error.what());
            }
        }
    }
    if (const auto* applications = list(scene, "applications")) {
        std::size_t i = 0;
        for (const auto& entry : *applications) {
            const Reader a(entry, scene.at("applications") + "[" + std::to_string(i++) + "]");
            loadApplication(desktop, a);
        }
    }
}

void loadFile(SimDesktop& desktop, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw Error(Error::Domain::File, Error::fileNoSuchFileCode, "The scene file " + path + " cannot be read.");
    std::ostringstream text;
    text << file.rdbuf();
    load(desktop, text.str());
}

} // namespace kavelo::sim::Scene
