// The main window's playback controls, read-out and chart on a real display
// (Xvfb): labels, position bar and tip, the chart's pixels, the map page, and
// Play/Pause/Stop on a real short recording.
#include "shell/Form1.h"
#include "shell/PictureButton.h"

#include "TestDrive.h"
#include "support/EventWait.h"
#include "support/TestMedia.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {
namespace {

using test::RunUntil;

bool IsMagenta(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) > 200;
}
bool IsRed(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
}

// What the loader does for a recording, by hand: the store, the bar, the
// chart, the first read-out.
void LoadByHand(Form1& form, int recSeconds, int gpsCount, const std::string& total) {
    TrackStore& track = *form.Track;
    test::FillDrive(track, recSeconds, gpsCount, total);
    form.PlayEnded = false;
    form.Slider1->setMaximum(recSeconds);
    form.Slider1->setValue(0);
    const float width = static_cast<float>(form.Slider1->width()) * form.TwipsPerPixelX();
    track.SliderSecWidth = static_cast<std::int16_t>(width / static_cast<float>(recSeconds));
    form.Clear_Chart();
    form.Draw_ChartGrid();
    ApplySpeedPlausibility(track, track.GpsCount);
    form.Set_SpeedAxis();
    form.Draw_SpeedTrace(Form1::TraceForm::Load);
    form.Show_GpsReadout(0, "");
    track.CurSec = 0;
    track.LastReadoutSec = 0;
    form.RecordingLoaded = true;
}

QString PageText(const Form1& form) {
    QFile page(QString::fromStdString(form.PagePath()));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(page.readAll());
}

// Remembers where the last mouse move it saw went, without handling it.
class MoveWatcher : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove)
            lastMove = static_cast<QMouseEvent*>(event)->position().toPoint();
        return false;
    }
    QPoint lastMove{-1, -1};
};

class Form1Playback : public ::testing::Test {
protected:
    void SetUp() override {
        form_.Set_GData();
        form_.Map.MapReady = true;
        form_.Map.MapIdle = true;
        form_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_, 5000));
    }

    // Column of second `s` on the chart, in pixels.
    int Column(int s, int recSeconds) const {
        return static_cast<int>(s * form_.speeding->width() / static_cast<double>(recSeconds));
    }
    // Some pixel within a column of `x` (±1) in rows [y0, y1] satisfies `test`.
    template <class Test> static bool AnyNear(const QImage& img, int x, int y0, int y1, Test test) {
        for (int cx = std::max(0, x - 1); cx <= std::min(img.width() - 1, x + 1); ++cx)
            for (int cy = std::max(0, y0); cy <= std::min(img.height() - 1, y1); ++cy)
                if (test(img.pixel(cx, cy)))
                    return true;
        return false;
    }

    Form1 form_;
};

TEST_F(Form1Playback, LoadDrawsGridTraceAndAxisAndAReportShowsItsSecond) {
    LoadByHand(form_, 95, 95, "01:35");
    EXPECT_EQ(form_.Label3->text(), "119");
    EXPECT_EQ(form_.Label2->text(), "79");
    EXPECT_EQ(form_.Label5->text(), "39");
    EXPECT_EQ(form_.Label10->text(), "0 Km/H");
    EXPECT_EQ(form_.Label17->text(), "N2503.5390");

    form_.picture1_PositionChanged(12.6, "");
    EXPECT_EQ(form_.Track->CurSec, 12);
    EXPECT_EQ(form_.Slider1->value(), 13);
    EXPECT_EQ(form_.Slider1->toolTip(), "00:13/01:35");
    EXPECT_EQ(form_.Label1->text(), "00:13/01:35");
    EXPECT_EQ(form_.Label10->text(), "84 Km/H");
    EXPECT_EQ(form_.Label15->text(), "12 Deg");
    EXPECT_EQ(form_.Label17->text(), "N2503.5402");
    EXPECT_EQ(form_.Label16->text(), "E12130.2012");
    EXPECT_EQ(form_.Label7->text(), "0.2496");
    EXPECT_EQ(form_.Label18->text(), "-0.0156");
    EXPECT_EQ(form_.Label19->text(), "0.9984");

    // The page: the route up to second 12, the marker there.
    const QString page = PageText(form_);
    EXPECT_TRUE(page.contains("new google.maps.LatLng(25.050012,121.500012)"));
    EXPECT_FALSE(page.contains("25.050013"));
    EXPECT_TRUE(page.contains("var myLatLng = new google.maps.LatLng(25.050012,121.500012);"));

    // The chart: magenta verticals at 30, 60 and 90 s, none at 0 or 15;
    // the red trace passes slot 10 at its height.
    const QImage chart = form_.speeding->grab().toImage();
    ASSERT_EQ(chart.width(), form_.speeding->width());
    const int low = chart.height() - 2; // below the trace and the horizontals
    for (int s : {30, 60, 90})
        EXPECT_TRUE(AnyNear(chart, Column(s, 95), low, low, IsMagenta)) << s;
    for (int s : {0, 15, 45})
        EXPECT_FALSE(AnyNear(chart, Column(s, 95), low, low, IsMagenta)) << s;
    const int third = static_cast<int>(chart.height() / 3.0);
    EXPECT_TRUE(AnyNear(chart, Column(50, 95), third - 1, third + 1, IsMagenta));
    const double tppY = form_.TwipsPerPixelY();
    const double h = chart.height() * tppY;
    const int y10 = static_cast<int>((h - 70 * form_.Track->SpeedScale - 80) / tppY);
    EXPECT_TRUE(AnyNear(chart, Column(10, 95), y10 - 2, y10 + 2, IsRed));

    // Stop: the start of the drive, coordinates with ":".
    QTest::mouseClick(form_.Btn_stop, Qt::LeftButton);
    EXPECT_EQ(form_.PlayState, 0);
    EXPECT_EQ(form_.Slider1->value(), 0);
    EXPECT_EQ(form_.Label17->text(), "N:2503.5390");
    EXPECT_EQ(form_.Label16->text(), "E:12130.2000");
    EXPECT_EQ(form_.Track->CurSec, 0);
    EXPECT_EQ(form_.line1->x(), form_.speeding->x());
    EXPECT_TRUE(PageText(form_).contains(
        "var flightPlanCoordinates = [\r\nnew google.maps.LatLng(25.050000,121.500000)\r\n];"));
    // Painted over, not cleared: the grid is still there.
    const QImage after = form_.speeding->grab().toImage();
    EXPECT_TRUE(AnyNear(after, Column(60, 95), low, low, IsMagenta));
}

TEST_F(Form1Playback, ClearingThePictureLeavesOnlyTheBackground) {
    LoadByHand(form_, 95, 95, "01:35");
    form_.Clear_Chart();
    const QImage chart = form_.speeding->grab().toImage();
    const QRgb background = form_.speeding->palette().color(QPalette::Window).rgb();
    for (int x = 0; x < chart.width(); x += 7)
        for (int y = 0; y < chart.height(); y += 3)
            ASSERT_EQ(chart.pixel(x, y) & 0xffffff, background & 0xffffff) << x << "," << y;
}

TEST_F(Form1Playback, HoverShowsTheTimeUnderThePointerAndAClickSeeksThere) {
    LoadByHand(form_, 95, 95, "01:35");
    form_.PlayState = 2; // paused
    QSlider* bar = form_.Slider1;
    const int y = bar->height() / 2;
    const int x = bar->width() / 2;
    QTest::mouseMove(bar, QPoint(x, y));
    // The middle of the bar is the middle of the drive (95 s: 47 or 48).
    // The move travels through the X server: wait for it, bounded.
    test::RunUntil([&] { return form_.HoverSec == 47 || form_.HoverSec == 48; }, 3000);
    const int expected = form_.HoverSec;
    ASSERT_TRUE(expected == 47 || expected == 48) << expected;
    EXPECT_EQ(bar->toolTip().toStdString(), form_.Format_PlayTime(expected));

    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, y));
    EXPECT_EQ(bar->value(), expected); // not the bar's own paging
    EXPECT_EQ(bar->property("SelLength").toInt(), expected);
    EXPECT_EQ(form_.Label1->text().toStdString(), form_.HoverText);

    // A step of the wheel towards the user seeks 5 s back (a seek, not the
    // bar's own paging step), two half steps 5 s forward.
    QWheelEvent wheel(QPointF(x, y), bar->mapToGlobal(QPointF(x, y)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
    EXPECT_EQ(bar->value(), expected - 5);
    QWheelEvent half(QPointF(x, y), bar->mapToGlobal(QPointF(x, y)), QPoint(), QPoint(0, 60),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &half);
    EXPECT_EQ(bar->value(), expected - 5);
    QApplication::sendEvent(bar, &half);
    EXPECT_EQ(bar->value(), expected);

    // Stopped: the hover still follows the pointer, as a click seeks then too.
    form_.PlayState = 0;
    MoveWatcher watcher;
    bar->installEventFilter(&watcher);
    QTest::mouseMove(bar, QPoint(x / 2, y));
    ASSERT_TRUE(RunUntil([&] { return watcher.lastMove == QPoint(x / 2, y); }, 5000))
        << "the move never reached the bar";
    EXPECT_LT(form_.HoverSec, expected - 20);
    EXPECT_EQ(bar->toolTip().toStdString(), form_.Format_PlayTime(form_.HoverSec));
}

TEST_F(Form1Playback, PlayPauseStopDriveTheRealPlayerAndItsReportsReachTheReadout) {
    test::TestMedia media;
    const std::string video = media.Make("12130930.ASF", "wmv2", "wmav2", 3);
    ASSERT_FALSE(video.empty()) << "ffmpeg could not make the recording";
    form_.picture1->SetFileName(video);
    ASSERT_GT(form_.picture1->Duration(), 2.5);
    LoadByHand(form_, 3, 3, "00:03");
    form_.Track->LastReadoutSec = 0;

    QTest::mouseClick(form_.Btn_play, Qt::LeftButton);
    EXPECT_EQ(form_.PlayState, 1);
    EXPECT_EQ(form_.picture1->Setting(15), 1);
    EXPECT_TRUE(form_.Timer4->isActive());
    ASSERT_TRUE(RunUntil([&] { return form_.Track->LastReadoutSec >= 1; }, 8000))
        << "no position report of a new second arrived";
    EXPECT_EQ(form_.Label10->text(), "7 Km/H");

    QTest::mouseClick(form_.Btn_pause, Qt::LeftButton);
    EXPECT_EQ(form_.PlayState, 2);
    EXPECT_FALSE(form_.Timer4->isActive());
    QTest::mouseClick(form_.Btn_pause, Qt::LeftButton);
    EXPECT_EQ(form_.PlayState, 1);

    // The end: back to the start of the drive, at rest.
    ASSERT_TRUE(RunUntil([&] { return form_.PlayEnded; }, 8000)) << "the end never came";
    EXPECT_EQ(form_.PlayState, 0);
    EXPECT_EQ(form_.Track->CurSec, 0);
    EXPECT_EQ(form_.Slider1->value(), 0);
    // The Stop path shows slot 0 with ":"; the seek's report to 0 shows it
    // again, as every report does, without (the read-out showed slot 2,
    // 2503.5392, before the end).
    EXPECT_TRUE(RunUntil([&] { return form_.Label17->text() == "N2503.5390"; }, 8000))
        << "the seek's report never reached the read-out: " << form_.Label17->text().toStdString();

    QTest::mouseClick(form_.Btn_stop, Qt::LeftButton);
    EXPECT_EQ(form_.PlayState, 0); // a Stop after the end leaves the player alone
    EXPECT_TRUE(form_.PlayEnded);
    QTest::mouseClick(form_.Btn_play, Qt::LeftButton);
    EXPECT_FALSE(form_.PlayEnded);
    EXPECT_EQ(form_.PlayState, 1);
    QTest::mouseClick(form_.Btn_stop, Qt::LeftButton);
    EXPECT_EQ(form_.PlayState, 0);
}

// Counts the window's repaint rounds; each one composes the whole window
// (skin, lists, chart, map) anew.
class RepaintRounds : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest)
            ++count;
        return false;
    }
};

TEST_F(Form1Playback, PlayingRepaintsTheWindowForWhatChangesNotForEachVideoFrame) {
    test::TestMedia media;
    const std::string video = media.Make("12130931.ASF", "wmv2", "wmav2", 8);
    ASSERT_FALSE(video.empty()) << "ffmpeg could not make the recording";
    form_.picture1->SetFileName(video);
    LoadByHand(form_, 8, 8, "00:08");
    QTest::mouseClick(form_.Btn_play, Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return form_.Track->LastReadoutSec >= 1; }, 8000))
        << "no position report of a new second arrived";

    RepaintRounds rounds;
    form_.installEventFilter(&rounds);
    const long long framesBefore = form_.picture1->PresentedFrames();
    const int from = form_.Track->LastReadoutSec;
    ASSERT_TRUE(RunUntil([&] { return form_.Track->LastReadoutSec >= from + 4; }, 10000))
        << "the playback did not go on";
    form_.removeEventFilter(&rounds);
    const long long frames = form_.picture1->PresentedFrames() - framesBefore;

    // Four seconds of video at 25 frames a second were on screen, while
    // the read-out, the chart and the map changed once a second.
    EXPECT_GE(frames, 40) << "the video hardly moved";
    EXPECT_LE(rounds.count, 4 * 6)
        << rounds.count << " repaints of the window for " << frames << " video frames";
    QTest::mouseClick(form_.Btn_stop, Qt::LeftButton);
}

} // namespace
} // namespace vireo

namespace vireo {
namespace {

// Not part of the run: shows a window with a loaded drive played to 40 s
// for VIREO_LOOK_MS milliseconds, for a person (or `import -window root`)
// to look at. Run with --gtest_also_run_disabled_tests.
TEST(Form1PlaybackLook, DISABLED_HoldsAPlayedWindowOnScreen) {
    Form1 form;
    form.Form_Load();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 5000));
    LoadByHand(form, 95, 95, "01:35");
    for (double at = 0.2; at < 40.5; at += 0.125)
        form.picture1_PositionChanged(at, "");
    test::RunFor(qEnvironmentVariableIntValue("VIREO_LOOK_MS"));
}

} // namespace
} // namespace vireo
