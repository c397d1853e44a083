// The video widget on a real display (Xvfb): pictures arrive, scaled to fit
// with their aspect kept, and a hidden widget leaves the engine idle.
#include "playback/MpvVideoWidget.h"

#include "support/EventWait.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace vireo {
namespace {

test::TestMedia& Media() {
    static test::TestMedia media;
    return media;
}

using test::RunUntil;

bool IsRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

bool IsBlack(QRgb pixel) {
    return qRed(pixel) < 30 && qGreen(pixel) < 30 && qBlue(pixel) < 30;
}

TEST(MpvVideoWidget, ShowsTheFirstFrameScaledToFitWithItsAspectKept) {
    const std::string red = Media().Make("12110930.ASF", "wmv2", "wmav2", 2, "color=c=red");
    ASSERT_FALSE(red.empty());
    MpvVideoWidget widget(MpvSession::Options{"libmpv", "null"}, nullptr);
    // A square widget: the 4:3 picture fills its width and leaves black bands
    // of an eighth of the height above and below.
    widget.resize(400, 400);
    widget.show();
    widget.SetFileName(red);
    EXPECT_GT(widget.Duration(), 0);

    QImage frame;
    const bool drawn = RunUntil(
        [&] {
            frame = widget.grabFramebuffer();
            return !frame.isNull() && IsRed(frame.pixel(frame.width() / 2, frame.height() / 2));
        },
        5000);
    ASSERT_TRUE(drawn) << "no red picture in the widget";
    EXPECT_TRUE(IsRed(frame.pixel(5, frame.height() / 2))) << "picture does not fill the width";
    EXPECT_TRUE(IsBlack(frame.pixel(frame.width() / 2, frame.height() / 20))) << "no band above";
    EXPECT_TRUE(IsBlack(frame.pixel(frame.width() / 2, frame.height() * 19 / 20)))
        << "no band below";
}

TEST(MpvVideoWidget, HiddenWidgetLoadsTheFileOnlyWhenShown) {
    const std::string path = Media().Make("12110931.ASF", "msmpeg4v3", "wmav2", 2);
    ASSERT_FALSE(path.empty());
    MpvVideoWidget widget(MpvSession::Options{"libmpv", "null"}, nullptr);
    widget.resize(320, 240);
    widget.SetVideoVisible(false);
    widget.SetFileName(path);
    EXPECT_GT(widget.Duration(), 0);
    EXPECT_FALSE(widget.EngineHasFile());
    widget.SetVideoVisible(true);
    EXPECT_TRUE(RunUntil([&] { return widget.EngineHasFile(); }, 3000));

    int reports = 0;
    widget.SetPositionChangedHandler([&](double, const std::string&) { ++reports; });
    widget.Play();
    EXPECT_TRUE(RunUntil([&] { return reports >= 3; }, 3000));
    // Destroyed while playing: the render context must go before the engine.
}

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The window's web view needs shared contexts; the widget must work so.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Listing the tests (done at build time, without a display) needs no
    // application.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
