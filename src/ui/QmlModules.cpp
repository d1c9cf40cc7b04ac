#include "ui/QmlModules.h"

#include "ui/images/ImageProviders.h"
#include "ui/theme/Theme.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kavelo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_ModelPlugin)
Q_IMPORT_QML_PLUGIN(Kavelo_ComponentsPlugin)

namespace kavelo::ui {

void registerQmlModules()
{
    // The plugins are imported by the declarations above, which this function keeps linked in.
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
