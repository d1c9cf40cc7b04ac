#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavelo::platform {

// The user's defaults database (NSUserDefaults, the parts this program uses): small values kept per
// user under a key. A read of a missing key, or of a key that holds another kind of value, gives
// none. Writes take effect at once for later reads in this process.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // A data value (bytes) stored under `key`.
    virtual std::optional<std::string> data(std::string_view key) = 0;
    virtual void setData(std::string_view key, std::string_view bytes) = 0;

    virtual std::optional<bool> boolean(std::string_view key) = 0;
    virtual void setBoolean(std::string_view key, bool value) = 0;

    virtual void remove(std::string_view key) = 0;
};

} // namespace kavelo::platform
