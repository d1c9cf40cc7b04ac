#pragma once

#include "base/Error.h"

#include <cstdint>

namespace kavelo {

// The refusal of a workspace whose schema version this build cannot read: a file-read-corrupt
// Error (domain File, code 259) whose description is "Unsupported workspace schema v<version>;
// this build supports v2.". Callers that only show errors catch it as an Error; the store also
// asks whether a newer build wrote the file, which it then leaves alone.
class UnsupportedSchemaError final : public Error {
public:
    explicit UnsupportedSchemaError(std::int64_t version);

    std::int64_t version() const { return m_version; }
    // Whether the version is above this build's, so a newer build wrote the file.
    bool isNewer() const;

private:
    std::int64_t m_version;
};

} // namespace kavelo
