// Runs the window's widget tests inside one QApplication. The platform is
// "offscreen" unless VIREO_TEST_PLATFORM names another: the window holds the
// OpenGL video widget, which needs a real display (xcb under Xvfb).
#include "map/WebEngineSetup.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (the build does this) needs no display at all.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    if (qEnvironmentVariableIsEmpty("VIREO_TEST_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else
        qputenv("QT_QPA_PLATFORM", qgetenv("VIREO_TEST_PLATFORM"));
    // The map view's engine as the program starts it.
    vireo::PrepareWebEngine(false);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
