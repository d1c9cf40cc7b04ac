// Shows the simulated desktop's window on a scene, without Kavelo:
//   kavelo-simdesktop [scene.json] [--grab picture.png]
// With --grab it saves a picture of the window once it is drawn and quits.
#include "platform/sim/Scene.h"
#include "platform/sim/SimScriptHost.h"
#include "platform/sim/view/SimDesktopWindow.h"

#include "base/Error.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <iostream>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QString scene = QStringLiteral(KAVELO_DEMO_SCENE);
    QString grab;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--grab") && i + 1 < arguments.size())
            grab = arguments[++i];
        else
            scene = arguments[i];
    }

    kavelo::sim::SimDesktop desktop;
    kavelo::sim::SimScriptHost host(desktop);
    try {
        kavelo::sim::Scene::loadFile(host, scene.toStdString());
    } catch (const kavelo::Error& error) {
        std::cerr << error.description() << '\n';
        return 1;
    }
    QQmlEngine engine;
    const auto window = kavelo::simview::showDesktopWindow(engine, desktop);
    if (!window)
        return 1;
    if (!grab.isEmpty()) {
        QTimer::singleShot(500, &application, [&] {
            const bool saved = window->grabWindow().save(grab);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return application.exec();
}
