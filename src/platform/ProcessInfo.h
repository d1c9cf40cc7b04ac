/*
 * Describes the running system's version as three integer parts, which each platform reports by
 * implementing ProcessInfo.
 */
#pragma once

#include <cstdint>

namespace kavelo::platform {

struct OperatingSystemVersion {
    std::int64_t majorVersion = 0;
    std::int64_t minorVersion = 0;
    std::int64_t patchVersion = 0;
    // Two versions are equal only when all three parts match.
    friend constexpr bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

// Facts about the running system.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;
    virtual OperatingSystemVersion operatingSystemVersion() = 0;
};

} // namespace kavelo::platform
