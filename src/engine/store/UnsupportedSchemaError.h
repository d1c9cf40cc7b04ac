#pragma once

#include "base/Error.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kavelo {

// The refusal of a workspace whose schema version this build cannot read: a file-read-corrupt
// Error (domain File, code 259) whose description is "Unsupported workspace schema v<version>;
// this build supports v2.". Callers that only show errors catch it as an Error; the store also
// asks whether another build wrote the file, which it then leaves alone.
class UnsupportedSchemaError final : public Error {
public:
    // A whole version in range: refused when it is not 1 or 2.
    explicit UnsupportedSchemaError(std::int64_t version);
    // A version that is no whole number of this build's range (3.5, 2^70, 1e999), shown as
    // `versionText`. No build writes such a version, so it counts as another build's.
    static UnsupportedSchemaError notWhole(const std::string& versionText);

    // The version when it is a whole number in range.
    std::optional<std::int64_t> version() const { return m_version; }
    // Whether another (newer) build wrote the file: a version above this build's, or one that is
    // not a whole number in range. Such a file is never replaced from an older backup.
    bool isNewer() const;

private:
    UnsupportedSchemaError(const std::string& versionText, std::optional<std::int64_t> version);

    std::optional<std::int64_t> m_version;
};

} // namespace kavelo
