#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kavelo::testing {

// Runs xdotool with `arguments` and gives its output (empty when it failed or found nothing).
inline QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace kavelo::testing
