#include "ui/QmlModules.h"

#include "ui/images/ImageProviders.h"
#include "ui/theme/Theme.h"

#include <QGuiApplication>
#include <QQmlEngine>

// Made by qt_add_qml_module with each module's library: registers the module's C++ types, which
// the engine calls when the module is first imported.
void qml_register_types_Kavelo_Theme();
void qml_register_types_Kavelo_Model();
void qml_register_types_Kavelo_Components();

namespace kavelo::ui {

void keepQmlModule(void (*registration)())
{
    // A write the compiler must keep, so the registration (and the module's registering itself
    // with it) is linked in.
    volatile auto kept = registration;
    (void)kept;
}

void registerQmlModules()
{
    keepQmlModule(&qml_register_types_Kavelo_Theme);
    keepQmlModule(&qml_register_types_Kavelo_Model);
    keepQmlModule(&qml_register_types_Kavelo_Components);
}

void prepareEngine(QQmlEngine& engine, platform::Launching* launching)
{
    registerQmlModules();
    // The interface's family is the application's default font too (at the default's size): a
    // control's text laid out before it takes its own font, and any text given none, then opens
    // no other face.
    QFont font = QGuiApplication::font();
    font.setFamilies(Theme::systemFont(12, QFont::Normal).families());
    QGuiApplication::setFont(font);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    installImageProviders(engine, launching);
}

} // namespace kavelo::ui
