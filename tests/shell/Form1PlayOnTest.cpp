// Playing on through a drive in the real window on a real display: the
// picture goes from one recording's colour straight to the next one's, and
// the list, the clock and the read-out follow without the video being
// opened again; a recording spoilt after the drive was opened stops the
// playing on with a note. Judged by the screen (sampled on a thread of its
// own, as a camera would), the selected row and the clock.
//
// Recordings (made by ffmpeg, 3 s each, with sound): 12110930 red,
// 12110931 lime, 12110932 blue, one drive, each with a side log.
#include "shell/DeckInstruments.h"
#include "shell/FolderList.h"
#include "shell/Form1.h"
#include "shell/PictureButton.h"
#include "support/EventWait.h"
#include "support/RealInput.h"
#include "support/ScreenSampler.h"
#include "support/TestMedia.h"
#include "track/NmeaChecksum.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::Key;
using test::RunUntil;
using test::TestMedia;

const char* const kNames[] = {"12110930", "12110931", "12110932"};
const char* const kColours[] = {"red", "lime", "blue"};

std::string Log(int minute) {
    std::string log;
    for (int s = 0; s < 3; ++s) {
        char body[160];
        std::snprintf(body, sizeof body,
                      "GPRMC,09%02d%02d.000,A,2500.%04d,N,12130.5678,E,%d.0,90.0,111226,,,A",
                      minute, s, minute * 10 + s, 20 + minute);
        log += NmeaSentence(body) + "\r\n";
    }
    return log;
}

// The recording a colour on screen belongs to: 0 red, 1 lime, 2 blue, -1
// anything else (black, grey, a mix). The decoder gives the colours back a
// little off: each is told by its strong channels.
int RecordingOf(unsigned long rgb) {
    const int r = static_cast<int>(rgb >> 16 & 0xff), g = static_cast<int>(rgb >> 8 & 0xff),
              b = static_cast<int>(rgb & 0xff);
    if (r > 200 && g < 60 && b < 60)
        return 0;
    if (g > 200 && r < 60 && b < 60)
        return 1;
    if (b > 200 && r < 60 && g < 60)
        return 2;
    return -1;
}

class Form1PlayOnTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = new TestMedia();
        config_ = new QTemporaryDir();
        ok_ = true;
        for (int k = 0; k < 3; ++k) {
            ok_ = ok_ && !media_
                              ->Make(std::string(kNames[k]) + ".ASF", "wmv2", "wmav2", 3,
                                     std::string("color=c=") + kColours[k])
                              .empty();
            media_->Write(std::string(kNames[k]) + ".txt", Log(30 + k));
        }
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
        ASSERT_EQ(form_->List1->topLevelItemCount(), 3);
        if (!form_->ContinuePlaying)
            Key("c");
        ASSERT_TRUE(RunUntil([&] { return form_->ContinueMark->Lit(); }, 3000));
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
                   ? form_->FrameNote->text().toStdString()
                   : std::string();
    }
    bool Loaded(int row) const {
        return form_->Track->RecIndex == row && form_->picture1->Duration() > 0 &&
               form_->List1->isEnabled() && SelectedRow() == row;
    }
    void Load(int row) {
        form_->List1->setCurrentItem(form_->List1->topLevelItem(row));
        form_->List1_Click();
        ASSERT_TRUE(RunUntil([&] { return Loaded(row); }, 10000));
    }
    QPoint VideoCentre() const {
        QWidget* video = form_->picture1;
        return video->mapToGlobal(video->rect().center());
    }

    static TestMedia* media_;
    static QTemporaryDir* config_;
    static bool ok_;
    std::unique_ptr<Form1> form_;
};

TestMedia* Form1PlayOnTest::media_ = nullptr;
QTemporaryDir* Form1PlayOnTest::config_ = nullptr;
bool Form1PlayOnTest::ok_ = false;

// Red, then lime, then blue, and nothing between them; the row, the clock
// and the speed read-out follow each recording, and the playback never
// went through an end of recording (the end rewinds and stops, which
// playing on by opening the next file did at every boundary).
TEST_F(Form1PlayOnTest, PlaysOnWithoutAForeignFrameAndTheListFollows) {
    Load(0);
    const QPoint at = VideoCentre();
    test::ScreenSampler sampler(at.x(), at.y());
    ASSERT_TRUE(RunUntil([&] { return sampler.Opened() && !sampler.Changes().empty(); }, 3000));
    Key("space");
    std::vector<int> rows;           // each row loaded while playing, in order
    std::vector<std::string> speeds; // the speed read-out once each row loaded
    bool ended = false, stopped = false;
    const bool through = RunUntil(
        [&] {
            ended = ended || form_->PlayEnded;
            stopped = stopped || (form_->PlayState != 1 && !rows.empty() && rows.back() < 2);
            const int row = form_->Track->RecIndex;
            if (form_->List1->isEnabled() && SelectedRow() == row &&
                (rows.empty() || rows.back() != row)) {
                rows.push_back(row);
                speeds.push_back(form_->Label10->text().toStdString());
            }
            return row == 2 && RecordingOf(sampler.Changes().back().rgb) == 2;
        },
        20000);
    RunUntil([] { return false; }, 500);
    sampler.Stop();
    ASSERT_TRUE(through) << "rows " << ::testing::PrintToString(rows) << ", " << Clock();
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(ended) << "a recording ended on the way";
    EXPECT_FALSE(stopped) << "the playback stopped on the way";
    EXPECT_EQ(Clock().substr(5), " / 00:03") << Clock();
    // Each recording's own speeds (20, 21, 22 km/h in its side log).
    ASSERT_EQ(speeds.size(), 3u);
    EXPECT_NE(speeds[1], speeds[0]);
    EXPECT_NE(speeds[2], speeds[1]);

    // On screen: from the first red on, only red, lime, blue, in that order.
    std::vector<int> seen;
    std::string trail;
    for (const auto& change : sampler.Changes()) {
        const int k = RecordingOf(change.rgb);
        char entry[40];
        std::snprintf(entry, sizeof entry, " %.0f:%06lx", change.ms, change.rgb);
        trail += entry;
        if (seen.empty() && k != 0)
            continue;
        if (seen.empty() || seen.back() != k)
            seen.push_back(k);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}))
        << "colours on screen:" << trail << " (" << sampler.Samples() << " samples)";
}

// The next recording is spoilt after the drive was opened (the engine has
// its list already): deleted, cut to its first bytes, or overwritten.
// Playing on stops at the end of the first with one note naming it; the
// player rests and nothing jumps on or back.
TEST_F(Form1PlayOnTest, ARecordingSpoiltAfterTheDriveOpenedStopsPlayingOnWithANote) {
    const std::filesystem::path next = media_->Folder() / "12110931.ASF";
    const std::filesystem::path kept = media_->Folder() / "12110931.kept";
    enum Spoil { Deleted, Cut, Overwritten };
    for (const Spoil spoil : {Deleted, Cut, Overwritten}) {
        SCOPED_TRACE(spoil == Deleted ? "deleted" : spoil == Cut ? "cut" : "overwritten");
        Load(0);
        std::filesystem::copy_file(next, kept, std::filesystem::copy_options::overwrite_existing);
        if (spoil == Deleted) {
            std::filesystem::remove(next);
        } else if (spoil == Cut) {
            std::filesystem::resize_file(next, 6000);
        } else {
            std::ofstream garbage(next, std::ios::binary | std::ios::trunc);
            garbage << std::string(70000, 'x');
        }
        Key("space");
        const bool noted =
            RunUntil([&] { return Note().find("12110931") != std::string::npos; }, 15000);
        const std::string note = Note(), clock = Clock();
        const int row = form_->Track->RecIndex;
        RunUntil([] { return false; }, 1500);
        std::filesystem::rename(kept, next);
        ASSERT_TRUE(noted) << "note: " << Note() << ", row " << SelectedRow() << ", " << Clock();
        EXPECT_NE(note.find("playing on stopped"), std::string::npos) << note;
        EXPECT_EQ(Clock(), clock) << "the player went on";
        EXPECT_EQ(form_->Track->RecIndex, row);
        EXPECT_NE(row, 2) << "played on past the spoilt recording";
        EXPECT_NE(form_->PlayState, 1);
        form_->FrameNote->hide();
    }
}

} // namespace
} // namespace vireo
