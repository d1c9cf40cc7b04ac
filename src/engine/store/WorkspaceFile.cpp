#include "engine/store/WorkspaceFile.h"

#include "base/JsonValue.h"
#include "engine/model/ChromiumURLCodec.h"
#include "engine/model/NativeTabs.h"
#include "engine/model/WorkspaceCoding.h"
#include "engine/store/UnsupportedSchemaError.h"
#include "engine/store/WorkspaceFastDecoder.h"

#include <cstdint>
#include <limits>

namespace kavelo::WorkspaceFile {

std::string encode(const Workspace& workspace)
{
    return WorkspaceCoding::encode(workspace);
}

Workspace decode(std::string_view bytes)
{
    // Most files are read straight from simdjson's document; whatever that cannot read exactly
    // as below, below reads (and names the fault of).
    if (auto workspace = WorkspaceFastDecoder::decode(bytes))
        return migrate(std::move(*workspace));
    return decodeExactly(bytes);
}

Workspace decodeExactly(std::string_view bytes)
{
    const JsonValue document = WorkspaceCoding::parseDocument(bytes);
    // The version is judged before anything else: a file of a version this build does not know
    // may hold anything, and is refused as unsupported, never as damaged.
    if (const JsonValue* version = document.asObject() ? document.find("schemaVersion") : nullptr;
        version && version->kind() == JsonValue::Kind::Number) {
        constexpr auto minimum = std::numeric_limits<std::int64_t>::min();
        constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
        if (version->integerStatus(minimum, maximum) != JsonValue::IntegerStatus::InRange) {
            const auto value = version->asDouble();
            throw UnsupportedSchemaError::notWhole(
                version->numberText().value_or(value && *value < 0 ? "-\u221E" : "\u221E"));
        }
        if (*version->asInt64() > Workspace::currentSchemaVersion)
            throw UnsupportedSchemaError(*version->asInt64());
    }
    return migrate(WorkspaceCoding::decodeWorkspace(document));
}

Workspace migrate(Workspace workspace)
{
    if (workspace.schemaVersion != 1 && workspace.schemaVersion != 2)
        throw UnsupportedSchemaError(workspace.schemaVersion);
    if (workspace.schemaVersion == 1) {
        if (!workspace.snapshot.desktops)
            workspace.snapshot.desktops = std::vector<DesktopSnapshot> {};
        workspace.schemaVersion = 2;
    }
    for (auto& application : workspace.snapshot.applications) {
        application = NativeTabs::collapse(std::move(application));
        if (application.context && application.context->adapter == "chromium") {
            for (auto& window : application.context->windows)
                window.urls = ChromiumURLCodec::decode(std::move(window.urls));
        }
    }
    return workspace;
}

} // namespace kavelo::WorkspaceFile
