#pragma once

#include "platform/system/LoginItemService.h"

#include <QString>

namespace kavelo::platform::linuxos {

// The program as its own login item: the XDG autostart entry
// `$XDG_CONFIG_HOME/autostart/kavelo.desktop` (~/.config when the variable is unset or not an
// absolute path). The status is notFound while the program's executable cannot be found,
// otherwise enabled while the entry exists and is not hidden (Hidden=true is how a desktop's
// settings switch an entry off), otherwise notRegistered. Registering writes the entry with the
// executable as its command; unregistering removes it.
class XdgAutostartLoginItem final : public LoginItemService {
public:
    // For this user and this program's executable.
    XdgAutostartLoginItem();
    // For a given configuration folder and executable path (tests).
    XdgAutostartLoginItem(QString configHome, QString executablePath);

    LoginItemStatus status() override;
    std::optional<PlatformError> registerItem() override;
    std::optional<PlatformError> unregisterItem() override;
    // Opens the autostart folder in the file manager.
    void openSystemSettingsLoginItems() override;

    QString entryPath() const;

    // The command line of the entry for this executable: quoted where the Desktop Entry format's
    // quoting rules ask, with '%' doubled and the value's own escapes applied.
    static QString execValue(const QString& executablePath);

    // The configuration folder the XDG rules give for this environment.
    static QString userConfigHome();
    // What starts this program: the command `kavelo` that started it, else its own executable.
    static QString command();

private:
    bool executableFound() const;

    QString m_configHome;
    QString m_executablePath;
};

} // namespace kavelo::platform::linuxos
