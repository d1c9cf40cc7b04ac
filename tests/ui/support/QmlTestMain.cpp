// The main function of QML tests: the offscreen platform, Qt Quick's software renderer and a
// QApplication around GoogleTest (a QApplication, because the views' programs link Qt Widgets for
// the tray and the file dialogs, and QtTest then treats the application as one).
#include <QApplication>
#include <QQuickWindow>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

// Qt's raster engine and scene graph keep image data until the process ends, which LeakSanitizer
// reports; leak checking stays on for every program that does not draw.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Under the threaded render loop the windows of the tests are kept to the end (see
    // QmlHarness::unload), and the program ends without destroying them: Qt 6.4's software
    // renderer can hang in a window's destructor.
    if (qEnvironmentVariable("QSG_RENDER_LOOP") == QLatin1String("threaded")) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
