// The window as a user drives it, on a real X display with real keys and
// clicks (xdotool): the playback keys, the clock, the position bar's click,
// the recording list's keys and picks, Pause against the picture, Play
// during a load, and the folder list kept in place when it is listed again.
//
// The recordings are made with ffmpeg: one of 40 s whose picture writes its
// own second in eight black or white columns (bit k of the second in column
// k), with a side log whose latitude text ends in the second; and one of
// 1000 s without a side log.
#include "playback/ReadoutText.h"
#include "shell/DeckInstruments.h"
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
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <sched.h>
#include <sys/mount.h>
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

constexpr int kShortSeconds = 40;
constexpr int kLongSeconds = 1000;

// Second s: latitude 25°00.00ss' N, course 10 s degrees, a G-sensor record
// with events at seconds 12 and 30.
std::string SecondsLog(int seconds) {
    std::string log = "$AE,start\r\n";
    for (int s = 0; s < seconds; ++s) {
        char body[160];
        std::snprintf(body, sizeof body,
                      "GPRMC,09%02d%02d.000,A,2500.%04d,N,12130.5678,E,20.0,%d.0,111226,,,A",
                      30 + s / 60, s % 60, s, (10 * s) % 360);
        log += NmeaSentence(body) + "\r\n";
        // G-sensor: X jumps by 0.84 g at second 12 (and back at 13: the
        // same event) and at 30; Y swings by 0.48 g every second, just under
        // the 0.5 g an event needs.
        const char* x = (s == 12 || s >= 30) ? "40" : "0A";
        const char* y = s % 2 ? "2A" : "0B";
        log += std::string("$GS,0000000,") + x + y + "F0,00\r\n";
    }
    return log;
}

class Form1KeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = new TestMedia();
        const std::string folder = media_->Folder().string();
        // Bit k of the second, white or black, in column k of eight.
        std::string columns;
        for (int k = 0; k < 8; ++k)
            columns += std::string(k ? "," : "") + "drawbox=x=" + std::to_string(40 * k) +
                       ":y=0:w=40:h=240:color=white:t=fill:enable='mod(floor(t/" +
                       std::to_string(1 << k) + "),2)'";
        const std::string shortVideo = "ffmpeg -nostdin -v error -y -f lavfi -i "
                                       "'color=c=black:size=320x240:rate=25:duration=" +
                                       std::to_string(kShortSeconds) + "' -vf \"" + columns +
                                       "\" -an -c:v wmv2 -b:v 2M -f asf '" + folder +
                                       "/12110930.ASF'";
        const std::string longVideo =
            "ffmpeg -nostdin -v error -y -f lavfi -i 'color=c=gray:size=160x120:rate=5:duration=" +
            std::to_string(kLongSeconds) + "' -an -c:v wmv2 -f asf '" + folder + "/12110940.ASF'";
        ok_ = std::system(shortVideo.c_str()) == 0 && std::system(longVideo.c_str()) == 0;
        media_->Write("12110930.txt", SecondsLog(kShortSeconds));
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(ok_) << "ffmpeg could not make the test recordings";
        form_ = std::make_unique<Form1>();
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get(), 5000));
        // The keyboard goes to the window itself, not to whatever window is
        // under the pointer (a tooltip that pops up would take the keys).
        Xdo({"windowfocus", QString::number(form_->winId())});
        ASSERT_TRUE(RunUntil([&] { return form_->isActiveWindow(); }, 5000));
        ASSERT_TRUE(form_->Dir1->SetPath(QString::fromStdString(media_->Folder().string())));
        ASSERT_EQ(form_->List1->topLevelItemCount(), 2);
    }
    void TearDown() override {
        if (form_)
            form_->picture1->Stop();
        form_.reset();
    }

    QPoint RowCentre(int row) const {
        return form_->List1->visualItemRect(form_->List1->topLevelItem(row)).center();
    }
    // A real click on a row of the list, and the load it starts.
    bool ClickRow(int row, int seconds) {
        ClickAt(form_->List1->viewport(), RowCentre(row));
        return Loaded(seconds);
    }
    bool Loaded(int seconds) {
        return RunUntil(
            [&] {
                return form_->Track->RecSeconds == seconds && form_->List1->isEnabled() &&
                       form_->picture1->Duration() > 0;
            },
            10000);
    }

    int Bar() const { return form_->Slider1->value(); }
    std::string Clock() const { return form_->PlayClock->text().toStdString(); }
    // The second the read-out shows: the latitude text ends in it.
    int ReadoutSecond() const {
        const QString latitude = form_->Label17->text();
        return latitude.size() >= 4 ? latitude.right(4).toInt() : -1;
    }
    // The second the picture shows, read from its eight columns.
    int FrameSecond() const {
        const QImage frame = form_->picture1->grabFramebuffer();
        if (frame.isNull())
            return -1;
        int second = 0;
        for (int k = 0; k < 8; ++k) {
            const QRgb p = frame.pixel(frame.width() * (2 * k + 1) / 16, frame.height() / 2);
            if (qGray(p) > 128)
                second |= 1 << k;
        }
        return second;
    }

    static TestMedia* media_;
    static bool ok_;
    std::unique_ptr<Form1> form_;
};

TestMedia* Form1KeysTest::media_ = nullptr;
bool Form1KeysTest::ok_ = false;

TEST_F(Form1KeysTest, SpaceArrowsAndHomeDriveThePlaybackAndTheClockFollows) {
    ASSERT_TRUE(ClickRow(0, kShortSeconds));
    EXPECT_EQ(Clock(), "00:00 / 00:40");
    EXPECT_TRUE(form_->PlayClock->isVisible());
    EXPECT_TRUE(form_->GpsMark->Lit());
    EXPECT_TRUE(form_->GSensorMark->Lit());

    // Space plays (the focus is on the list just clicked) ...
    Key("space");
    ASSERT_TRUE(RunUntil([&] { return form_->PlayState == 1 && Bar() >= 6; }, 15000))
        << "Space did not start the playback";
    EXPECT_TRUE(RunUntil([&] { return Clock() == ClockText(Bar(), "00:40"); }, 2000)) << Clock();
    // ... and pauses.
    Key("space");
    ASSERT_TRUE(RunUntil([&] { return form_->PlayState == 2; }, 3000));
    RunFor(300); // the paused position's report
    const int paused = Bar();

    // Right and Left: five seconds on and back, the read-out and the clock
    // with them.
    Key("Right");
    EXPECT_TRUE(
        RunUntil([&] { return Bar() == paused + 5 && ReadoutSecond() == paused + 5; }, 3000))
        << Bar() << " " << ReadoutSecond();
    EXPECT_EQ(Clock(), ClockText(paused + 5, "00:40"));
    EXPECT_EQ(form_->Compass->Heading(), std::optional<double>(10.0 * (paused + 5)));
    Key("Left");
    Key("Left");
    EXPECT_TRUE(RunUntil([&] { return Bar() == paused - 5; }, 3000)) << Bar();

    // From the drive list too; the folder list keeps its arrows.
    form_->Drive1->setFocus();
    Key("Right");
    EXPECT_TRUE(RunUntil([&] { return Bar() == paused; }, 3000)) << Bar();
    form_->Dir1->setFocus();
    Key("Right");
    RunFor(500);
    EXPECT_EQ(Bar(), paused);

    // Home: the start, and its read-out.
    form_->Drive1->setFocus();
    Key("Home");
    EXPECT_TRUE(RunUntil([&] { return Bar() == 0 && ReadoutSecond() == 0; }, 3000));
    EXPECT_EQ(Clock(), "00:00 / 00:40");

    // Space again: playing; then Stop brings the clock home.
    Key("space");
    EXPECT_TRUE(RunUntil([&] { return form_->PlayState == 1 && Bar() >= 1; }, 5000));
    ClickAt(form_->Btn_stop, form_->Btn_stop->rect().center());
    EXPECT_TRUE(RunUntil([&] { return form_->PlayState == 0; }, 3000));
    EXPECT_EQ(Clock(), "00:00 / 00:40");
}

TEST_F(Form1KeysTest, ArrowsAndEnterInTheListLoadTheHighlightedRecording) {
    ASSERT_TRUE(ClickRow(0, kShortSeconds));
    Key("Down");
    ASSERT_TRUE(RunUntil(
        [&] {
            return !form_->List1->selectedItems().isEmpty() &&
                   form_->List1->selectedItems().first() == form_->List1->topLevelItem(1);
        },
        3000));
    EXPECT_EQ(form_->Track->RecSeconds, kShortSeconds); // moving is not loading
    Key("Return");
    ASSERT_TRUE(Loaded(kLongSeconds)) << "Enter did not load the highlighted row";
    EXPECT_EQ(form_->Track->RecIndex, 1);
    EXPECT_FALSE(form_->GpsMark->Lit());
    EXPECT_FALSE(form_->GSensorMark->Lit());
    EXPECT_EQ(form_->Compass->Heading(), std::nullopt);
    EXPECT_EQ(Clock(), "00:00 / 16:40");

    Key("Home");
    ASSERT_TRUE(RunUntil(
        [&] { return form_->List1->currentItem() == form_->List1->topLevelItem(0); }, 3000))
        << "Home in the list did not go to its first row";
    Key("Return");
    ASSERT_TRUE(Loaded(kShortSeconds));

    // Pressed on the first row, released on the second: the second loads.
    // (Long enough after the first click on that row not to be its double
    // click, however fast the loads above were.)
    RunFor(QApplication::doubleClickInterval() + 100);
    MoveTo(form_->List1->viewport(), RowCentre(0));
    Xdo({"mousedown", "1"});
    MoveTo(form_->List1->viewport(), RowCentre(1));
    Xdo({"mouseup", "1"});
    ASSERT_TRUE(Loaded(kLongSeconds)) << "the row released on was not loaded";
    EXPECT_EQ(form_->Track->RecIndex, 1);
}

TEST_F(Form1KeysTest, AClickOnTheBarSeeksToTheSecondUnderThePointer) {
    ASSERT_TRUE(ClickRow(1, kLongSeconds));
    QSlider* bar = form_->Slider1;
    const int y = bar->height() / 2;
    for (const double share : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(share);
        const int x = static_cast<int>(std::lround(bar->width() * share));
        const int before = Bar();
        // Stopped, before any Play: the click still seeks.
        ClickAt(bar, QPoint(x, y));
        ASSERT_TRUE(RunUntil([&] { return Bar() != before; }, 3000)) << "the click did not seek";
        RunFor(200);
        // The handle now stands under the pointer: its centre, found on the
        // bar's picture, is within one second of the click.
        const QImage picture = bar->grab().toImage();
        int first = -1;
        int last = -1;
        for (int px = 0; px < picture.width(); ++px) {
            const QColor c = picture.pixelColor(px, picture.height() / 2);
            if (c.red() > 215 && c.green() > 230 && c.blue() > 240) { // the handle's face
                if (first < 0)
                    first = px;
                last = px;
            }
        }
        ASSERT_GE(first, 0) << "no handle on the bar";
        const double centre = (first + last) / 2.0;
        const double pixelsPerSecond = (bar->width() - (last - first + 1)) / double(kLongSeconds);
        EXPECT_LE(std::abs(centre - x), pixelsPerSecond + 1.0)
            << "handle at " << centre << ", clicked at " << x << ", bar value " << Bar();
        EXPECT_NEAR(Bar(), share * kLongSeconds, 0.01 * kLongSeconds);
        EXPECT_EQ(Clock(), ClockText(Bar(), "16:40"));
    }
}

TEST_F(Form1KeysTest, AfterPauseTheReadoutShowsTheSecondOfThePausedPicture) {
    ASSERT_TRUE(ClickRow(0, kShortSeconds));
    // The reports, as they reach the window.
    double lastReport = 0;
    form_->picture1->SetPositionChangedHandler([&](double position, const std::string& text) {
        lastReport = position;
        form_->picture1_PositionChanged(position, text);
    });
    Key("space");
    ASSERT_TRUE(RunUntil([&] { return form_->PlayState == 1 && lastReport > 1.0; }, 15000));
    // Pause just before a second ends, when the next report would be
    // skipped: three times.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(RunUntil(
            [&] { return lastReport - std::floor(lastReport) >= 0.85 && lastReport < 35; }, 5000));
        Key("space");
        ASSERT_TRUE(RunUntil([&] { return form_->PlayState == 2; }, 3000));
        // Once the picture has settled, the read-out shows its second.
        int frame = -1;
        EXPECT_TRUE(RunUntil(
            [&] {
                frame = FrameSecond();
                return frame >= 0 && frame == ReadoutSecond() && frame == form_->Track->CurSec;
            },
            3000))
            << "picture at " << frame << " s, read-out at " << ReadoutSecond() << " s";
        Key("space");
        ASSERT_TRUE(RunUntil([&] { return form_->PlayState == 1; }, 3000));
    }
    form_->picture1->SetPositionChangedHandler([this](double position, const std::string& text) {
        form_->picture1_PositionChanged(position, text);
    });
}

TEST_F(Form1KeysTest, PlayClickedDuringALoadPlaysTheNewRecording) {
    ASSERT_TRUE(ClickRow(1, kLongSeconds));
    // The load lets events run while it reads the side log: Play comes then.
    form_->List1->setCurrentItem(form_->List1->topLevelItem(0));
    bool duringLoad = false;
    QTimer::singleShot(0, form_.get(), [&] {
        duringLoad = form_->ListUse.Loading();
        ClickAt(form_->Btn_play, form_->Btn_play->rect().center());
        RunFor(100); // the click arrives while the load goes on
    });
    form_->List1_Click();
    ASSERT_TRUE(duringLoad) << "the click came after the load";
    EXPECT_EQ(form_->Track->RecSeconds, kShortSeconds);
    EXPECT_EQ(form_->PlayState, 1);
    EXPECT_TRUE(RunUntil([&] { return Bar() >= 2; }, 10000))
        << "the window says playing, but the new recording does not play";
}

TEST_F(Form1KeysTest, TheFolderListKeepsWhatIsUnderThePointerWhenListedAgain) {
    TestMedia folders;
    for (int i = 0; i < 40; ++i)
        QDir(QString::fromStdString(folders.Folder().string()))
            .mkdir(QStringLiteral("f%1").arg(i, 2, 10, QChar('0')));
    FolderList* list = form_->Dir1;
    ASSERT_TRUE(list->SetPath(QString::fromStdString(folders.Folder().string())));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const QPoint at(30, list->viewport()->height() / 2);
    MoveTo(list->viewport(), at);
    const QString under = list->itemAt(at)->text(0);

    // The drive list losing the focus lists the folders again: nothing changed.
    form_->Drive1_LostFocus();
    ASSERT_NE(list->itemAt(at), nullptr);
    EXPECT_EQ(list->itemAt(at)->text(0), under);

    // A folder came meanwhile, listed above the pointer: the entry under it stays.
    QDir(QString::fromStdString(folders.Folder().string())).mkdir(QStringLiteral("a-new"));
    form_->Drive1_LostFocus();
    ASSERT_NE(list->itemAt(at), nullptr);
    EXPECT_EQ(list->itemAt(at)->text(0), under);
    form_->Dir1->SetPath(QString::fromStdString(media_->Folder().string()));
}

TEST_F(Form1KeysTest, ACardMountedWhileTheViewerRunsIsInTheNextDropDown) {
    // The mount is made in a mount namespace of this thread alone, so
    // nothing else on the machine sees it: a folder mounted under /mnt as a
    // card would be.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        VIREO_SKIP_OUTSIDE_CI("no private mount namespace (needs root)");
    char point[] = "/mnt/vireo-card-XXXXXX";
    ASSERT_NE(::mkdtemp(point), nullptr);
    const QString card = QString::fromLatin1(point);
    EXPECT_EQ(form_->Drive1->findData(card), -1);
    const bool mounted = ::mount(media_->Folder().c_str(), point, nullptr, MS_BIND, nullptr) == 0;
    int entry = -1;
    if (mounted) {
        form_->Drive1->showPopup();
        entry = form_->Drive1->findData(card);
        form_->Drive1->hidePopup();
        ::umount2(point, MNT_DETACH);
    }
    ::rmdir(point);
    ASSERT_TRUE(mounted) << "could not mount the card";
    ASSERT_GE(entry, 0) << "the card is not in the drop-down";
    EXPECT_EQ(form_->Drive1->itemText(entry), card);
}

// The G-sensor events on the bar, by its pixels, and E / Shift+E onto them.
TEST_F(Form1KeysTest, GSensorEventsAreMarkedOnTheBarAndEJumpsToThem) {
    ASSERT_TRUE(ClickRow(0, kShortSeconds));
    const QImage bar = form_->Slider1->grab().toImage();
    // Columns of the bar with the marks' red, as the user sees them.
    std::vector<int> red;
    for (int x = 0; x < bar.width(); ++x) {
        int n = 0;
        for (int y = 0; y < bar.height(); ++y) {
            const QColor c = bar.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 90 && c.blue() < 90;
        }
        if (n >= 2)
            red.push_back(x);
    }
    // Where seconds 12 and 30 stand: between the handle's centres at the
    // ends, as the bar places its handle.
    const auto handleX = [&](int second) {
        form_->Slider1->setValue(second);
        QStyleOptionSlider option;
        option.initFrom(form_->Slider1);
        option.orientation = Qt::Horizontal;
        option.minimum = form_->Slider1->minimum();
        option.maximum = form_->Slider1->maximum();
        option.sliderPosition = second;
        return form_->Slider1->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, form_->Slider1)
            .center()
            .x();
    };
    const int at12 = handleX(12), at30 = handleX(30);
    form_->Slider1->setValue(0);
    ASSERT_FALSE(red.empty()) << "no event marks on the bar";
    for (int x : red)
        EXPECT_TRUE(std::abs(x - at12) <= 3 || std::abs(x - at30) <= 3)
            << "a mark at x " << x << " (events at " << at12 << " and " << at30 << ")";
    const auto near = [&](int at) {
        return std::any_of(red.begin(), red.end(), [&](int x) { return std::abs(x - at) <= 2; });
    };
    EXPECT_TRUE(near(at12));
    EXPECT_TRUE(near(at30));

    // Hovering near a mark: the event's time and its values in g (second
    // 12's record: X "40" is 64 steps, Y "0B" 11, Z "F0" -16, of 0.0156 g).
    QLabel* hover = form_->findChild<QLabel*>(QStringLiteral("HoverTime"));
    ASSERT_NE(hover, nullptr);
    const int y = form_->Slider1->height() / 2;
    MoveTo(form_->Slider1, QPoint(at12 + 2, y));
    EXPECT_TRUE(RunUntil(
        [&] {
            return hover->isVisible() &&
                   hover->text().contains(
                       QStringLiteral("G-sensor event at 00:12: X 1.00 g, Y 0.17 g, Z -0.25 g"));
        },
        3000))
        << hover->text().toStdString();
    // Away from the marks: the time alone.
    MoveTo(form_->Slider1, QPoint((at12 + at30) / 2, y));
    EXPECT_TRUE(RunUntil([&] { return !hover->text().contains(QStringLiteral("event")); }, 3000))
        << hover->text().toStdString();

    const auto note = [&] {
        return form_->FrameNote != nullptr && form_->FrameNote->isVisible()
                   ? form_->FrameNote->toolTip().toStdString()
                   : std::string();
    };
    Key("e");
    EXPECT_TRUE(RunUntil([&] { return Bar() == 12 && ReadoutSecond() == 12; }, 5000)) << Bar();
    EXPECT_EQ(Clock(), "00:12 / 00:40");
    Key("e");
    EXPECT_TRUE(RunUntil([&] { return Bar() == 30; }, 5000)) << Bar();
    EXPECT_EQ(note(), "");
    Key("e"); // none after the last: stays, and says so
    EXPECT_TRUE(RunUntil([&] { return note() == "No further G-sensor event"; }, 3000)) << note();
    Key("shift+e");
    EXPECT_TRUE(RunUntil([&] { return Bar() == 12; }, 5000)) << Bar();
    Key("shift+e"); // none before the first: stays, and says so
    EXPECT_TRUE(RunUntil([&] { return note() == "No earlier G-sensor event"; }, 3000)) << note();
    Key("Right");
    EXPECT_TRUE(RunUntil([&] { return Bar() == 17; }, 5000)) << Bar();
}

// The keys for a moment: frame steps, the speed, and a frame kept as a
// picture in the pictures folder (never beside the recording).
TEST_F(Form1KeysTest, FrameStepsSpeedAndAKeptFrame) {
    ASSERT_TRUE(ClickRow(0, kShortSeconds));
    ASSERT_TRUE(RunUntil([&] { return FrameSecond() == 0; }, 5000));

    // Twelve frames on: still second 0; thirteen more (25 a second): 1.
    for (int i = 0; i < 12; ++i)
        Key("period");
    RunUntil([&] { return false; }, 800);
    EXPECT_EQ(FrameSecond(), 0);
    EXPECT_EQ(Bar(), 0);
    for (int i = 0; i < 13; ++i)
        Key("period");
    EXPECT_TRUE(RunUntil([&] { return FrameSecond() == 1 && Bar() == 1; }, 5000))
        << FrameSecond() << " " << Bar();
    EXPECT_EQ(Clock(), "00:01 / 00:40");
    // One back: the last frame of second 0, at 0.96 s, which the clock
    // rounds to second 1 as it rounds every position.
    Key("comma");
    EXPECT_TRUE(RunUntil([&] { return FrameSecond() == 0; }, 5000)) << FrameSecond();
    EXPECT_EQ(Bar(), 1);
    form_->Drive1->setFocus(); // the list keeps Home for itself
    Key("Home");
    ASSERT_TRUE(RunUntil([&] { return Bar() == 0; }, 5000));

    // A kept frame: the video's own size, its second's picture, its texts.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string pictures = home.path().toStdString() + "/pictures";
    ::setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    Key("Right");
    ASSERT_TRUE(RunUntil([&] { return Bar() == 5 && FrameSecond() == 5; }, 5000));
    Key("s");
    const QString saved = QString::fromStdString(pictures + "/Vireo/12110930-00m05s.png");
    // The picture is written beside the video; the note comes once it is.
    ASSERT_TRUE(RunUntil(
        [&] {
            return form_->FrameNote != nullptr && form_->FrameNote->isVisible() &&
                   form_->FrameNote->toolTip().contains(saved);
        },
        5000))
        << (form_->FrameNote ? form_->FrameNote->toolTip().toStdString() : "no note");
    EXPECT_TRUE(QFile::exists(saved));
    // Only the picture: its temporary name is gone.
    EXPECT_EQ(QDir(QString::fromStdString(pictures + "/Vireo"))
                  .entryList(QDir::Files | QDir::Hidden)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              "12110930-00m05s.png");
    // A figure for the record (not a bound): grab to file, in the program.
    std::printf("frame kept in %lld ms (%dx%d)\n", static_cast<long long>(form_->LastFrameSaveMs),
                320, 240);
    QImage kept(saved);
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept.size(), QSize(320, 240));
    int second = 0;
    for (int k = 0; k < 8; ++k)
        if (qGray(kept.pixel(kept.width() * (2 * k + 1) / 16, kept.height() / 2)) > 128)
            second |= 1 << k;
    EXPECT_EQ(second, 5);
    EXPECT_EQ(kept.text(QStringLiteral("Title")), QStringLiteral("12110930.ASF"));
    EXPECT_EQ(kept.text(QStringLiteral("Position")), QStringLiteral("00:05"));
    EXPECT_EQ(kept.text(QStringLiteral("Creation Time")),
              QStringLiteral("2026-12-11 09:30:05 UTC"));
    EXPECT_TRUE(kept.text(QStringLiteral("Latitude")).startsWith(QStringLiteral("25.0000")));
    EXPECT_EQ(kept.text(QStringLiteral("Heading")), QStringLiteral("50"));
    // Again at the same second: a second name, the first picture kept.
    Key("s");
    EXPECT_TRUE(RunUntil(
        [&] {
            return QFile::exists(QString::fromStdString(pictures + "/Vireo/12110930-00m05s-2.png"));
        },
        5000));
    // A pictures folder that cannot be made: the note says so, no file.
    QFile plain(home.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const std::string blocked = home.path().toStdString() + "/not-a-folder/pictures";
    ::setenv("XDG_PICTURES_DIR", blocked.c_str(), 1);
    Key("s");
    EXPECT_TRUE(RunUntil(
        [&] { return form_->FrameNote->toolTip().startsWith(QStringLiteral("Frame not saved")); },
        5000))
        << form_->FrameNote->toolTip().toStdString();
    ::unsetenv("XDG_PICTURES_DIR");
    EXPECT_FALSE(
        QDir(QString::fromStdString(media_->Folder().string())).entryList({"*.png"}).size());

    // Twice the speed: the speed beside the clock, the bar about twice as
    // fast as the wall clock (6 s of video in well under 6 s).
    Key("bracketright");
    EXPECT_TRUE(RunUntil([&] { return form_->SpeedNote->isVisible(); }, 2000));
    EXPECT_EQ(form_->SpeedNote->text(), QString::fromUtf8("2\u00d7"));
    Key("space");
    ASSERT_TRUE(RunUntil([&] { return form_->PlayState == 1 && Bar() >= 7; }, 10000));
    QElapsedTimer wall;
    wall.start();
    ASSERT_TRUE(RunUntil([&] { return Bar() >= 13; }, 15000));
    EXPECT_LT(wall.elapsed(), 4800) << "6 s of video took " << wall.elapsed() << " ms at 2x";
    Key("BackSpace");
    EXPECT_TRUE(RunUntil([&] { return !form_->SpeedNote->isVisible(); }, 2000));
    EXPECT_EQ(form_->picture1->Speed(), 1);
    Key("bracketleft");
    EXPECT_TRUE(
        RunUntil([&] { return form_->SpeedNote->text() == QString::fromUtf8("0.5\u00d7"); }, 2000));
    Key("BackSpace");
}

} // namespace
} // namespace vireo
