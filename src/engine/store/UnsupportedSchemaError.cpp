#include "engine/store/UnsupportedSchemaError.h"

#include "engine/model/Workspace.h"

#include <string>

namespace kavelo {

UnsupportedSchemaError::UnsupportedSchemaError(std::int64_t version)
    : Error(Error::fileReadCorruptFile("Unsupported workspace schema v" + std::to_string(version)
        + "; this build supports v" + std::to_string(Workspace::currentSchemaVersion) + "."))
    , m_version(version)
{
}

bool UnsupportedSchemaError::isNewer() const
{
    return m_version > Workspace::currentSchemaVersion;
}

} // namespace kavelo
