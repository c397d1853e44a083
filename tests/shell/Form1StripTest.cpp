// The drive strip in the real window on a real display, with real clicks
// and keys (xdotool): seeks through the strip by the pointer and by the
// strip's accessible value, E on through the drive, the cursor while
// playing on, and a recording gone since the list was made. Judged by what
// the window shows: the colour on the screen, the selected row, the clock,
// the strip's tip and pixels.
//
// Recordings (made by ffmpeg, 4 s each, one drive): 12110930 red with a side
// log without events, 12110931 green without a side log, 12110932 blue with
// a G-sensor event at its second 2; 12111000 gray, a drive of its own.
#include "shell/DeckInstruments.h"
#include "shell/DriveStrip.h"
#include "shell/FolderList.h"
#include "shell/Form1.h"
#include "support/EventWait.h"
#include "support/RealInput.h"
#include "support/TestMedia.h"
#include "track/NmeaChecksum.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vireo {
namespace {

using test::ClickAt;
using test::Key;
using test::MoveTo;
using test::RunUntil;
using test::TestMedia;

constexpr int kSeconds = 4;

// Minute `minute` of the drive; X jumps by 0.84 g at second `jolt` (none
// when below 0).
std::string Log(int minute, int jolt) {
    std::string log;
    for (int s = 0; s < kSeconds; ++s) {
        char body[160];
        std::snprintf(body, sizeof body,
                      "GPRMC,09%02d%02d.000,A,2500.%04d,N,12130.5678,E,20.0,90.0,111226,,,A",
                      minute, s, minute * 10 + s);
        log += NmeaSentence(body) + "\r\n";
        log += std::string("$GS,0000000,") + (s >= jolt && jolt >= 0 ? "40" : "0A") + "0BF0,00\r\n";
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

// Which of red, green and blue the middle of the video shows on the screen
// (0, 1, 2), -1 for none.
int ColourShown(const QWidget* video) {
    const QImage shot = Screen();
    const QColor c = shot.pixelColor(video->mapToGlobal(video->rect().center()));
    if (c.red() > 150 && c.green() < 80 && c.blue() < 80)
        return 0;
    if (c.green() > 150 && c.red() < 80 && c.blue() < 80)
        return 1;
    if (c.blue() > 150 && c.red() < 80 && c.green() < 80)
        return 2;
    return -1;
}

class Form1StripTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = new TestMedia();
        config_ = new QTemporaryDir();
        const char* colours[] = {"red", "lime", "blue"};
        ok_ = true;
        for (int k = 0; k < 3; ++k)
            ok_ = ok_ && !media_
                              ->Make("1211093" + std::to_string(k) + ".ASF", "wmv2", "", kSeconds,
                                     std::string("color=c=") + colours[k])
                              .empty();
        ok_ = ok_ && !media_->Make("12111000.ASF", "wmv2", "", kSeconds, "color=c=gray").empty();
        media_->Write("12110930.txt", Log(30, -1));
        media_->Write("12110932.txt", Log(32, 2));
    }
    static void TearDownTestSuite() {
        delete media_;
        delete config_;
    }

    void SetUp() override {
        ASSERT_TRUE(ok_) << "ffmpeg could not make the test recordings";
        ::setenv("XDG_CONFIG_HOME", config_->path().toLocal8Bit().constData(), 1);
        form_ = std::make_unique<Form1>();
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get(), 5000));
        test::Xdo({"windowfocus", QString::number(form_->winId())});
        ASSERT_TRUE(RunUntil([&] { return form_->isActiveWindow(); }, 5000));
        ASSERT_TRUE(form_->Dir1->SetPath(QString::fromStdString(media_->Folder().string())));
        ASSERT_EQ(form_->List1->topLevelItemCount(), 4);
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
    std::string Clock() const { return form_->PlayClock->text().toStdString(); }
    std::string Note() const {
        return form_->FrameNote != nullptr && form_->FrameNote->isVisible()
                   ? form_->FrameNote->toolTip().toStdString()
                   : std::string();
    }
    bool Loaded(int row) const {
        return form_->Track->RecIndex == row && form_->picture1->Duration() > 0 &&
               form_->List1->isEnabled() && SelectedRow() == row;
    }
    // Loads row `row`; with `look`, waits until the drive's other
    // recordings have been looked at.
    void Load(int row, bool look = true) {
        form_->List1->setCurrentItem(form_->List1->topLevelItem(row));
        form_->List1_Click();
        ASSERT_TRUE(RunUntil([&] { return Loaded(row); }, 10000));
        if (look)
            form_->Wait_DriveLook();
    }
    // Where drive second `second` is on the strip, in its pixels.
    QPoint StripAt(double second) const {
        DriveStrip* strip = form_->Strip;
        return QPoint(static_cast<int>(std::lround(strip->Scale().XOf(second))),
                      strip->height() / 2);
    }
    // Waits for row `row`, the clock at `second` and the recording's colour
    // on the screen.
    void ExpectShown(int row, int second) {
        char clock[32];
        std::snprintf(clock, sizeof clock, "00:%02d / 00:%02d", second, kSeconds);
        EXPECT_TRUE(RunUntil([&] { return Loaded(row) && Clock() == clock; }, 10000))
            << "row " << SelectedRow() << ", clock " << Clock() << ", wanted " << clock;
        EXPECT_TRUE(RunUntil([&] { return ColourShown(form_->picture1) == row; }, 8000))
            << "colour " << ColourShown(form_->picture1);
    }

    static TestMedia* media_;
    static QTemporaryDir* config_;
    static bool ok_;
    std::unique_ptr<Form1> form_;
};

TestMedia* Form1StripTest::media_ = nullptr;
QTemporaryDir* Form1StripTest::config_ = nullptr;
bool Form1StripTest::ok_ = false;

TEST_F(Form1StripTest, TheStripShowsTheDriveAndSeeksAcrossItByPointerAndByItsValue) {
    Load(0);
    DriveStrip* strip = form_->Strip;
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->PlaceText().toStdString(), "12110930 \u00b7 1 of 3");
    // Under the position bar, across its width, inside the window.
    EXPECT_GT(strip->y(), form_->Slider1->geometry().bottom());
    EXPECT_EQ(strip->x(), form_->Slider1->x());
    EXPECT_LE(strip->geometry().bottom(), form_->height());
    ASSERT_EQ(strip->Drive().RecordingCount(), 3);
    EXPECT_EQ(strip->Drive().EventSeconds(), std::vector<int>{2 * kSeconds + 2});

    // Hover over the second recording's second 1: its clock and name.
    MoveTo(strip, StripAt(kSeconds + 1.5));
    EXPECT_TRUE(RunUntil([&] { return strip->toolTip() == "09:31:01 \u00b7 12110931"; }, 3000))
        << strip->toolTip().toStdString();

    // A click into the third recording's second 1.
    ClickAt(strip, StripAt(2 * kSeconds + 1.5));
    ExpectShown(2, 1);
    EXPECT_EQ(strip->PlaceText().toStdString(), "12110932 \u00b7 3 of 3");
    EXPECT_EQ(strip->value(), 2 * kSeconds + 1);
    const QString dir = QStringLiteral(VIREO_ARTEFACT_DIR);
    QDir().mkpath(dir);
    Screen().save(dir + QStringLiteral("/vireo-drive-strip.png"));

    // Its value set by an assistive tool: the second recording's second 2.
    QAccessibleInterface* access = QAccessible::queryAccessibleInterface(strip);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Slider);
    EXPECT_EQ(access->text(QAccessible::Name).toStdString(), "Drive position");
    QAccessibleValueInterface* value = access->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 2 * kSeconds + 1);
    EXPECT_EQ(value->maximumValue().toInt(), 3 * kSeconds);
    value->setCurrentValue(kSeconds + 2);
    ExpectShown(1, 2);
    EXPECT_EQ(value->currentValue().toInt(), kSeconds + 2);

    // A drag from the second recording into the first: the seek at the
    // release, where the pointer is then.
    MoveTo(strip, StripAt(kSeconds + 2.5));
    test::Xdo({"mousedown", "1"});
    MoveTo(strip, StripAt(kSeconds - 1.5));
    MoveTo(strip, StripAt(3.5));
    test::Xdo({"mouseup", "1"});
    ExpectShown(0, 3);

    // A recording of a drive of its own: the strip shows just it.
    Load(3);
    EXPECT_EQ(strip->Drive().RecordingCount(), 1);
    EXPECT_EQ(strip->PlaceText().toStdString(), "12111000 \u00b7 1 of 1");
    ClickAt(strip, StripAt(2.5));
    EXPECT_TRUE(RunUntil([&] { return Clock() == "00:02 / 00:04"; }, 5000)) << Clock();
}

TEST_F(Form1StripTest, EFromTheFirstRecordingReachesTheEventInTheThird) {
    Load(0, false); // E at once, whether or not the drive has been looked at

    Key("e");
    ExpectShown(2, 2);
    // Back again: no earlier event.
    Key("shift+e");
    EXPECT_TRUE(RunUntil([&] { return Note() == "No earlier G-sensor event"; }, 3000)) << Note();
    EXPECT_TRUE(Loaded(2));
}

TEST_F(Form1StripTest, TheCursorMovesWhilePlayingAndPlayingOn) {
    Load(0);
    DriveStrip* strip = form_->Strip;
    Key("c");
    ASSERT_TRUE(RunUntil([&] { return form_->ContinueMark->Lit(); }, 3000));
    Key("space");
    EXPECT_TRUE(RunUntil([&] { return strip->Position() >= 2; }, 8000)) << strip->Position();
    EXPECT_TRUE(RunUntil([&] { return Loaded(1) && strip->Position() >= kSeconds + 1; }, 15000))
        << "row " << SelectedRow() << ", cursor " << strip->Position();
    EXPECT_EQ(strip->PlaceText().toStdString(), "12110931 \u00b7 2 of 3");
    // A click into the next recording while playing: it goes on playing
    // there.
    ClickAt(strip, StripAt(2 * kSeconds + 0.5));
    EXPECT_TRUE(RunUntil([&] { return Loaded(2) && Clock() == "00:02 / 00:04"; }, 10000))
        << "row " << SelectedRow() << ", clock " << Clock();
    EXPECT_EQ(form_->PlayState, 1);
    Key("c"); // off again for the tests after this one
    ASSERT_TRUE(RunUntil([&] { return !form_->ContinueMark->Lit(); }, 3000));
}

// A recording deleted since the list was made: its segment is marked and a
// click into it stops with a note, the loaded recording where it was.
TEST_F(Form1StripTest, ARecordingGoneSinceTheListIsMarkedAndNotSeekedInto) {
    const std::filesystem::path gone = media_->Folder() / "12110931.ASF";
    const std::filesystem::path kept = media_->Folder() / "12110931.kept";
    std::filesystem::rename(gone, kept);
    struct PutBack {
        std::filesystem::path from, to;
        ~PutBack() { std::filesystem::rename(from, to); }
    } putBack{kept, gone};

    Load(0);
    DriveStrip* strip = form_->Strip;
    EXPECT_FALSE(strip->Drive().Recording(1).Readable);
    EXPECT_TRUE(strip->Drive().Recording(2).Readable);
    // Its hatching on the strip, between its boundaries only.
    const QImage shown = strip->grab().toImage();
    const auto hatched = [&](double from, double to) {
        int n = 0;
        for (int x = StripAt(from).x() + 2; x < StripAt(to).x() - 2; ++x)
            for (int y = 0; y < shown.height(); ++y)
                n += shown.pixelColor(x, y) == DriveStrip::kUnreadable;
        return n;
    };
    EXPECT_GT(hatched(kSeconds, 2 * kSeconds), 20);
    EXPECT_EQ(hatched(2 * kSeconds, 3 * kSeconds), 0);

    ClickAt(strip, StripAt(kSeconds + 1.5));
    EXPECT_TRUE(RunUntil([&] { return Note().find("12110931") != std::string::npos; }, 5000))
        << Note();
    QTest::qWait(500);
    EXPECT_TRUE(Loaded(0));
    EXPECT_EQ(Clock(), "00:00 / 00:04");
}

} // namespace
} // namespace vireo
