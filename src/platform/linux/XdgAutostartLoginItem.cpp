/*
 * Keeps the program's XDG autostart entry, kavelo.desktop in the autostart folder of the user's
 * configuration home, in step with the login-item interface. The default constructor takes the
 * configuration home from XDG_CONFIG_HOME and the executable from KAVELO_COMMAND or the running
 * binary; the other constructor takes both as given. status() checks the executable first, then
 * whether the entry exists and carries no Hidden=true. registerItem() writes the whole entry
 * through QSaveFile with an Exec value built by execValue(), and unregisterItem() deletes it.
 * Failures come back as a PlatformError in one domain with code 1.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace kavelo::platform::linuxos {

namespace {

constexpr auto errorDomain = "org.freedesktop.autostart";

// Every error from this file carries code 1, with the text converted to a std::string message.
PlatformError failure(QString text)
{
    return PlatformError { errorDomain, 1, text.toStdString() };
}

// The [Desktop Entry] group's Hidden key.
bool isHidden(const QString& path)
{
    QFile file(path);
    // An entry that cannot be opened counts as not hidden, so status() then reports it as enabled.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Each group header switches the scan on or off, so a Hidden key in any other group is
        // ignored. The first Hidden key inside [Desktop Entry] decides, and only the exact value
        // true hides: "Hidden = true" hides, "Hidden=True" does not.
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("Hidden"))
            return line.section(QLatin1Char('='), 1).trimmed() == QLatin1String("true");
    }
    return false;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem()
    : XdgAutostartLoginItem(userConfigHome(), command())
{
}

QString XdgAutostartLoginItem::command()
{
    // The command `kavelo` says where it is when it starts the program (KAVELO_COMMAND): the
    // start at login goes through it too, with the settings it gives the program.
    QString launcher = qEnvironmentVariable("KAVELO_COMMAND");
    // Only an absolute KAVELO_COMMAND is used. An empty or relative one falls back to the running
    // executable, which executableFound() would otherwise reject for not being absolute.
    if (!launcher.isEmpty() && QFileInfo(launcher).isAbsolute())
        return launcher;
    return QCoreApplication::applicationFilePath();
}

XdgAutostartLoginItem::XdgAutostartLoginItem(QString configHome, QString executablePath)
    : m_configHome(std::move(configHome))
    , m_executablePath(std::move(executablePath))
{
}

QString XdgAutostartLoginItem::userConfigHome()
{
    QString fromEnvironment = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME is ignored: with XDG_CONFIG_HOME=conf and home /home/u
    // the result is /home/u/.config.
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment))
        return fromEnvironment;
    return QDir::homePath() + QStringLiteral("/.config");
}

QString XdgAutostartLoginItem::entryPath() const
{
    // The file name is fixed, so registering twice overwrites the same entry instead of adding a
    // second one.
    return m_configHome + QStringLiteral("/autostart/kavelo.desktop");
}

bool XdgAutostartLoginItem::executableFound() const
{
    // The path must be absolute and name an existing regular file that is executable. This is the
    // same path registerItem() puts into Exec.
    if (m_executablePath.isEmpty())
        return false;
    const QFileInfo info(m_executablePath);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

LoginItemStatus XdgAutostartLoginItem::status()
{
    // The executable check comes first, so a missing executable reports notFound even while an
    // entry exists.
    if (!executableFound())
        return LoginItemStatus::notFound;
    const QString path = entryPath();
    if (!QFileInfo(path).isFile() || isHidden(path))
        return LoginItemStatus::notRegistered;
    return LoginItemStatus::enabled;
}

std::optional<PlatformError> XdgAutostartLoginItem::registerItem()
{
    if (!executableFound())
        return failure(QStringLiteral("The program's executable could not be found."));
    // The autostart folder may not exist yet; mkpath also succeeds when it already does.
    const QString folder = QFileInfo(entryPath()).absolutePath();
    if (!QDir().mkpath(folder))
        return failure(QStringLiteral("The folder %1 could not be created.").arg(folder));

    // QSaveFile writes to a temporary file and replaces the entry only on commit(), so a failed
    // write leaves any previous entry as it was. The new entry has no Hidden key, so registering
    // also switches back on an entry that a desktop had hidden.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("%1 could not be written: %2").arg(entryPath(), file.errorString()));
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Kavelo\n"
                                         "Comment=Start Kavelo when you log in\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(m_executablePath));
    file.write(entry.toUtf8());
    if (!file.commit())
        return failure(QStringLiteral("%1 could not be written: %2").arg(entryPath(), file.errorString()));
    return std::nullopt;
}

std::optional<PlatformError> XdgAutostartLoginItem::unregisterItem()
{
    // A missing entry is success, so unregistering twice does no harm.
    QFile file(entryPath());
    if (!file.exists())
        return std::nullopt;
    if (!file.remove())
        return failure(QStringLiteral("%1 could not be removed: %2").arg(entryPath(), file.errorString()));
    return std::nullopt;
}

void XdgAutostartLoginItem::openSystemSettingsLoginItems()
{
    const QString folder = QFileInfo(entryPath()).absolutePath();
    // The folder is created first so the file manager has something to open. Both results are
    // ignored, since this method reports nothing.
    QDir().mkpath(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString XdgAutostartLoginItem::execValue(const QString& executablePath)
{
    // An argument holding a reserved character is double-quoted, with ", `, $ and \ escaped by a
    // backslash inside the quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty path is quoted, so Exec holds "" rather than nothing.
    bool needsQuotes = executablePath.isEmpty();
    for (QChar c : executablePath)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString argument;
    if (needsQuotes) {
        argument += QLatin1Char('"');
        // For example, /opt/my app/kavelo contains a space and becomes "/opt/my app/kavelo" with
        // the quotes.
        for (QChar c : executablePath) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = executablePath;
    }
    // A literal '%' is written as "%%", since '%' starts a field code.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));

    // The key's value is a string: backslashes and control characters take the string escapes.
    QString value;
    // This runs after quoting, so a backslash is doubled twice. /a\b becomes "/a\\b" as an
    // argument and "/a\\\\b" as the written value.
    for (QChar c : argument) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

} // namespace kavelo::platform::linuxos
