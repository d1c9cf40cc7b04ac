// The main function of QML tests: the offscreen platform, Qt Quick's software renderer and a
// QApplication around GoogleTest (a QApplication, because the views' programs link Qt Widgets for
// the tray and the file dialogs, and QtTest then treats the application as one).
#include <QApplication>
#include <QQuickWindow>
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
    return RUN_ALL_TESTS();
}
