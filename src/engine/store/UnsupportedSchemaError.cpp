/*
 * Builds the store's refusal of an unreadable schema version as a file-read-corrupt Error, and
 * keeps the version as a number when it is whole and in range so that isNewer can tell another
 * build's file.
 */
#include "engine/store/UnsupportedSchemaError.h"

#include "engine/model/Workspace.h"

#include <string>

namespace kavelo {

UnsupportedSchemaError::UnsupportedSchemaError(const std::string& versionText, std::optional<std::int64_t> version)
    : Error(Error::fileReadCorruptFile("Unsupported workspace schema v" + versionText + "; this build supports v"
        + std::to_string(Workspace::currentSchemaVersion) + "."))
    , m_version(version)
{
}

UnsupportedSchemaError::UnsupportedSchemaError(std::int64_t version)
    : UnsupportedSchemaError(std::to_string(version), version)
{
}

UnsupportedSchemaError UnsupportedSchemaError::notWhole(const std::string& versionText)
{
    return UnsupportedSchemaError(versionText, std::nullopt);
}

bool UnsupportedSchemaError::isNewer() const
{
    // An absent version, from notWhole, always counts as newer; otherwise only a version above the
    // current schema does.
    return !m_version || *m_version > Workspace::currentSchemaVersion;
}

} // namespace kavelo
