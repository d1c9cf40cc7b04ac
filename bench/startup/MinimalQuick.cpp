// The yardstick of the start-up benchmark: a minimal Qt Quick program, one window of the main
// window's size with one line of text in the interface's fonts, on the same platform plugin as
// kavelo, without Qt Quick Controls. With KAVELO_FIRST_FRAME set it prints, as kavelo does, when its
// first frame (which shows its text) is out, with the resident memory then and its peak, and the
// process's CPU time so far, and quits.
#include "Moment.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace {

constexpr const char* window = R"(
import QtQuick

Window {
    width: 820
    height: 576
    visible: true
    title: "Minimal"
    Text {
        anchors.centerIn: parent
        text: "A minimal Qt Quick window"
        font.family: "Inter"
        font.pointSize: 13
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    // Its text is in its first frame.
    measureStart(engine, [](QQuickWindow* shown) {
        QObject::connect(
            shown, &QQuickWindow::frameSwapped, shown, [] { contentShown(); },
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    });
    engine.loadData(window);
    return QGuiApplication::exec();
}
