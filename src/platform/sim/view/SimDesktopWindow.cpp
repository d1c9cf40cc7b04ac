/*
 * Builds the simulated desktop window: registers the QML module's types once per process and makes
 * sure qrc:/ is an import path. It then creates SimDesktopWindow from an inline QML snippet, with
 * a new model as its initial model property, and makes the window the model's parent.
 */
#include "platform/sim/view/SimDesktopWindow.h"

#include "platform/sim/view/SimDesktopModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

// Made by qt_add_qml_module: registers the module's C++ types.
void qml_register_types_Kavelo_SimView();

namespace kavelo::simview {

std::unique_ptr<QQuickWindow> showDesktopWindow(QQmlEngine& engine, sim::SimDesktop& desktop)
{
    // The static local's initializer runs the registration only once, even when several windows
    // are opened.
    static const bool registered = [] {
        qml_register_types_Kavelo_SimView();
        return true;
    }();
    (void)registered;
    // The module's files sit under the resource root.
    if (!engine.importPathList().contains(QStringLiteral("qrc:/")))
        engine.addImportPath(QStringLiteral("qrc:/"));

    auto model = std::make_unique<SimDesktopModel>(desktop);
    QQmlComponent component(&engine);
    component.setData("import Kavelo.SimView\nSimDesktopWindow {}\n", QUrl());
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({ { "model", QVariant::fromValue(model.get()) } }));
    auto* window = qobject_cast<QQuickWindow*>(made.get());
    if (!window) {
        for (const auto& error : component.errors())
            qWarning().noquote() << error.toString();
        return nullptr;
    }
    // The model becomes the window's child only after the cast succeeds; on failure both
    // unique_ptrs delete what they hold.
    model.release()->setParent(window);
    return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow*>(made.release()));
}

} // namespace kavelo::simview
