// Shows the real window on the X display (Xvfb in the test run) and keeps a
// picture of it in the build folder for a person to look at; nothing is
// compared pixel by pixel.
#include "shell/Form1.h"
#include "support/TestPreconditions.h"

#include "map/WebEngineSetup.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace vireo {
namespace {

TEST(ScreenshotTest, WindowIsShownAndKept) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        VIREO_SKIP_OUTSIDE_CI("needs an X display (the test script runs it under Xvfb)");
    Form1 form;
    form.Form_Load();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 5000));
    QScreen* screen = form.screen();
    ASSERT_NE(screen, nullptr);
    // The skin is there once the title band is not the colour of the video
    // area; the X server may show it a moment after the window is exposed.
    QPixmap shot;
    const auto skinShown = [&] {
        const QRect at = form.geometry();
        shot = screen->grabWindow(0, at.x(), at.y(), at.width(), at.height());
        const QImage img = shot.toImage();
        return !img.isNull() && img.pixelColor(300, 20) != img.pixelColor(300, 200);
    };
    EXPECT_TRUE(QTest::qWaitFor(skinShown, 10000)) << "the window never showed its skin";
    ASSERT_FALSE(shot.isNull());
    QDir().mkpath(QStringLiteral(VIREO_ARTEFACT_DIR));
    const QString file = QStringLiteral(VIREO_ARTEFACT_DIR "/vireo-window.png");
    ASSERT_TRUE(shot.save(file));
    std::printf("window picture: %s\n", qPrintable(file));
}

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    // Without a display (listing the tests at build time, say) the
    // application still starts, offscreen, and the test skips itself (in CI
    // it fails instead).
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The map view's engine as the program starts it.
    vireo::PrepareWebEngine(false);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
