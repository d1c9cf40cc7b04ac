// The yardstick of the start-up benchmark: a bare Qt Quick program with the same application type
// and engine as Kavelo that shows one window with a few Qt Quick Controls. With KAVELO_FIRST_FRAME
// set it prints when its first frame was drawn and how much memory is resident then, and quits,
// exactly as kavelo does.
#include <QApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>

namespace {

long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLong();
    }
    return 0;
}

constexpr const char* window = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Window {
    title: "Bare"
    width: 820
    height: 576
    visible: true
    ColumnLayout {
        anchors.centerIn: parent
        Label { text: "A bare Qt Quick window" }
        TextField { placeholderText: "Search" }
        Button { text: "Save Current Desktop…" }
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &application, [](QObject* object) {
        auto* shown = qobject_cast<QQuickWindow*>(object);
        if (!shown || qEnvironmentVariableIsEmpty("KAVELO_FIRST_FRAME"))
            return;
        QObject::connect(
            shown, &QQuickWindow::frameSwapped, shown,
            [] {
                timespec now {};
                clock_gettime(CLOCK_REALTIME, &now);
                std::printf("first-frame-ns %lld resident-kB %ld\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, residentKilobytes());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            },
            Qt::SingleShotConnection);
    });
    engine.loadData(window);
    return QApplication::exec();
}
