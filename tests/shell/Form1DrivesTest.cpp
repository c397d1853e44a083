// Drives in the real window on a real display, with real keys (xdotool):
// the list shows where a drive begins, C plays on through a drive and stops
// at its end, N and P step through the list. Judged by what the window
// shows: the selected row, the clock, the marks, the list's pixels.
//
// Recordings (made by ffmpeg, 3 s each): 12110930, 12110931 and 12110932
// follow one another (one drive, the second without a side log), 12111000
// starts another.
#include "shell/DeckInstruments.h"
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
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace vireo {
namespace {

using test::ClickAt;
using test::Key;
using test::RunUntil;
using test::TestMedia;

std::string Log(int minute) {
    std::string log;
    for (int s = 0; s < 3; ++s) {
        char body[160];
        std::snprintf(body, sizeof body,
                      "GPRMC,09%02d%02d.000,A,2500.%04d,N,12130.5678,E,20.0,90.0,111226,,,A",
                      minute, s, minute * 10 + s);
        log += NmeaSentence(body) + "\r\n";
    }
    return log;
}

class Form1DrivesTest : public ::testing::Test {
protected:
    void ClickPlay() {
        QWidget* play = form_->Btn_play;
        ClickAt(play, play->rect().center());
    }
    static void SetUpTestSuite() {
        media_ = new TestMedia();
        config_ = new QTemporaryDir();
        ok_ = true;
        for (const char* name : {"12110930", "12110931", "12110932", "12111000"})
            ok_ = ok_ && !media_->Make(std::string(name) + ".ASF", "wmv2", "", 3).empty();
        media_->Write("12110930.txt", Log(30));
        media_->Write("12110932.txt", Log(32));
        media_->Write("12111000.txt", Log(0));
    }
    static void TearDownTestSuite() {
        delete media_;
        delete config_;
    }

    void SetUp() override {
        ASSERT_TRUE(ok_) << "ffmpeg could not make the test recordings";
        ASSERT_TRUE(config_->isValid());
        // The window reads the settings file when it is made.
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
    // The note in the title strip ("" when none shows).
    std::string Note() const {
        return form_->FrameNote != nullptr && form_->FrameNote->isVisible()
                   ? form_->FrameNote->toolTip().toStdString()
                   : std::string();
    }
    // The end of a recording: rewound, with the end flag set.
    bool Ended() const { return form_->PlayEnded && Clock() == "00:00 / 00:03"; }
    bool Loaded(int row) const {
        return form_->Track->RecIndex == row && form_->picture1->Duration() > 0 &&
               form_->List1->isEnabled() && SelectedRow() == row;
    }
    void Load(int row) {
        QTreeWidgetItem* item = form_->List1->topLevelItem(row);
        form_->List1->setCurrentItem(item);
        form_->List1_Click();
        ASSERT_TRUE(RunUntil([&] { return Loaded(row); }, 10000));
    }
    // Rows of the list's picture with the boundary's light blue across most
    // of the row's width.
    std::vector<int> BoundaryLines() const {
        const QImage list = form_->List1->viewport()->grab().toImage();
        std::vector<int> lines;
        for (int y = 0; y < list.height(); ++y) {
            int blue = 0;
            for (int x = 0; x < list.width(); ++x) {
                const QColor c = list.pixelColor(x, y);
                blue += c.blue() > 150 && c.green() > 100 && c.red() < 120;
            }
            if (blue > list.width() * 3 / 4)
                lines.push_back(y);
        }
        return lines;
    }

    static TestMedia* media_;
    static QTemporaryDir* config_;
    static bool ok_;
    std::unique_ptr<Form1> form_;
};

TestMedia* Form1DrivesTest::media_ = nullptr;
QTemporaryDir* Form1DrivesTest::config_ = nullptr;
bool Form1DrivesTest::ok_ = false;

TEST_F(Form1DrivesTest, TheListShowsWhereTheSecondDriveBegins) {
    form_->List1->clearSelection();
    const int top = form_->List1->visualItemRect(form_->List1->topLevelItem(3)).top();
    const std::vector<int> lines = BoundaryLines();
    ASSERT_EQ(lines.size(), 1u) << "boundary lines: " << lines.size();
    EXPECT_NEAR(lines.front(), top, 1);
}

TEST_F(Form1DrivesTest, ContinuePlaysThroughTheDriveAndStopsAtItsEnd) {
    EXPECT_FALSE(form_->ContinueMark->Lit());
    Load(0);
    Key("c");
    ASSERT_TRUE(RunUntil([&] { return form_->ContinueMark->Lit(); }, 3000));
    QFile settings(config_->path() + QStringLiteral("/vireo/vireo.conf"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("continue = true"));

    Key("space");
    // On into 12110931 (no side log: still a good video), then 12110932.
    EXPECT_TRUE(RunUntil([&] { return Loaded(1) && form_->PlayState == 1; }, 15000))
        << SelectedRow() << " " << Clock();
    EXPECT_TRUE(RunUntil([&] { return Loaded(2) && form_->PlayState == 1; }, 15000))
        << SelectedRow() << " " << Clock();
    // The drive's last recording ends as any recording does: no step into
    // the next drive.
    EXPECT_TRUE(RunUntil([&] { return Ended(); }, 15000)) << Clock();
    QTest::qWait(1500);
    EXPECT_TRUE(Loaded(2)) << SelectedRow();
    EXPECT_TRUE(Ended());

    // A window made afterwards reads the choice back.
    form_.reset();
    auto again = std::make_unique<Form1>();
    EXPECT_TRUE(again->ContinueMark->Lit());
    Key("c"); // (no window has the keyboard: the file still says on)
    again->Continue_Key();
    EXPECT_FALSE(again->ContinueMark->Lit());
}

TEST_F(Form1DrivesTest, WithoutContinueARecordingEndsAsBeforeAndNAndPStep) {
    EXPECT_FALSE(form_->ContinueMark->Lit());
    Load(0);
    Key("space");
    EXPECT_TRUE(RunUntil([&] { return Ended(); }, 15000)) << Clock();
    QTest::qWait(1000);
    EXPECT_TRUE(Loaded(0));
    EXPECT_EQ(Clock(), "00:00 / 00:03");
    Key("p"); // the first row: stays, and says so
    EXPECT_TRUE(RunUntil([&] { return Note() == "First recording of the list"; }, 3000)) << Note();
    EXPECT_TRUE(Loaded(0));

    Key("n");
    EXPECT_TRUE(RunUntil([&] { return Loaded(1); }, 10000)) << SelectedRow();
    QTest::qWait(1000);
    EXPECT_EQ(Clock(), "00:00 / 00:03"); // nothing was playing: nothing plays
    Key("n");
    Key("n");
    EXPECT_TRUE(RunUntil([&] { return Loaded(3); }, 10000)) << SelectedRow();
    Key("n"); // the last row: stays, and says so
    EXPECT_TRUE(RunUntil([&] { return Note() == "Last recording of the list"; }, 3000)) << Note();
    EXPECT_TRUE(Loaded(3));
    ClickPlay();
    Key("p"); // while playing: the previous one plays from its start
    EXPECT_TRUE(RunUntil([&] { return Loaded(2) && form_->PlayState == 1; }, 10000))
        << SelectedRow() << " state " << form_->PlayState << " ended " << form_->PlayEnded << " "
        << Clock();
}

// A recording of the drive deleted since the list was made: playing on
// stops there with the player at rest and one note naming it, and nothing
// jumps on past it or back.
TEST_F(Form1DrivesTest, PlayingOnStopsWithANoteAtARecordingDeletedSinceTheListWasMade) {
    const std::filesystem::path gone = media_->Folder() / "12110931.ASF";
    const std::filesystem::path kept = media_->Folder() / "12110931.kept";
    std::filesystem::rename(gone, kept);
    struct PutBack {
        std::filesystem::path from, to;
        ~PutBack() { std::filesystem::rename(from, to); }
    } putBack{kept, gone};

    Load(0);
    Key("c");
    ASSERT_TRUE(RunUntil([&] { return form_->ContinueMark->Lit(); }, 3000));
    Key("space");
    const auto note = [&] {
        return form_->FrameNote != nullptr && form_->FrameNote->isVisible()
                   ? form_->FrameNote->text().toStdString()
                   : std::string();
    };
    ASSERT_TRUE(RunUntil([&] { return note().find("12110931") != std::string::npos; }, 15000))
        << "note: " << note() << ", row " << SelectedRow() << ", " << Clock();
    EXPECT_NE(note().find("playing on stopped"), std::string::npos) << note();
    const std::string clock = Clock();
    const int recording = form_->Track->RecIndex;
    QTest::qWait(1500);
    EXPECT_EQ(Clock(), clock) << "the player went on";
    EXPECT_EQ(form_->Track->RecIndex, recording);
    EXPECT_NE(form_->Track->RecIndex, 2) << "played on past the missing recording";
    Key("c"); // back off for the tests after this one
    ASSERT_TRUE(RunUntil([&] { return !form_->ContinueMark->Lit(); }, 3000));
}

// The rows' menu through the real dialog (the toolkit's own, driven by
// keys): "Export drive…" offers the drive's name in a folder of the user's
// that exists, and accepted as it stands writes nothing into the
// recordings' folder, even when the program was started there and the
// user has no documents folder. The next export opens where this one went,
// and a name typed without an extension gets the type's.
TEST_F(Form1DrivesTest, TheDriveExportOffersTheDrivesNameAndWritesNothingOnTheCard) {
    // The toolkit's own dialog, which keys can drive on any display.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray homeBefore = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    char started[4096];
    ASSERT_NE(::getcwd(started, sizeof started), nullptr);
    ASSERT_EQ(::chdir(media_->Folder().c_str()), 0);
    struct Restore {
        QByteArray home;
        std::string folder;
        ~Restore() {
            qputenv("HOME", home);
            if (::chdir(folder.c_str()) != 0)
                std::perror("chdir");
        }
    } restore{homeBefore, started};
    const QDir card(QString::fromStdString(media_->Folder().string()));
    const QStringList onCard = card.entryList(QDir::Files | QDir::Hidden);

    // Runs inside the menu's and the dialog's own event loops: picks the
    // menu's entry, then reads the dialog and types into it.
    struct Round {
        int entry = 0;   // the menu's entry, from 1
        QString typed;   // typed over the offered name, or nothing
        QString offered; // what the dialog offered
        QString folder;  // where it opened
        bool done = false;
    };
    const auto exportRow = [&](int row, Round& round) {
        QTimer driver;
        driver.setInterval(100);
        bool menuDone = false;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (!menuDone) {
                if (qobject_cast<QMenu*>(QApplication::activePopupWidget()) == nullptr)
                    return;
                menuDone = true;
                for (int i = 0; i < round.entry; ++i)
                    Key("Down");
                Key("Return");
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible() || round.done)
                return;
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // Keys go where the X server's focus is: only once the dialog
            // has it (shown is not yet focused on a busy machine) would
            // they reach the dialog and not the window under it.
            if (name == nullptr || QApplication::activeWindow() != dialog || !name->hasFocus())
                return;
            round.offered = name->text();
            round.folder = dialog->directory().absolutePath();
            round.done = true;
            if (!round.typed.isEmpty()) {
                test::Xdo({"key", "ctrl+a"});
                test::Xdo({"type", round.typed});
            }
            Key("Return");
        });
        driver.start();
        const QRect r = form_->List1->visualItemRect(form_->List1->topLevelItem(row));
        test::MoveTo(form_->List1->viewport(), r.center());
        test::Xdo({"click", "3"});
        return RunUntil(
            [&] {
                return round.done && QApplication::activeModalWidget() == nullptr &&
                       form_->FrameNote != nullptr && form_->FrameNote->isVisible();
            },
            20000);
    };

    Round drive;
    drive.entry = 2;
    ASSERT_TRUE(exportRow(1, drive)) << "the dialog never showed or never closed";
    EXPECT_EQ(drive.offered.toStdString(), "12110930-12110932.gpx");
    EXPECT_EQ(drive.folder.toStdString(), QDir(home.path()).absolutePath().toStdString());
    EXPECT_EQ(card.entryList(QDir::Files | QDir::Hidden), onCard)
        << "written onto the card: "
        << card.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    QFile written(home.path() + QStringLiteral("/12110930-12110932.gpx"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << form_->FrameNote->toolTip().toStdString();
    EXPECT_EQ(QString::fromUtf8(written.readAll()).count(QStringLiteral("<trkseg")), 3);
    // The folder is kept for the next time.
    const Settings kept = Settings::Load(Settings::DefaultPath());
    EXPECT_EQ(kept.Get("export", "folder"), home.path().toStdString());

    // With a documents folder now, the next export still opens where the
    // last went; a name without an extension gets ".gpx".
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    Round one;
    one.entry = 1;
    one.typed = QStringLiteral("mine");
    ASSERT_TRUE(exportRow(3, one));
    EXPECT_EQ(one.offered.toStdString(), "12111000.gpx");
    EXPECT_EQ(one.folder.toStdString(), QDir(home.path()).absolutePath().toStdString());
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/mine.gpx")))
        << QDir(home.path()).entryList().join(' ').toStdString();
    EXPECT_EQ(card.entryList(QDir::Files | QDir::Hidden), onCard) << "written onto the card";
}

// What the rows' menu writes: a drive as one file, its recordings in order,
// the one without a side log an empty part; written through a temporary
// name (nothing else is left in the folder), and a folder that cannot be
// written says so and leaves nothing.
TEST_F(Form1DrivesTest, ExportingADriveWritesOneFileWithAPartPerRecording) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const std::string gpx = out.path().toStdString() + "/drive.gpx";
    EXPECT_EQ(form_->Export_Rows(0, 2, gpx, 1 /* GPX */), "");
    QFile file(QString::fromStdString(gpx));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_EQ(text.count(QStringLiteral("<trkseg")), 3) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("<trk>")), 1);
    // 12110930's points come before 12110932's (latitudes 25°00.0300' and
    // 25°00.0320' a minute apart), with full UTC times.
    EXPECT_LT(text.indexOf(QStringLiteral("25.0005")), text.indexOf(QStringLiteral("25.000533")));
    EXPECT_TRUE(text.contains(QStringLiteral("<time>2026-12-11T09:30:00Z</time>")));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    const std::string csv = out.path().toStdString() + "/drive.csv";
    EXPECT_EQ(form_->Export_Rows(0, 2, csv, 0 /* CSV */), "");
    QFile table(QString::fromStdString(csv));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = table.readAll().split('\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_TRUE(lines[0].startsWith("recording"));
    EXPECT_TRUE(lines[1].startsWith("12110930"));

    const std::string nowhere = out.path().toStdString() + "/missing/drive.kml";
    EXPECT_NE(form_->Export_Rows(0, 2, nowhere, 2 /* KML */), "");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(nowhere)));
}

} // namespace
} // namespace vireo
