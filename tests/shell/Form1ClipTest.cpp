// The clip in the real window on a real display, with real keys (xdotool):
// I in one recording, O in the next, X writes the package into the videos
// folder (checked with ffprobe, ffmpeg and sha256sum, tools of their own);
// Esc during Shift+X leaves nothing; with nothing loaded X only says so;
// the menus of the bar and the video name both exports.
//
// The drive (made by ffmpeg): 12110930, 12110931, 12110932, 12 s each,
// red, green and blue, with side logs of one GPS record a second.
#include "clip/ClipTestMedia.h"
#include "shell/FolderList.h"
#include "shell/Form1.h"
#include "shell/RangeMarks.h"
#include "support/EventWait.h"
#include "support/RealInput.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace vireo {
namespace {

namespace fs = std::filesystem;
using test::Key;
using test::RunUntil;

constexpr int kSeconds = 12;

class Form1ClipTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { drive_ = new test::TestDriveFiles(3, kSeconds); }
    static void TearDownTestSuite() {
        delete drive_;
        drive_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(drive_->Made()) << "ffmpeg could not make the test recordings";
        ASSERT_TRUE(home_.isValid());
        videos_ = home_.path().toStdString() + "/videos";
        ::setenv("XDG_CONFIG_HOME", (home_.path().toStdString() + "/config").c_str(), 1);
        ::setenv("XDG_VIDEOS_DIR", videos_.c_str(), 1);
        ::setenv("HOME", home_.path().toLocal8Bit().constData(), 1);
        onCard_ = CardFiles();
        form_ = std::make_unique<Form1>();
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get(), 5000));
        test::Xdo({"windowfocus", QString::number(form_->winId())});
        ASSERT_TRUE(RunUntil([&] { return form_->isActiveWindow(); }, 5000));
        ASSERT_TRUE(
            form_->Dir1->SetPath(QString::fromStdString(drive_->Media().Folder().string())));
        ASSERT_EQ(form_->List1->topLevelItemCount(), 3);
    }
    void TearDown() override {
        if (form_)
            form_->picture1->Stop();
        form_.reset();
        // Nothing was ever written next to the recordings.
        EXPECT_EQ(CardFiles(), onCard_);
    }

    static std::vector<std::string> CardFiles() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(drive_->Media().Folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // What the videos folder's Vireo folder holds, hidden entries too.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(videos_ + "/Vireo", none))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Note() const {
        return form_->FrameNote != nullptr && form_->FrameNote->isVisible()
                   ? form_->FrameNote->toolTip().toStdString()
                   : std::string();
    }
    void Load(int row) {
        form_->List1->setCurrentItem(form_->List1->topLevelItem(row));
        form_->List1_Click();
        ASSERT_TRUE(RunUntil(
            [&] { return form_->Track->RecIndex == row && form_->picture1->Duration() > 0; },
            10000));
    }
    void SeekTo5() {
        Key("Right");
        ASSERT_TRUE(RunUntil([&] { return form_->Slider1->value() == 5; }, 5000))
            << form_->Slider1->value();
    }
    // Pixels of the range's yellow in a column of the bar.
    int YellowIn(const QImage& bar, int x) const {
        int yellow = 0;
        for (int y = 0; y < bar.height(); ++y) {
            const QColor c = bar.pixelColor(std::clamp(x, 0, bar.width() - 1), y);
            yellow += c.red() > 120 && c.green() > 90 && c.blue() < 90 && c.red() - c.blue() > 80;
        }
        return yellow;
    }
    void KeepScreen(const char* name) const {
        const QString folder = QStringLiteral(VIREO_ARTEFACT_DIR);
        QDir().mkpath(folder);
        // The X screen itself, as the user sees it: the video's own window
        // and the notes' over it.
        const QRect frame = form_->frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(folder + QLatin1Char('/') + QLatin1String(name));
    }

    static test::TestDriveFiles* drive_;
    QTemporaryDir home_;
    std::string videos_;
    std::vector<std::string> onCard_;
    std::unique_ptr<Form1> form_;
};

test::TestDriveFiles* Form1ClipTest::drive_ = nullptr;

TEST_F(Form1ClipTest, IAndOAcrossTwoRecordingsThenXWritesThePackage) {
    Load(0);
    SeekTo5();
    Key("i");
    ASSERT_TRUE(RunUntil([&] { return form_->RangeMarks->isVisible(); }, 3000));
    EXPECT_EQ(form_->RangeMarks->Span(), (BarSpan{5, 5, true, false}));
    // O in the next recording: the range runs over the boundary.
    Key("n");
    ASSERT_TRUE(RunUntil([&] { return form_->Track->RecIndex == 1; }, 10000));
    ASSERT_TRUE(RunUntil([&] { return form_->picture1->Duration() > 0; }, 10000));
    SeekTo5();
    Key("o");
    ASSERT_TRUE(RunUntil(
        [&] {
            return form_->RangeMarks->Span() == BarSpan{0, 5, false, true};
        },
        3000));
    EXPECT_NE(Note().find("12110930 00:05 \u2013 12110931 00:05 (12 s)"), std::string::npos)
        << Note();
    // On the bar: yellow from its left end to second 5, none after.
    const QImage bar = form_->Slider1->grab().toImage();
    const int at5 = static_cast<int>(form_->RangeMarks->SecondX(5));
    const int at10 = static_cast<int>(form_->RangeMarks->SecondX(10));
    EXPECT_GT(YellowIn(bar, at5 / 2), 0);
    EXPECT_GT(YellowIn(bar, at5), YellowIn(bar, at5 / 2)) << "no bracket at O";
    EXPECT_EQ(YellowIn(bar, at10), 0);
    KeepScreen("clip-range.png");
    // Back in the first recording, its part of the range shows again.
    Key("p");
    ASSERT_TRUE(RunUntil(
        [&] {
            return form_->RangeMarks->Span() == BarSpan{5, 12, true, false};
        },
        10000));

    Key("x");
    ASSERT_TRUE(RunUntil([&] { return Note().starts_with("Clip saved in "); }, 60000)) << Note();
    const std::string folder = videos_ + "/Vireo/12110930-00m05s";
    EXPECT_EQ(Note(), "Clip saved in " + folder);
    EXPECT_EQ(Written(), (std::vector<std::string>{"12110930-00m05s"}));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"clip.mkv", "manifest.txt", "moment.png",
                                               "track.csv", "track.gpx"}));
    // 12 s from the key frame at or before 5 s (WMV2 from ffmpeg: one every
    // 12 frames, 0.48 s), red first, green last.
    const std::string clip = folder + "/clip.mkv";
    const double duration = std::stod(test::Probe(clip, "format=duration"));
    EXPECT_GE(duration, 12.0 - 0.05);
    EXPECT_LE(duration, 12.0 + 0.48 + 0.1);
    EXPECT_EQ(test::ColourName(test::FrameOf(clip).At(320, 240)), "red");
    EXPECT_EQ(test::ColourName(test::FrameOf(clip, true).At(320, 240)), "green");
    const std::string gpx = test::RunCommand("cat " + test::Quoted(folder + "/track.gpx")).Text;
    int points = 0;
    for (auto at = gpx.find("<trkpt"); at != std::string::npos; at = gpx.find("<trkpt", at + 1))
        ++points;
    EXPECT_EQ(points, 12);
    EXPECT_EQ(
        test::RunCommand("cd " + test::Quoted(folder) + " && sha256sum -c --quiet manifest.txt")
            .Status,
        0);

    // Shift+I clears the range.
    Key("shift+i");
    ASSERT_TRUE(RunUntil([&] { return !form_->RangeMarks->isVisible(); }, 3000));
    EXPECT_EQ(Note(), "Clip range cleared");
    EXPECT_TRUE(form_->ClipRange.Empty());
}

TEST_F(Form1ClipTest, EscDuringTheCopyToShareLeavesNothing) {
    Load(0);
    // The whole drive: long enough to encode that Esc comes in the middle.
    Key("i");
    ASSERT_TRUE(RunUntil([&] { return form_->ClipRange.In.has_value(); }, 3000));
    EXPECT_EQ(form_->ClipRange.In, 0);
    Load(2);
    SeekTo5();
    Key("Right");
    ASSERT_TRUE(RunUntil([&] { return form_->Slider1->value() == 10; }, 5000));
    Key("o");
    ASSERT_TRUE(RunUntil([&] { return form_->ClipRange.Out.has_value(); }, 3000));
    EXPECT_EQ(form_->ClipRange.Out, 2 * kSeconds + 10);
    Key("shift+x");
    ASSERT_TRUE(RunUntil([&] { return form_->ClipNote->isVisible(); }, 3000));
    EXPECT_TRUE(form_->ClipNote->text().contains(QStringLiteral("Exporting the copy to share")))
        << form_->ClipNote->text().toStdString();
    // The window answers meanwhile, and its thread is not the export's.
    ASSERT_TRUE(RunUntil([&] { return form_->ClipNote->text().contains(QLatin1Char('%')); }, 3000));
    // The note is a window of its own over the video's.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->ClipNote, 3000));
    KeepScreen("clip-export.png");
    Key("Escape");
    ASSERT_TRUE(RunUntil([&] { return !form_->ClipRunning(); }, 30000));
    EXPECT_EQ(Note(), "Clip cancelled: nothing was kept");
    EXPECT_FALSE(form_->ClipNote->isVisible());
    EXPECT_TRUE(Written().empty()) << Written().front();

    // Again, stopped by the note's Cancel.
    Key("shift+x");
    ASSERT_TRUE(RunUntil([&] { return form_->ClipNote->isVisible(); }, 3000));
    auto* cancel = form_->ClipNote->findChild<QWidget*>(QStringLiteral("ClipCancel"));
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_->ClipNote, 3000));
    test::ClickAt(cancel, cancel->rect().center());
    ASSERT_TRUE(RunUntil([&] { return !form_->ClipRunning(); }, 30000));
    EXPECT_EQ(Note(), "Clip cancelled: nothing was kept");
    EXPECT_TRUE(Written().empty()) << Written().front();
}

TEST_F(Form1ClipTest, WithNothingLoadedXOnlySaysSoAndTheMenuOffersNothing) {
    Key("x");
    ASSERT_TRUE(RunUntil([&] { return !Note().empty(); }, 3000));
    EXPECT_EQ(Note(), "No recording loaded: no clip to export");
    EXPECT_FALSE(form_->ClipRunning());

    // The bar's menu names both exports; they wait for a recording.
    QStringList entries;
    bool enabled = true;
    QTimer reader;
    reader.setInterval(50);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !entries.isEmpty())
            return;
        for (QAction* action : menu->actions()) {
            entries << action->text();
            enabled = enabled && action->isEnabled();
        }
        menu->close();
    });
    reader.start();
    test::MoveTo(form_->Slider1, form_->Slider1->rect().center());
    test::Xdo({"click", "3"});
    ASSERT_TRUE(RunUntil([&] { return !entries.isEmpty(); }, 5000));
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Export clip\u2026"),
                                    QStringLiteral("Export clip to share\u2026")}));
    EXPECT_FALSE(enabled);
    RunUntil([&] { return QApplication::activePopupWidget() == nullptr; }, 3000);

    // Loaded, the video's menu offers them.
    Load(0);
    entries.clear();
    enabled = true;
    test::MoveTo(form_->picture1, form_->picture1->rect().center());
    test::Xdo({"click", "3"});
    ASSERT_TRUE(RunUntil([&] { return !entries.isEmpty(); }, 5000));
    EXPECT_EQ(entries.size(), 2);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(Written().empty());
}

} // namespace
} // namespace vireo
