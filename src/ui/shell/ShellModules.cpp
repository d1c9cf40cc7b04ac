#include "ui/shell/ShellModules.h"

#include "ui/QmlModules.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kavelo_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_ReviewPlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_RestorePlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_MenuBarPlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_SwitcherPlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_ShellPlugin)

namespace kavelo::ui {

void registerShellModules()
{
    // The plugins are imported by the declarations above, which this function keeps linked in.
}

void prepareShellEngine(QQmlEngine& engine, platform::Launching* launching)
{
    registerShellModules();
    prepareEngine(engine, launching);
}

} // namespace kavelo::ui
