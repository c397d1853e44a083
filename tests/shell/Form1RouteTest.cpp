// A click on the map's route in the real window on a real display, with
// real pointer moves and clicks (xdotool): the loaded recording's route
// ahead of the marker shows, thin and muted; over the drive's lines the
// pointer is a hand; a click on the muted line of another recording of the
// drive loads it at the second nearest the click, the marker there; a click
// on the loaded one's own route seeks within it; a click away from the
// lines seeks nothing. Judged by what the window shows: the map's and the
// video's pixels on the X screen, the selected row, the clock, the
// read-out.
//
// Recordings (made by ffmpeg, 4 s each, plain red, green and blue):
// 12110930, 12110931 and 12110932, one drive due east along 25°03.12' N, a
// place every 0.012' of longitude (0.0002°, 18.6 px at the map's zoom 17) a
// second.
#include "shell/FolderList.h"
#include "shell/Form1.h"
#include "support/EventWait.h"
#include "support/RealInput.h"
#include "support/TestMedia.h"
#include "support/TestPreconditions.h"
#include "track/NmeaChecksum.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

namespace vireo {
namespace {

using test::ClickAt;
using test::MoveTo;
using test::RunFor;
using test::RunUntil;
using test::TestMedia;
using test::Xdo;

constexpr int kSeconds = 4;
// The distance between two seconds' places on the map at zoom 17: 0.0002°
// of longitude of 256 * 2^17 pixels round the world.
const double kStep = 0.0002 * 256.0 * std::pow(2.0, 17) / 360.0;

// Recording `k` of the drive: second s at place 4k + s.
std::string Log(int k) {
    std::string log;
    for (int s = 0; s < kSeconds; ++s) {
        char body[160];
        std::snprintf(body, sizeof body,
                      "GPRMC,093%d%02d.000,A,2503.1200,N,12100.%04d,E,20.0,90.0,111226,,,A", k, s,
                      1000 + 120 * (kSeconds * k + s));
        log += NmeaSentence(body) + "\r\n";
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

QImage OnScreen(const QWidget* widget) {
    return Screen().copy(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
}

// The drive's muted lines: a blue well apart from the ground, the grid and
// the route's red.
bool LineBlue(QColor c) {
    return c.blue() > 150 && c.blue() > c.red() + 50 && c.blue() > c.green() + 40;
}
bool Red(QColor c) {
    return c.red() > 180 && c.green() < 100 && c.blue() < 100;
}

// Whether a pixel within two of `at` passes `test`.
bool Near(const QImage& image, QPoint at, const std::function<bool(QColor)>& test) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (image.valid(at + QPoint(dx, dy)) && test(image.pixelColor(at + QPoint(dx, dy))))
                return true;
    return false;
}

class Form1RouteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = new TestMedia();
        config_ = new TestMedia();
        const char* colours[] = {"color=c=red", "color=c=lime", "color=c=blue"};
        ok_ = true;
        for (int k = 0; k < 3; ++k) {
            const std::string name = "1211093" + std::to_string(k);
            ok_ = ok_ && !media_->Make(name + ".ASF", "wmv2", "", kSeconds, colours[k]).empty();
            media_->Write(name + ".txt", Log(k));
        }
    }
    static void TearDownTestSuite() {
        delete media_;
        delete config_;
    }

    // The window as the program starts it, in the recordings' folder.
    void SetUp() override {
        ASSERT_TRUE(ok_) << "ffmpeg could not make the test recordings";
        ::setenv("XDG_CONFIG_HOME", config_->Folder().c_str(), 1);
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
        ASSERT_TRUE(RunUntil([&] { return !form_->PagePath().empty(); }, 10000));
    }
    void TearDown() override {
        if (form_)
            form_->picture1->Stop();
        form_.reset();
    }

    int SelectedRow() const {
        const auto picked = form_->List1->selectedItems();
        return picked.isEmpty() ? -1 : form_->List1->indexOfTopLevelItem(picked.first());
    }
    bool Loaded(int row) const {
        return form_->Track->RecIndex == row && form_->picture1->Duration() > 0 &&
               form_->List1->isEnabled() && SelectedRow() == row;
    }
    std::string Clock() const { return form_->PlayClock->text().toStdString(); }
    // Where place `i` of the drive is on the map, the map centred on place
    // `centre` (the marker's, which the map follows).
    QPoint Place(double i, int centre) const {
        const QWidget* map = form_->WebBrowser1;
        return {static_cast<int>(std::lround(map->width() / 2.0 + (i - centre) * kStep)),
                map->height() / 2};
    }
    // The pointer's shape over the map where it is now.
    Qt::CursorShape Pointer() const {
        const QWidget* under = QApplication::widgetAt(QCursor::pos());
        return under != nullptr ? under->cursor().shape() : Qt::BlankCursor;
    }
    void Shot(const char* name) const {
        const QString dir = QStringLiteral(VIREO_ARTEFACT_DIR);
        QDir().mkpath(dir);
        Screen().save(dir + QLatin1Char('/') + QLatin1String(name));
    }

    static TestMedia* media_;
    static TestMedia* config_;
    static bool ok_;
    std::unique_ptr<Form1> form_;
};

TestMedia* Form1RouteTest::media_ = nullptr;
TestMedia* Form1RouteTest::config_ = nullptr;
bool Form1RouteTest::ok_ = false;

TEST_F(Form1RouteTest, AClickOnTheDrivesLineLoadsThatRecordingAtTheSecondClicked) {
    QWidget* map = form_->WebBrowser1;
    const QRect row0 = form_->List1->visualItemRect(form_->List1->topLevelItem(0));
    ClickAt(form_->List1->viewport(), row0.center());
    ASSERT_TRUE(RunUntil([&] { return Loaded(0); }, 10000)) << SelectedRow();

    // Loaded, the recording's route is red to its end, where the marker
    // is, in the map's middle; the next recording's line lies beyond it,
    // muted.
    ASSERT_TRUE(RunUntil(
        [&] {
            const QImage shown = OnScreen(map);
            return Near(shown, Place(1.5, 3), Red) && Near(shown, Place(5.5, 3), LineBlue);
        },
        15000))
        << "the route and the drive's line beyond it are not on the map";
    Shot("vireo-route-loaded.png");
    // The pointer: a hand over a line, within the reach, and the map's own
    // beside it.
    MoveTo(map, Place(6, 3) + QPoint(0, -12));
    EXPECT_TRUE(RunUntil([&] { return Pointer() == Qt::PointingHandCursor; }, 5000))
        << "pointer " << Pointer();
    MoveTo(map, Place(6, 3) + QPoint(0, 60));
    EXPECT_TRUE(RunUntil([&] { return Pointer() != Qt::PointingHandCursor; }, 5000));

    // A click away from the lines, then one beside the second recording's
    // line near its second 2 (place 6): the one pick comes from the second
    // click (the page's reports come in order).
    QSignalSpy picked(form_->WebBrowser1, &MapBrowser::RoutePicked);
    test::Xdo({"click", "1"});
    RunFor(QApplication::doubleClickInterval() + 100); // two clicks, not a double click
    ClickAt(map, Place(6, 3) + QPoint(4, -9));
    ASSERT_TRUE(RunUntil([&] { return Loaded(1) && Clock() == "00:02 / 00:04"; }, 15000))
        << "row " << SelectedRow() << ", " << Clock();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.first(), (QVariantList{1, 2}));
    // The read-out shows second 2's place (longitude 121°00.1720'), and the
    // picture is the second recording's green.
    EXPECT_TRUE(
        RunUntil([&] { return form_->Label16->text().contains(QLatin1String("1720")); }, 5000))
        << form_->Label16->text().toStdString() << " cur " << form_->Track->CurSec << " last "
        << form_->Track->LastReadoutSec << " map " << form_->MapTrackSec << " state "
        << form_->PlayState << " gps " << form_->Track->GpsCount << " has "
        << form_->Track->MapHasTrack << " recsec " << form_->Track->RecSeconds;
    EXPECT_TRUE(RunUntil(
        [&] {
            const QImage video = OnScreen(form_->picture1);
            const QColor c = video.pixelColor(video.width() / 2, video.height() / 2);
            return c.green() > 150 && c.red() < 80 && c.blue() < 80;
        },
        5000))
        << "not the green recording on screen";
    // The map follows the marker to place 6: red behind it, and the rest of
    // the recording's route ahead of it, muted.
    EXPECT_TRUE(RunUntil(
        [&] {
            const QImage shown = OnScreen(map);
            return Near(shown, Place(4.5, 6), Red) && Near(shown, Place(6.5, 6), LineBlue) &&
                   !Near(shown, Place(6.6, 6), Red);
        },
        10000))
        << "the map does not show the marker at place 6 and the route ahead of it";
    Shot("vireo-route-click.png");

    // A click on the loaded recording's own red route, behind the marker:
    // back to its second 0, in the same recording.
    RunFor(QApplication::doubleClickInterval() + 100);
    ClickAt(map, Place(4, 6) + QPoint(-2, 6));
    EXPECT_TRUE(RunUntil([&] { return Clock() == "00:00 / 00:04"; }, 10000)) << Clock();
    EXPECT_TRUE(Loaded(1));
    EXPECT_EQ(picked.size(), 2);

    // A click at the start of the third recording's line (place 8): loaded
    // at its second 0, the marker there and its route ahead of it (a
    // recording just loaded shows its whole route, the marker at its end).
    ASSERT_TRUE(RunUntil([&] { return Near(OnScreen(map), Place(8.5, 4), LineBlue); }, 10000));
    RunFor(QApplication::doubleClickInterval() + 100);
    ClickAt(map, Place(8, 4) + QPoint(2, 5));
    ASSERT_TRUE(RunUntil([&] { return Loaded(2) && Clock() == "00:00 / 00:04"; }, 15000))
        << "row " << SelectedRow() << ", " << Clock();
    EXPECT_TRUE(RunUntil(
        [&] {
            const QImage shown = OnScreen(map);
            return Near(shown, Place(9.5, 8), LineBlue) && !Near(shown, Place(9.5, 8), Red);
        },
        10000))
        << "the map does not show the marker at place 8 and the route ahead of it";
}

} // namespace
} // namespace vireo
