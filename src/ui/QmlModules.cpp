#include "ui/QmlModules.h"

#include "ui/images/ImageProviders.h"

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
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    installImageProviders(engine, launching);
}

} // namespace kavelo::ui
