#pragma once

#include "platform/system/UserDefaults.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kavelo::sim {

// The user's defaults database in memory. Besides the data and Boolean values the program writes,
// a key can be made to hold text or a number (as another program or an older version might have
// left it), which the program's typed reads then answer as none.
class SimUserDefaults final : public platform::UserDefaults {
public:
    struct Data {
        std::string bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    using Value = std::variant<Data, bool, std::string, std::int64_t>;

    std::optional<std::string> data(std::string_view key) override;
    void setData(std::string_view key, std::string_view bytes) override;
    std::optional<bool> boolean(std::string_view key) override;
    void setBoolean(std::string_view key, bool value) override;
    void remove(std::string_view key) override;

    // Values of the other kinds.
    void setText(std::string_view key, std::string_view text);
    void setInteger(std::string_view key, std::int64_t value);

    bool contains(std::string_view key) const;
    std::optional<Value> value(std::string_view key) const;
    std::vector<std::string> keys() const;
    // Every write and removal, counted.
    int writes() const { return m_writes; }
    // From now on every write and removal is kept in memory but told as failed with `reason`
    // (a full disk, a read-only folder); none: writes succeed again.
    void failWrites(std::optional<std::string> reason) { m_failure = std::move(reason); }

private:
    std::map<std::string, Value, std::less<>> m_values;
    int m_writes = 0;
    std::optional<std::string> m_failure;

    void wrote();
};

} // namespace kavelo::sim
