#include "ui/QmlModules.h"

#include "ui/images/ImageProviders.h"
#include "ui/theme/Theme.h"

#include <QCoreApplication>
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

namespace {

// The modules' import path. A module is looked for in each folder of the path in turn until one
// has it, and a folder in the resources costs a search of every resource tree the program holds
// (the modules' files and QML, the symbols, the images), hit or miss, with no memory of the answer.
// Qt's own modules (with any the person's QML_IMPORT_PATH names) are found first, in Qt's folder,
// then the program's in its resources (where qt_add_qml_module puts them); the application's
// folder and Qt's older resource folder, which the engine searched before Qt's own, hold none.
void useImportPath(QQmlEngine& engine)
{
    const QString program = QStringLiteral("qrc:/qt/qml");
    QStringList paths = engine.importPathList();
    paths.removeAll(QCoreApplication::applicationDirPath());
    paths.removeAll(QStringLiteral("qrc:/qt-project.org/imports"));
    paths.removeAll(program);
    paths.append(program);
    engine.setImportPathList(paths);
}

} // namespace

void prepareEngine(QQmlEngine& engine, platform::Launching* launching)
{
    registerQmlModules();
    // The interface's family is the application's default font too (at the default's size): a
    // control's text laid out before it takes its own font, and any text given none, then opens
    // no other face.
    QFont font = QGuiApplication::font();
    font.setFamilies(Theme::systemFont(12, QFont::Normal).families());
    QGuiApplication::setFont(font);
    useImportPath(engine);
    installImageProviders(engine, launching);
}

} // namespace kavelo::ui
