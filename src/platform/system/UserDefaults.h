#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavelo::platform {

// The user's defaults database (NSUserDefaults, the parts this program uses): small values kept per
// user under a key. A read of a missing key, or of a key that holds another kind of value, gives
// none. Writes take effect at once for later reads in this process, even when they cannot be
// kept on disk (see setWriteFailureHandler).
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // A data value (bytes) stored under `key`.
    virtual std::optional<std::string> data(std::string_view key) = 0;
    virtual void setData(std::string_view key, std::string_view bytes) = 0;

    virtual std::optional<bool> boolean(std::string_view key) = 0;
    virtual void setBoolean(std::string_view key, bool value) = 0;

    virtual void remove(std::string_view key) = 0;

    // Called, on the thread of the write, with the reason when a write or removal could not be
    // kept beyond this process (the value still reads back here): the file cannot be written, or
    // is no longer one that may be read. Once per failed write.
    using WriteFailureHandler = std::function<void(const std::string& reason)>;
    void setWriteFailureHandler(WriteFailureHandler handler) { m_writeFailed = std::move(handler); }

protected:
    // Tells the handler; false when none is set.
    bool writeFailed(const std::string& reason) const
    {
        if (!m_writeFailed)
            return false;
        m_writeFailed(reason);
        return true;
    }

private:
    WriteFailureHandler m_writeFailed;
};

} // namespace kavelo::platform
