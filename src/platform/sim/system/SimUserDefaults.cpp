/*
 * Holds each key's value as a variant in a map with transparent comparison, so string_view keys
 * are looked up without building a string. Typed reads answer none for a key of another kind;
 * program writes and removals go through wrote().
 */
#include "platform/sim/system/SimUserDefaults.h"

namespace kavelo::sim {

void SimUserDefaults::wrote()
{
    ++m_writes;
    // The value is already stored when the failure is reported.
    if (m_failure)
        writeFailed(*m_failure);
}

std::optional<std::string> SimUserDefaults::data(std::string_view key)
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    // A key of another kind reads as none: after setBoolean(k, true), data(k) is none.
    if (const auto* data = std::get_if<Data>(&found->second))
        return data->bytes;
    return std::nullopt;
}

void SimUserDefaults::setData(std::string_view key, std::string_view bytes)
{
    m_values.insert_or_assign(std::string(key), Value(Data { std::string(bytes) }));
    wrote();
}

std::optional<bool> SimUserDefaults::boolean(std::string_view key)
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    if (const auto* value = std::get_if<bool>(&found->second))
        return *value;
    return std::nullopt;
}

void SimUserDefaults::setBoolean(std::string_view key, bool value)
{
    m_values.insert_or_assign(std::string(key), Value(value));
    wrote();
}

void SimUserDefaults::remove(std::string_view key)
{
    const auto found = m_values.find(key);
    if (found != m_values.end())
        m_values.erase(found);
    // Even removing an absent key counts as a write and reports any set failure.
    wrote();
}

void SimUserDefaults::setText(std::string_view key, std::string_view text)
{
    m_values.insert_or_assign(std::string(key), Value(std::string(text)));
    // Counted directly instead of through wrote(), so a set failure is not reported here.
    ++m_writes;
}

void SimUserDefaults::setInteger(std::string_view key, std::int64_t value)
{
    m_values.insert_or_assign(std::string(key), Value(value));
    ++m_writes;
}

bool SimUserDefaults::contains(std::string_view key) const
{
    return m_values.find(key) != m_values.end();
}

std::optional<SimUserDefaults::Value> SimUserDefaults::value(std::string_view key) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> SimUserDefaults::keys() const
{
    std::vector<std::string> out;
    // In the map's sorted key order, not insertion order.
    for (const auto& [key, value] : m_values)
        out.push_back(key);
    return out;
}

} // namespace kavelo::sim
