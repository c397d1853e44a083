// What the real window shows, judged on the X display (Xvfb) from grabs of
// the screen, with real keys and clicks (xdotool): the map of a recording
// without GPS data, the window with nothing loaded (at start and after a
// folder change, in an empty folder), the position bar under the hand (hover,
// drag, wheel), the loaded row's mark and the focus mark, the volume keys and
// the mute mark, the full screen, the end of a recording, frame steps, and
// the colours of a kept frame.
//
// Recordings made by ffmpeg: one of 20 s with a side log of a drive (12110930),
// one of 10 s without a side log (12110940), one of 6 s with sound
// (12110950); and in a folder of their own, plain red, green and blue ones.
#include "playback/ReadoutText.h"
#include "shell/DriveList.h"
#include "shell/FolderList.h"
#include "shell/Form1.h"
#include "shell/PictureButton.h"
#include "support/EventWait.h"
#include "support/RealInput.h"
#include "support/TestMedia.h"
#include "support/TestPreconditions.h"
#include "track/NmeaChecksum.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

namespace vireo {
namespace {

using test::ClickAt;
using test::Key;
using test::MoveTo;
using test::RunFor;
using test::RunUntil;
using test::TestMedia;
using test::Xdo;

constexpr int kGpsSeconds = 20;
constexpr int kPlainSeconds = 10;
constexpr int kSoundSeconds = 6;
constexpr int kColourSeconds = 2;

// Second s of a drive east along 25°03' N, one G-sensor record each.
std::string DriveLog(int seconds) {
    std::string log = "$AE,start\r\n";
    for (int s = 0; s < seconds; ++s) {
        char body[160];
        std::snprintf(body, sizeof body,
                      "GPRMC,0930%02d.000,A,2503.%04d,N,12130.%04d,E,20.0,90.0,111226,,,A", s,
                      1000 + 3 * s, 1000 + 40 * s);
        log += NmeaSentence(body) + "\r\n";
        log += "$GS,0000000,0A0BF0,00\r\n";
    }
    return log;
}

// The whole screen as the X server shows it.
QImage Screen() {
    QProcess import;
    import.start(QStringLiteral("import"), {"-window", "root", "png:-"});
    if (!import.waitForFinished(20000))
        return {};
    QImage shot;
    shot.loadFromData(import.readAllStandardOutput(), "PNG");
    return shot;
}

// A widget's part of the screen.
QImage OnScreen(const QWidget* widget) {
    const QRect at(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return Screen().copy(at);
}

// Waits until a widget's part of the screen passes `test`: the X server
// shows a change a moment after the widget has made it.
bool ShowsWithin(const QWidget* widget, const std::function<bool(const QImage&)>& test,
                 int ms = 5000) {
    return RunUntil([&] { return test(OnScreen(widget)); }, ms);
}

int Count(const QImage& image, const std::function<bool(QColor)>& test) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                ++n;
    return n;
}

// The route's and the pin's red on the map.
bool Red(QColor c) {
    return c.red() > 180 && c.green() < 100 && c.blue() < 100;
}
// The deck's light blue (the clock's, the notes' and the marks' text).
bool DeckBlue(QColor c) {
    return std::abs(c.red() - 0x8f) < 40 && std::abs(c.green() - 0xdc) < 40 && c.blue() > 200;
}

// Whether two pictures of the same place show the same frame: hardly a
// pixel apart (the frames of the moving test picture differ in thousands).
bool SameFrame(const QImage& a, const QImage& b) {
    if (a.isNull() || a.size() != b.size())
        return false;
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 24)
                ++differ;
    return differ < a.width() * a.height() / 1000;
}

// A widget's part of the screen once it has stopped changing (the same
// frame in two grabs 300 ms apart); null when it did not within `ms`.
QImage Settled(const QWidget* widget, int ms = 8000) {
    QElapsedTimer waited;
    waited.start();
    QImage last = OnScreen(widget);
    while (waited.elapsed() < ms) {
        test::RunFor(300);
        QImage now = OnScreen(widget);
        if (SameFrame(now, last))
            return now;
        last = now;
    }
    return {};
}

// The window's geometry as the X server has it (x, y, width, height).
QRect XGeometry(const QWidget* window) {
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"),
              {"getwindowgeometry", "--shell", QString::number(window->winId())});
    xdo.waitForFinished(5000);
    int x = 0, y = 0, w = 0, h = 0;
    for (const QByteArray& line : xdo.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> kv = line.split('=');
        if (kv.size() != 2)
            continue;
        const int v = kv[1].toInt();
        if (kv[0] == "X")
            x = v;
        else if (kv[0] == "Y")
            y = v;
        else if (kv[0] == "WIDTH")
            w = v;
        else if (kv[0] == "HEIGHT")
            h = v;
    }
    return QRect(x, y, w, h);
}

// The handle's centre on a picture of the bar (its light face), -1 if none.
double HandleCentre(const QImage& bar) {
    int first = -1, last = -1;
    for (int x = 0; x < bar.width(); ++x) {
        const QColor c = bar.pixelColor(x, bar.height() / 2);
        if (c.red() > 215 && c.green() > 230 && c.blue() > 240) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? -1 : (first + last) / 2.0;
}

class WindowTruthTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The settings file the volume keys write goes to a folder of ours.
        config_ = new TestMedia();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_->Folder().string()));
        media_ = new TestMedia();
        empty_ = new TestMedia();
        colours_ = new TestMedia();
        ok_ = !media_->Make("12110930.ASF", "wmv2", "", kGpsSeconds).empty() &&
              !media_->Make("12110940.ASF", "wmv2", "", kPlainSeconds, "color=c=gray").empty() &&
              !media_->Make("12110950.ASF", "wmv2", "wmav2", kSoundSeconds).empty() &&
              !colours_->Make("12111000.ASF", "wmv2", "", kColourSeconds, "color=c=red").empty() &&
              !colours_->Make("12111001.ASF", "wmv2", "", kColourSeconds, "color=c=lime").empty() &&
              !colours_->Make("12111002.ASF", "wmv2", "", kColourSeconds, "color=c=blue").empty();
        media_->Write("12110930.txt", DriveLog(kGpsSeconds));
        // A folder the folder list's type-ahead would pick for an M.
        QDir(QString::fromStdString(media_->Folder().string())).mkdir(QStringLiteral("music"));
    }
    static void TearDownTestSuite() {
        delete media_;
        delete empty_;
        delete colours_;
        delete config_;
    }

    // The window as the program starts it: in the recordings' folder, with
    // its start-up pass.
    void SetUp() override {
        ASSERT_TRUE(ok_) << "ffmpeg could not make the test recordings";
        char here[4096];
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        ASSERT_EQ(::chdir(media_->Folder().c_str()), 0);
        form_ = std::make_unique<Form1>();
        form_->Form_Load();
        ASSERT_EQ(::chdir(here), 0);
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get(), 5000));
        Xdo({"windowfocus", QString::number(form_->winId())});
        ASSERT_TRUE(RunUntil([&] { return form_->isActiveWindow(); }, 5000));
        ASSERT_EQ(form_->List1->topLevelItemCount(), 3);
        // The start page (centred on 0, 0) is on the map.
        ASSERT_TRUE(RunUntil([&] { return !form_->PagePath().empty(); }, 10000));
    }
    void TearDown() override {
        if (form_)
            form_->picture1->Stop();
        form_.reset();
    }

    bool ClickRow(int row, int seconds) {
        RunFor(QApplication::doubleClickInterval() + 50); // not a double click
        const QRect r = form_->List1->visualItemRect(form_->List1->topLevelItem(row));
        ClickAt(form_->List1->viewport(), r.center());
        return RunUntil(
            [&] {
                return form_->Track->RecSeconds == seconds && form_->List1->isEnabled() &&
                       form_->picture1->Duration() > 0;
            },
            10000);
    }
    int MapRed() const { return Count(OnScreen(form_->WebBrowser1), Red); }
    std::string Clock() const { return form_->PlayClock->text().toStdString(); }
    // Waits until the given key's effect shows: events from the X server
    // come in order, so everything sent before it has been handled too.
    void Mute() {
        const bool before = form_->picture1->Muted();
        Key("m");
        ASSERT_TRUE(RunUntil([&] { return form_->picture1->Muted() != before; }, 5000));
    }

    int Bar() const { return form_->Slider1->value(); }
    // The note in the title strip ("" when none shows).
    std::string Note() const {
        return form_->FrameNote != nullptr && form_->FrameNote->isVisible()
                   ? form_->FrameNote->toolTip().toStdString()
                   : std::string();
    }

    static TestMedia* media_;
    static TestMedia* empty_;
    static TestMedia* colours_;
    static TestMedia* config_;
    static bool ok_;
    std::unique_ptr<Form1> form_;
};

TestMedia* WindowTruthTest::media_ = nullptr;
TestMedia* WindowTruthTest::empty_ = nullptr;
TestMedia* WindowTruthTest::colours_ = nullptr;
TestMedia* WindowTruthTest::config_ = nullptr;
bool WindowTruthTest::ok_ = false;

TEST_F(WindowTruthTest, ARecordingWithoutGpsShowsNoRouteNoMarkerAndSaysSo) {
    ASSERT_TRUE(ClickRow(0, kGpsSeconds));
    ASSERT_TRUE(RunUntil([&] { return MapRed() > 40; }, 10000))
        << "the drive's route and marker never showed";
    EXPECT_FALSE(form_->GpsNote->isVisible());

    // The recording without a side log: the earlier route must go.
    ASSERT_TRUE(ClickRow(1, kPlainSeconds));
    EXPECT_TRUE(RunUntil([&] { return MapRed() == 0; }, 10000))
        << MapRed() << " red pixels of the earlier route and marker stay on the map";
    ASSERT_TRUE(form_->GpsNote->isVisible());
    EXPECT_EQ(form_->GpsNote->text(), "No GPS data in this recording");
    EXPECT_TRUE(form_->WebBrowser1->geometry().contains(form_->GpsNote->geometry()));
    EXPECT_TRUE(ShowsWithin(form_->GpsNote, [](const QImage& note) {
        return Count(note, DeckBlue) > 20;
    })) << "the note is not on the screen";
    // Playing it brings no route back.
    Key("space");
    ASSERT_TRUE(RunUntil([&] { return form_->Slider1->value() >= 2; }, 10000));
    EXPECT_EQ(MapRed(), 0);
    const QString dir = QStringLiteral(VIREO_ARTEFACT_DIR);
    QDir().mkpath(dir);
    Screen().save(dir + QStringLiteral("/vireo-no-gps-note.png"));

    // Back to the drive: its route again, the note gone.
    ASSERT_TRUE(ClickRow(0, kGpsSeconds));
    EXPECT_TRUE(RunUntil([&] { return MapRed() > 40; }, 10000)) << "no route after the note";
    EXPECT_FALSE(form_->GpsNote->isVisible());
}

TEST_F(WindowTruthTest, AfterStartNothingIsLoadedAndPlayDoesNothing) {
    EXPECT_EQ(form_->picture1->FileName(), "");
    EXPECT_TRUE(form_->List1->selectedItems().isEmpty());
    // The start-up page is on the map, without a marker: no recording's.
    MapBrowser* map = form_->WebBrowser1;
    ASSERT_TRUE(RunUntil(
        [&] { return map->LoadCount() >= 1 && map->UpdateCount() >= 1 && !map->Busy(); }, 15000))
        << "the start-up page never showed";
    RunFor(500);
    EXPECT_EQ(MapRed(), 0) << "a marker on the map with nothing loaded";
    // No frame of any recording: the video area is black.
    const QImage video = OnScreen(form_->picture1);
    EXPECT_EQ(Count(video, [](QColor c) { return qGray(c.rgb()) > 40; }), 0)
        << "the video area shows a picture";

    ClickAt(form_->Btn_play, form_->Btn_play->rect().center());
    Key("space");
    Key("Right");
    ClickAt(form_->Slider1, QPoint(form_->Slider1->width() / 2, form_->Slider1->height() / 2));
    Mute(); // all of the above has been handled once this shows
    RunFor(1500);
    EXPECT_EQ(form_->PlayState, 0);
    EXPECT_EQ(Clock(), "00:00 / 00:00");
    EXPECT_EQ(form_->Slider1->value(), 0);
    // (The top left corner holds the note that says the sound is off.)
    const QImage after = OnScreen(form_->picture1);
    EXPECT_EQ(Count(after.copy(0, 100, after.width(), after.height() - 100),
                    [](QColor c) { return qGray(c.rgb()) > 40; }),
              0)
        << "Play showed a picture with nothing loaded";
    Mute();
}

TEST_F(WindowTruthTest, AFolderChangePutsClockBarAndMapAtRest) {
    ASSERT_TRUE(ClickRow(0, kGpsSeconds));
    Key("space");
    ASSERT_TRUE(RunUntil([&] { return form_->Slider1->value() >= 3; }, 10000));
    ASSERT_TRUE(RunUntil([&] { return MapRed() > 10; }, 10000));

    ASSERT_TRUE(form_->Dir1->SetPath(QString::fromStdString(empty_->Folder().string())));
    ASSERT_TRUE(form_->Dir1->SetPath(QString::fromStdString(media_->Folder().string())));
    ASSERT_EQ(form_->List1->topLevelItemCount(), 3);
    EXPECT_EQ(form_->picture1->FileName(), "");
    EXPECT_EQ(Clock(), "00:00 / 00:00");
    EXPECT_EQ(form_->Slider1->value(), 0);
    EXPECT_TRUE(form_->Label10->text().isEmpty());
    // On the screen: the handle at the start of the bar, the map without
    // route and marker, the clock's text.
    EXPECT_TRUE(ShowsWithin(form_->Slider1, [](const QImage& bar) {
        const double centre = HandleCentre(bar);
        return centre >= 0 && centre < 12;
    })) << "the handle is not at the start";
    EXPECT_TRUE(RunUntil([&] { return MapRed() == 0; }, 10000)) << "the old route stays";
    const int secondsLater = form_->Slider1->value();
    Key("space"); // nothing loaded: no playback
    Mute();
    RunFor(1500);
    EXPECT_EQ(form_->Slider1->value(), secondsLater);
    EXPECT_EQ(Clock(), "00:00 / 00:00");
    Mute();
}

// An empty folder: nothing of the recording before stays on the screen
// (picture, chart, scale, clock), and the list says why it is empty.
TEST_F(WindowTruthTest, AnEmptyFolderLeavesTheVideoAreaBlackAndSaysSo) {
    ASSERT_TRUE(ClickRow(0, kGpsSeconds));
    Key("space");
    ASSERT_TRUE(RunUntil([&] { return Bar() >= 2; }, 10000));
    const auto lit = [](QColor c) { return qGray(c.rgb()) > 40; };
    ASSERT_TRUE(ShowsWithin(form_->picture1, [&](const QImage& shown) {
        return Count(shown, lit) > 1000;
    })) << "the recording never showed";
    // The chart's grid (magenta lines) is drawn for a loaded recording.
    const auto grid = [](QColor c) { return c.red() > 150 && c.green() < 90 && c.blue() > 150; };
    ASSERT_TRUE(ShowsWithin(form_->speeding, [&](const QImage& chart) {
        return Count(chart, grid) > 100;
    })) << "no chart";

    ASSERT_TRUE(form_->Dir1->SetPath(QString::fromStdString(empty_->Folder().string())));
    EXPECT_EQ(form_->List1->topLevelItemCount(), 0);
    EXPECT_TRUE(ShowsWithin(form_->picture1, [&](const QImage& shown) {
        return Count(shown, lit) == 0;
    })) << "the last frame stays in the video area";
    EXPECT_TRUE(ShowsWithin(form_->speeding, [&](const QImage& chart) {
        return Count(chart, grid) == 0;
    })) << "the chart stays";
    for (const QLabel* scale : {form_->Label3, form_->Label2, form_->Label5})
        EXPECT_EQ(scale->text().toStdString(), "0") << scale->objectName().toStdString();
    EXPECT_EQ(Clock(), "00:00 / 00:00");
    const auto* note = form_->findChild<QLabel*>(QStringLiteral("EmptyListNote"));
    ASSERT_NE(note, nullptr) << "nothing says the folder is empty";
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text().toStdString(), "No recordings in this folder");
    EXPECT_TRUE(ShowsWithin(form_->List1, [](const QImage& list) {
        return Count(list, DeckBlue) > 40;
    })) << "the note is not on the screen";

    // Back in a folder with recordings: the note goes.
    ASSERT_TRUE(form_->Dir1->SetPath(QString::fromStdString(media_->Folder().string())));
    EXPECT_FALSE(note->isVisible());
}

// The end of a recording: the player rests on its first frame, paused, the
// clock at the start; Stop then changes nothing; Space plays from 00:00.
// Paused on the last frame, Space plays from the start too. (The recording
// has sound: the engine's own pause at its end waits for the sound, and the
// picture used to play on from the start while the clock read 00:00.)
TEST_F(WindowTruthTest, APlayedRecordingRestsAtItsStartAndSpacePlaysItFromThere) {
    ASSERT_TRUE(ClickRow(2, kSoundSeconds));
    ASSERT_TRUE(ShowsWithin(form_->picture1, [](const QImage& shown) {
        return Count(shown, [](QColor c) { return qGray(c.rgb()) > 40; }) > 1000;
    })) << "the recording never showed";
    const QImage first = Settled(form_->picture1);
    ASSERT_FALSE(first.isNull()) << "the first frame never settled";
    Key("space");
    ASSERT_TRUE(RunUntil([&] { return Bar() >= 2; }, 10000)) << "it does not play";
    ASSERT_FALSE(SameFrame(OnScreen(form_->picture1), first));
    ASSERT_TRUE(RunUntil([&] { return form_->PlayEnded; }, 15000)) << "the end never came";

    // For two seconds after the end: the first frame, no other, and the
    // clock at the start (the window's events run between the grabs, so
    // every new picture would be drawn).
    EXPECT_TRUE(ShowsWithin(form_->picture1, [&](const QImage& shown) {
        return SameFrame(shown, first);
    })) << "the picture is not back at the start";
    QElapsedTimer after;
    after.start();
    int grabs = 0;
    while (after.elapsed() < 2000) {
        RunFor(50);
        const QImage shown = OnScreen(form_->picture1);
        ++grabs;
        ASSERT_TRUE(SameFrame(shown, first))
            << "a new frame " << after.elapsed() << " ms after the end, clock " << Clock();
        ASSERT_EQ(Clock(), "00:00 / 00:06");
    }
    EXPECT_GE(grabs, 3);
    EXPECT_EQ(form_->PlayState, 0);

    // Stop at rest: nothing to see.
    ClickAt(form_->Btn_stop, form_->Btn_stop->rect().center());
    RunFor(300);
    EXPECT_TRUE(SameFrame(OnScreen(form_->picture1), first));
    EXPECT_EQ(Clock(), "00:00 / 00:06");

    // Space: from 00:00 on, the clock with the picture.
    Key("space");
    int highest = 0;
    EXPECT_TRUE(RunUntil(
        [&] {
            highest = std::max(highest, Bar());
            return Clock() == "00:02 / 00:06";
        },
        10000))
        << Clock();
    EXPECT_LE(highest, 2) << "the clock jumped on to " << highest;
    EXPECT_FALSE(SameFrame(OnScreen(form_->picture1), first)) << "the picture does not move";

    // Paused, then Right to the end: the last frame. Space plays from the
    // start.
    Key("space");
    ASSERT_TRUE(RunUntil([&] { return form_->PlayState == 2; }, 3000));
    Key("Right");
    Key("Right");
    ASSERT_TRUE(RunUntil([&] { return Bar() == kSoundSeconds; }, 5000)) << Bar();
    ASSERT_FALSE(Settled(form_->picture1).isNull());
    Key("space");
    EXPECT_TRUE(
        RunUntil([&] { return form_->PlayState == 1 && Clock() == "00:01 / 00:06"; }, 10000))
        << "state " << form_->PlayState << ", clock " << Clock();
}

// Quick presses of "," each count: three within a blink show the frame
// that three presses 200 ms apart show, three frames back.
TEST_F(WindowTruthTest, ThreeQuickFrameStepsLandWhereThreeSlowOnesDo) {
    ASSERT_TRUE(ClickRow(0, kGpsSeconds));
    ASSERT_TRUE(ShowsWithin(form_->picture1, [](const QImage& shown) {
        return Count(shown, [](QColor c) { return qGray(c.rgb()) > 40; }) > 1000;
    })) << "the recording never showed";
    const QImage start = Settled(form_->picture1);
    Key("Right");
    ASSERT_TRUE(RunUntil([&] { return Bar() == 5; }, 5000));
    ASSERT_TRUE(ShowsWithin(form_->picture1,
                            [&](const QImage& shown) { return !SameFrame(shown, start); }));
    const QImage atFive = Settled(form_->picture1);
    ASSERT_FALSE(atFive.isNull());
    Key("comma");
    const QImage oneBack = Settled(form_->picture1);
    ASSERT_FALSE(oneBack.isNull());
    ASSERT_FALSE(SameFrame(oneBack, atFive)) << "a step back shows the same frame";

    // Back to 5 s, then three presses 200 ms apart.
    const auto toFive = [&] {
        Key("Right");
        ASSERT_TRUE(RunUntil([&] { return Bar() == 10; }, 5000)) << Bar();
        Key("Left");
        ASSERT_TRUE(RunUntil([&] { return Bar() == 5; }, 5000)) << Bar();
        ASSERT_TRUE(ShowsWithin(form_->picture1, [&](const QImage& shown) {
            return SameFrame(shown, atFive);
        })) << "not back at 5 s";
    };
    toFive();
    for (int press = 0; press < 3; ++press) {
        Key("comma");
        RunFor(200);
    }
    const QImage slow = Settled(form_->picture1);
    ASSERT_FALSE(slow.isNull());
    ASSERT_FALSE(SameFrame(slow, oneBack)) << "three slow presses stepped back one frame";

    toFive();
    Xdo({"key", "--delay", "20", "comma", "comma", "comma"});
    const QImage quick = Settled(form_->picture1);
    ASSERT_FALSE(quick.isNull());
    EXPECT_TRUE(SameFrame(quick, slow))
        << (SameFrame(quick, oneBack) ? "three quick presses stepped back one frame"
                                      : "three quick presses landed elsewhere");
}

// S on plain red, green and blue recordings: the kept picture has the
// colour the screen shows, within a few levels (before, the screen's
// (254, 0, 0) was kept as (248, 48, 0)).
TEST_F(WindowTruthTest, AKeptFrameHasTheColoursOnTheScreen) {
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    ::setenv("XDG_PICTURES_DIR", pictures.path().toLocal8Bit().constData(), 1);
    ASSERT_TRUE(form_->Dir1->SetPath(QString::fromStdString(colours_->Folder().string())));
    ASSERT_EQ(form_->List1->topLevelItemCount(), 3);
    const char* const names[] = {"12111000", "12111001", "12111002"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(names[row]);
        ASSERT_TRUE(ClickRow(row, kColourSeconds));
        // Red, green, blue: that channel is up on the screen.
        QColor screen;
        ASSERT_TRUE(ShowsWithin(form_->picture1, [&](const QImage& shown) {
            screen = shown.pixelColor(shown.width() / 2, shown.height() / 2);
            const int channel[] = {screen.red(), screen.green(), screen.blue()};
            return channel[row] > 100;
        })) << "the recording's colour is not on the screen";
        Key("s");
        const QString path =
            pictures.path() + QStringLiteral("/Vireo/%1-00m00s.png").arg(QLatin1String(names[row]));
        ASSERT_TRUE(RunUntil([&] { return QFile::exists(path); }, 5000)) << Note();
        const QImage kept(path);
        ASSERT_FALSE(kept.isNull());
        const QColor pixel = kept.pixelColor(kept.width() / 2, kept.height() / 2);
        EXPECT_NEAR(pixel.red(), screen.red(), 3);
        EXPECT_NEAR(pixel.green(), screen.green(), 3);
        EXPECT_NEAR(pixel.blue(), screen.blue(), 3);
        std::printf("%s: screen (%d, %d, %d), kept (%d, %d, %d)\n", names[row], screen.red(),
                    screen.green(), screen.blue(), pixel.red(), pixel.green(), pixel.blue());
    }
    ::unsetenv("XDG_PICTURES_DIR");
}

TEST_F(WindowTruthTest, TheBarFollowsTheHandShowsTheHoverTimeAndTakesTheWheel) {
    ASSERT_TRUE(ClickRow(0, kGpsSeconds));
    QSlider* bar = form_->Slider1;
    const int y = bar->height() / 2;

    // Hover: the time in the clock's form, above the bar, where the pointer is.
    MoveTo(bar, QPoint(bar->width() / 4, y));
    QLabel* hover = form_->findChild<QLabel*>(QStringLiteral("HoverTime"));
    ASSERT_NE(hover, nullptr);
    ASSERT_TRUE(RunUntil([&] { return hover->isVisible(); }, 2000)) << "no hover time";
    EXPECT_EQ(hover->text().toStdString(), ClockText(form_->HoverSec, "00:20"));
    EXPECT_NEAR(form_->HoverSec, kGpsSeconds / 4, 1);
    EXPECT_LE(hover->geometry().bottom(), bar->geometry().top());
    EXPECT_NEAR(hover->geometry().center().x(), bar->x() + bar->width() / 4, 2);
    EXPECT_TRUE(ShowsWithin(hover, [](const QImage& shown) { return Count(shown, DeckBlue) > 10; }))
        << "the hover time is not on the screen";

    // Drag from a quarter to three quarters: the handle follows before the
    // release; the player seeks at the release.
    Xdo({"mousedown", "1"});
    for (int share = 30; share <= 75; share += 15)
        MoveTo(bar, QPoint(bar->width() * share / 100, y));
    const double target = bar->width() * 0.75;
    ASSERT_TRUE(RunUntil([&] { return std::abs(HandleCentre(OnScreen(bar)) - target) < 4; }, 5000))
        << "the handle stays at " << HandleCentre(OnScreen(bar)) << " while dragged to " << target;
    EXPECT_EQ(form_->Track->CurSec, 0) << "seeked before the release";
    EXPECT_EQ(Clock(), "00:00 / 00:20") << "the clock left the playback's second";
    EXPECT_EQ(hover->text().toStdString(), "00:15 / 00:20");
    Xdo({"mouseup", "1"});
    EXPECT_TRUE(RunUntil([&] { return form_->Track->CurSec == 15; }, 5000))
        << "the release did not seek: " << form_->Track->CurSec;
    EXPECT_EQ(bar->value(), 15);
    EXPECT_EQ(Clock(), "00:15 / 00:20");

    // The wheel: 5 s a step, up is on.
    MoveTo(bar, QPoint(bar->width() / 2, y));
    Xdo({"click", "5"});
    EXPECT_TRUE(RunUntil([&] { return bar->value() == 10; }, 3000)) << bar->value();
    Xdo({"click", "4"});
    Xdo({"click", "4"});
    EXPECT_TRUE(RunUntil([&] { return bar->value() == 20; }, 3000)) << bar->value();
    EXPECT_EQ(Clock(), "00:20 / 00:20");
}

TEST_F(WindowTruthTest, TheLoadedRowKeepsItsMarkAndTheFocusedListShowsAFrame) {
    ASSERT_TRUE(ClickRow(0, kGpsSeconds));
    Key("Down"); // the highlight moves on, the loaded recording stays
    ASSERT_TRUE(RunUntil(
        [&] { return form_->List1->currentItem() == form_->List1->topLevelItem(1); }, 3000));
    const QRect row0 = form_->List1->visualItemRect(form_->List1->topLevelItem(0))
                           .translated(form_->List1->viewport()->pos());
    const QRect row1 = form_->List1->visualItemRect(form_->List1->topLevelItem(1))
                           .translated(form_->List1->viewport()->pos());
    const auto markBand = [](QColor c) {
        return std::abs(c.red() - 0x17) < 12 && std::abs(c.green() - 0x3a) < 12 &&
               std::abs(c.blue() - 0x58) < 12;
    };
    QImage list;
    EXPECT_TRUE(ShowsWithin(form_->List1, [&](const QImage& shown) {
        list = shown;
        return Count(shown.copy(row0), markBand) > row0.width() * row0.height() / 3 &&
               Count(shown.copy(row1), markBand) == 0;
    })) << "the loaded row is not marked, or the highlighted one is";
    EXPECT_GT(Count(list.copy(row0), DeckBlue), 10) << "the loaded row's text is not marked";

    // The focus: a light frame around the list that has it, none elsewhere.
    const auto frame = [](const QImage& image) {
        int n = 0;
        for (int x = 4; x < image.width() - 4; ++x)
            n += DeckBlue(image.pixelColor(x, 0)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(frame(list), list.width() / 2) << "no focus mark on the list";
    form_->Drive1->setFocus();
    EXPECT_TRUE(ShowsWithin(form_->List1, [&](const QImage& shown) { return frame(shown) == 0; }))
        << "the list keeps its focus mark without the focus";
    EXPECT_TRUE(ShowsWithin(form_->Drive1, [&](const QImage& shown) {
        return frame(shown) > shown.width() / 2;
    })) << "no focus mark on the drive list";
}

TEST_F(WindowTruthTest, NineZeroAndMChangeThePlayersVolumeAndTheSettingsKeepIt) {
    ASSERT_TRUE(ClickRow(0, kGpsSeconds));
    // The lasting mark of the sound being off: none while it is on.
    QWidget* muteMark = form_->findChild<QWidget*>(QStringLiteral("MuteMark"));
    ASSERT_NE(muteMark, nullptr) << "no mute mark";
    EXPECT_FALSE(muteMark->isVisible());
    form_->List1->setFocus(); // the keys work with the list focused too
    const auto engineVolume = [&] { return form_->picture1->EngineVolume().value_or(-1); };
    ASSERT_TRUE(RunUntil([&] { return engineVolume() == 100; }, 3000)) << engineVolume();
    Key("9");
    Key("9");
    EXPECT_TRUE(RunUntil([&] { return engineVolume() == 90; }, 3000)) << engineVolume();
    EXPECT_TRUE(form_->VolumeNote->isVisible());
    EXPECT_EQ(form_->VolumeNote->text(), "Volume 90 %");
    EXPECT_TRUE(ShowsWithin(form_->VolumeNote, [](const QImage& shown) {
        return Count(shown, DeckBlue) > 10;
    })) << "no volume note on the screen";
    Key("0");
    EXPECT_TRUE(RunUntil([&] { return engineVolume() == 95; }, 3000)) << engineVolume();
    // M in the folder list mutes; it does not pick the folder whose name
    // starts with m, as the list's type-ahead would.
    form_->Dir1->setFocus();
    QTreeWidgetItem* folder = form_->Dir1->currentItem();
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(folder->text(0), "music");
    Key("m");
    EXPECT_TRUE(RunUntil([&] { return form_->picture1->EngineMuted() == true; }, 3000));
    EXPECT_EQ(form_->VolumeNote->text(), "Muted");
    EXPECT_EQ(form_->Dir1->currentItem(), folder) << "M went to the folder list's type-ahead";
    // The mark stays after the note has gone, the level in its hover.
    EXPECT_TRUE(RunUntil([&] { return !form_->VolumeNote->isVisible(); }, 5000));
    EXPECT_TRUE(muteMark->isVisible());
    EXPECT_TRUE(muteMark->toolTip().contains(QStringLiteral("volume 95 %")))
        << muteMark->toolTip().toStdString();
    const auto orange = [](QColor c) {
        return c.red() > 200 && c.green() > 100 && c.green() < 200 && c.blue() < 140;
    };
    EXPECT_TRUE(ShowsWithin(muteMark, [&](const QImage& shown) {
        return Count(shown, orange) > 10;
    })) << "the mute mark is not on the screen";

    // The next start has them from the settings file.
    const Settings kept = Settings::Load(Settings::DefaultPath());
    EXPECT_EQ(kept.Get("playback", "volume"), "95");
    EXPECT_EQ(kept.Flag("playback", "mute", false), true);
    form_.reset();
    Form1 again;
    EXPECT_EQ(again.picture1->Volume(), 95);
    EXPECT_TRUE(again.picture1->Muted());
    // Muted by the settings file: the mark says so from the start.
    QWidget* keptMark = again.findChild<QWidget*>(QStringLiteral("MuteMark"));
    ASSERT_NE(keptMark, nullptr);
    EXPECT_TRUE(keptMark->isVisibleTo(&again));
    EXPECT_TRUE(RunUntil([&] { return again.picture1->EngineVolume() == 95.0; }, 3000));
    again.Mute_Key(); // the sound on again for the next test
    EXPECT_FALSE(keptMark->isVisibleTo(&again));
    again.Volume_Key(5);
}

TEST_F(WindowTruthTest, FOrADoubleClickShowsTheVideoOnTheWholeScreenAndBack) {
    ASSERT_TRUE(ClickRow(0, kGpsSeconds));
    Key("space");
    const QRect before = XGeometry(form_.get());
    ASSERT_EQ(before.size(), QSize(1000, 707));
    const QRect screen = form_->screen()->geometry();

    Key("f");
    ASSERT_TRUE(RunUntil([&] { return XGeometry(form_.get()) == screen; }, 5000))
        << "the window is not on the whole screen";
    // The video fills it: where the list was, the picture now is.
    EXPECT_TRUE(RunUntil(
        [&] {
            return form_->picture1->geometry() == form_->rect() &&
                   Count(OnScreen(form_->picture1).copy(QRect(700, 200, 200, 100)),
                         [](QColor c) { return qGray(c.rgb()) > 60; }) > 1000;
        },
        5000))
        << "no video over the whole screen";
    // The pointer moves: the bar with the clock and the read-out.
    MoveTo(form_->picture1, QPoint(300, 300));
    MoveTo(form_->picture1, QPoint(320, 310));
    ASSERT_TRUE(RunUntil([&] { return form_->FullScreenBar->isVisible(); }, 3000));
    EXPECT_TRUE(form_->FullScreenBar->text().startsWith(form_->PlayClock->text().left(5)));
    EXPECT_TRUE(form_->FullScreenBar->text().contains(form_->Label17->text()));
    EXPECT_TRUE(ShowsWithin(form_->FullScreenBar, [](const QImage& shown) {
        return Count(shown, DeckBlue) > 50;
    })) << "the bar is not on the screen";
    const int playedFrom = form_->Slider1->value();
    EXPECT_TRUE(RunUntil([&] { return form_->Slider1->value() >= playedFrom + 2; }, 5000))
        << "playback stopped in full screen";
    const QString dir = QStringLiteral(VIREO_ARTEFACT_DIR);
    QDir().mkpath(dir);
    Screen().save(dir + QStringLiteral("/vireo-full-screen.png"));

    Key("Escape");
    ASSERT_TRUE(RunUntil([&] { return XGeometry(form_.get()) == before; }, 5000))
        << "back at " << XGeometry(form_.get()).x() << "," << XGeometry(form_.get()).y();
    EXPECT_FALSE(form_->FullScreenBar->isVisible());

    // A double-click on the video: there and back.
    RunFor(QApplication::doubleClickInterval() + 50);
    MoveTo(form_->picture1, form_->picture1->rect().center());
    Xdo({"click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(RunUntil([&] { return XGeometry(form_.get()) == screen; }, 5000));
    RunFor(QApplication::doubleClickInterval() + 50);
    Xdo({"click", "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(RunUntil([&] { return XGeometry(form_.get()) == before; }, 5000));
    EXPECT_EQ(form_->picture1->geometry().size(), QSize(640, 480));
}

} // namespace
} // namespace vireo
