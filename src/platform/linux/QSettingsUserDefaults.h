#pragma once

#include "platform/system/UserDefaults.h"

#include <QSettings>
#include <QString>

namespace kavelo::platform::linuxos {

// The user's defaults in QSettings' native format for organisation "Kavelo"
// (~/.config/Kavelo/Kavelo.conf). Data values are stored as byte arrays, Booleans as Booleans;
// every write is flushed to the file at once.
class QSettingsUserDefaults final : public UserDefaults {
public:
    QSettingsUserDefaults();
    // The defaults kept in one file (tests).
    explicit QSettingsUserDefaults(const QString& filePath);

    std::optional<std::string> data(std::string_view key) override;
    void setData(std::string_view key, std::string_view bytes) override;

    std::optional<bool> boolean(std::string_view key) override;
    void setBoolean(std::string_view key, bool value) override;

    void remove(std::string_view key) override;

private:
    QSettings m_settings;
};

} // namespace kavelo::platform::linuxos
