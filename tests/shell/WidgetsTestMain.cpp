// The main function of session tests that need a QApplication (the tray icon is a widget): the
// tests run inside its event loop's thread, on the platform the environment names.
#include <QApplication>

#include <gtest/gtest.h>

// Qt's raster engine and scene graph keep image data until the process ends, which LeakSanitizer
// reports; leak checking stays on for every program that does not draw.
extern "C" int __lsan_is_turned_off()
{
    return 1;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
