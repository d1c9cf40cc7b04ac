/*
 * Gathers the interface's QML modules for an engine. registerShellModules runs the shared
 * registration, then passes each view module's generated type-registration function to
 * keepQmlModule. prepareShellEngine does both steps before handing the engine and the launching
 * object to prepareEngine.
 */
#include "ui/shell/ShellModules.h"

#include "ui/QmlModules.h"

// Made by qt_add_qml_module with each module's library (see keepQmlModule).
void qml_register_types_Kavelo_Library();
void qml_register_types_Kavelo_Review();
void qml_register_types_Kavelo_Restore();
void qml_register_types_Kavelo_MenuBar();
void qml_register_types_Kavelo_Switcher();
void qml_register_types_Kavelo_Onboarding();
void qml_register_types_Kavelo_Settings();
void qml_register_types_Kavelo_Shell();

namespace kavelo::ui {

void registerShellModules()
{
    registerQmlModules();
    keepQmlModule(&qml_register_types_Kavelo_Library);
    keepQmlModule(&qml_register_types_Kavelo_Review);
    keepQmlModule(&qml_register_types_Kavelo_Restore);
    keepQmlModule(&qml_register_types_Kavelo_MenuBar);
    keepQmlModule(&qml_register_types_Kavelo_Switcher);
    keepQmlModule(&qml_register_types_Kavelo_Onboarding);
    keepQmlModule(&qml_register_types_Kavelo_Settings);
    keepQmlModule(&qml_register_types_Kavelo_Shell);
}

void prepareShellEngine(QQmlEngine& engine, platform::Launching* launching)
{
    // The modules are made known before prepareEngine sets up the import path and image providers
    // that serve them.
    registerShellModules();
    prepareEngine(engine, launching);
}

} // namespace kavelo::ui
