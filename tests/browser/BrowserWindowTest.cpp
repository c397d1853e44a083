// The recording list and the loader in the real window: real ASF files made
// with ffmpeg, side logs beside them, the libmpv player measuring them, and a
// mouse click on a row.
#include "shell/DriveList.h"
#include "shell/FileList.h"
#include "shell/FolderList.h"
#include "shell/Form1.h"
#include "support/EventWait.h"
#include "support/TestMedia.h"
#include "support/TestPreconditions.h"
#include "track/SideLogWriter.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QStorageInfo>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

namespace vireo {
namespace {

using test::TestMedia;

// The drive of the first recording: four seconds heading north-east.
std::string DriveLog() {
    SideLogWriter log;
    log.Line("$AE,start");
    const char* lat[] = {"2502.1234", "2502.1334", "2502.1434", "2502.1534"};
    const char* lon[] = {"12130.5678", "12130.5778", "12130.5878", "12130.5978"};
    const char* knots[] = {"10.0", "20.0", "30.0", "27.0"};
    for (int s = 0; s < 4; ++s) {
        RmcFields fix;
        fix.SecondOfDay = 9 * 3600 + 30 * 60 + s;
        fix.Latitude = lat[s];
        fix.Longitude = lon[s];
        fix.Knots = knots[s];
        fix.Course = "45.0";
        log.Rmc(fix).GSensor(0, 0x0A, 0x0B, 0xF0);
    }
    return log.Text();
}

class BrowserWindowTest : public ::testing::Test {
protected:
    // The folder is made once: ffmpeg takes a moment per file. It lies on a
    // drive of its own where this process may mount one (as root, in CI).
    static void SetUpTestSuite() {
        MountOwnDrive();
        media_ = ownDrive_.empty() ? new TestMedia() : new TestMedia(ownDrive_);
        ok_ = !media_->Make("12110930.ASF", "wmv2", "wmav2", 3).empty() &&
              !media_->Make("12110932.ASF", "wmv2", "", 2).empty();
        // A lower-case copy the file list offers but the list does not take.
        std::filesystem::copy_file(media_->PathOf("12110930.ASF"), media_->PathOf("12110931.asf"));
        media_->Write("12110930.txt", DriveLog());
        media_->Write("notes.txt", "not a recording");
        std::filesystem::permissions(media_->PathOf("12110932.ASF"),
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
        if (!ownDrive_.empty()) {
            ::umount2(ownDrive_.c_str(), MNT_DETACH);
            ::rmdir(ownDrive_.c_str());
            ownDrive_.clear();
        }
    }

    // A small file system in an image file, mounted through a loop device
    // on a fresh folder, as a memory card would be; ownDrive_ stays empty
    // when that cannot be done here.
    static void MountOwnDrive() {
        char point[] = "/tmp/vireo-drive-XXXXXX";
        if (::mkdtemp(point) == nullptr)
            return;
        const std::string image = std::string(point) + ".img";
        const std::string command = "truncate -s 32M '" + image + "' && mke2fs -q -t ext2 -F '" +
                                    image + "' && mount -o loop '" + image + "' '" + point +
                                    "' 2>/dev/null";
        const bool mounted = std::system(command.c_str()) == 0;
        ::unlink(image.c_str()); // the loop device keeps it while mounted
        if (!mounted) {
            ::rmdir(point);
            return;
        }
        ownDrive_ = point;
    }

    // The drive the program takes for the recordings' folder: the root of
    // the mount that holds it, or "/" where no mount can be found for the
    // folder (a chroot into a plain folder, say).
    static QString ExpectedDrive() {
        const QString own = QString::fromStdString(ownDrive_);
        if (!own.isEmpty() && QStorageInfo(own).rootPath() == own)
            return own;
        const QString root = QStorageInfo(Folder()).rootPath();
        return root.isEmpty() ? QStringLiteral("/") : root;
    }
    void SetUp() override { ASSERT_TRUE(ok_) << "ffmpeg could not make the test recordings"; }

    static QString Folder() { return QString::fromStdString(media_->Folder().string()); }
    static std::string Path(const char* name) { return media_->Folder().string() + "/" + name; }

    static QStringList RowTexts(const QTreeWidget* list, int row) {
        QStringList texts;
        for (int c = 0; c < 5; ++c)
            texts << list->topLevelItem(row)->text(c);
        return texts;
    }

    static void Click(QTreeWidget* list, int row) {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    static TestMedia* media_;
    static bool ok_;
    static std::string ownDrive_;
};

TestMedia* BrowserWindowTest::media_ = nullptr;
bool BrowserWindowTest::ok_ = false;
std::string BrowserWindowTest::ownDrive_;

TEST_F(BrowserWindowTest, PickingAFolderListsItsRecordingsAndAClickLoadsOne) {
    auto form = std::make_unique<Form1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    ASSERT_TRUE(form->Dir1->SetPath(Folder()));
    EXPECT_EQ(form->File1->Path(), Folder());
    EXPECT_EQ(form->File1->ListCount(), 3); // both cases of ".asf"
    ASSERT_EQ(form->List1->topLevelItemCount(), 2);
    EXPECT_EQ(RowTexts(form->List1, 0), (QStringList{" ", "12/11", "09:30", "09:30", "00:03"}));
    EXPECT_EQ(RowTexts(form->List1, 1), (QStringList{"R", "12/11", "09:32", "09:32", "00:02"}));
    EXPECT_EQ(form->Recordings->ListFile[1], "12110932.ASF");
    EXPECT_EQ(form->Recordings->ListSeconds[0], 3);
    // The pass is over: the list can be picked, the player holds no file and
    // the video area is back.
    EXPECT_TRUE(form->List1->isEnabled());
    EXPECT_EQ(form->picture1->FileName(), "");
    EXPECT_TRUE(form->picture1->isVisible());

    // A click on the first row loads it.
    form->Label7->setText("stale");
    Click(form->List1, 0);
    EXPECT_EQ(form->Track->RecIndex, 0);
    EXPECT_EQ(form->Track->RecSeconds, 3);
    EXPECT_EQ(form->Track->RecTotalText, "00:03");
    EXPECT_EQ(form->Track->RecBase, "12110930");
    EXPECT_EQ(form->Track->GpsCount, 4);
    EXPECT_EQ(form->Track->GsCount, 4);
    EXPECT_EQ(form->Track->MaxSpeed, 55); // 30 knots
    EXPECT_TRUE(form->Track->MapHasTrack);
    EXPECT_EQ(form->Slider1->maximum(), 3);
    EXPECT_EQ(form->Slider1->value(), 0);
    EXPECT_EQ(form->Label7->text(), "");
    EXPECT_EQ(form->Label3->text(), "55");
    EXPECT_EQ(form->Label2->text(), "36");
    EXPECT_EQ(form->Label5->text(), "18");
    EXPECT_EQ(form->picture1->FileName(), Path("12110930.ASF"));
    EXPECT_TRUE(form->List1->isEnabled());
    EXPECT_EQ(form->List1->property("HideSelection").toBool(), false);
    // The selection, put aside during the load, is shown again.
    ASSERT_EQ(form->List1->selectedItems().size(), 1);
    EXPECT_EQ(form->List1->selectedItems().first(), form->List1->topLevelItem(0));

    // The map page holds the route and the marker at its last point.
    QFile page(QString::fromStdString(form->PagePath()));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    EXPECT_TRUE(html.contains("new google.maps.LatLng(25.03539,121.509463),\r\n"
                              "new google.maps.LatLng(25.035556,121.50963)"));
    EXPECT_TRUE(html.contains("var myLatLng = new google.maps.LatLng(25.03589,121.509963);"));

    // The second row has no side log: the read-outs and the axis empty out,
    // the video still opens.
    form->Label10->setText("57 Km/H");
    Click(form->List1, 1);
    EXPECT_EQ(form->Track->GpsCount, 0);
    EXPECT_EQ(form->Label10->text(), "");
    EXPECT_EQ(form->Label3->text(), "0");
    EXPECT_EQ(form->Label2->text(), "0");
    EXPECT_EQ(form->Label5->text(), "0");
    EXPECT_EQ(form->picture1->FileName(), Path("12110932.ASF"));
    EXPECT_TRUE(form->List1->isEnabled());

    // Focus on the drive list shows files that came meanwhile, without
    // touching the recording list.
    media_->Write("12110940.ASF", "");
    form->Drive1_GotFocus();
    EXPECT_EQ(form->File1->ListCount(), 4);
    EXPECT_EQ(form->List1->topLevelItemCount(), 2);
    std::filesystem::remove(Path("12110940.ASF"));
}

TEST_F(BrowserWindowTest, StartUpListsTheStartFolderWithWritableFilesMarkedO) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Folder()));
    auto form = std::make_unique<Form1>();
    form->Form_Load();
    QDir::setCurrent(before);

    ASSERT_EQ(form->List1->topLevelItemCount(), 2);
    EXPECT_EQ(form->List1->topLevelItem(0)->text(0), "O");
    EXPECT_EQ(form->List1->topLevelItem(1)->text(0), "R");
    EXPECT_TRUE(form->List1->isEnabled());
    EXPECT_TRUE(form->List1->selectedItems().isEmpty());
    // The pass measured the files; none of them is loaded until one is picked.
    EXPECT_EQ(form->picture1->FileName(), "");
    EXPECT_FALSE(form->RecordingLoaded);
    EXPECT_EQ(form->Dir1->Path(), Folder());
    EXPECT_EQ(form->Track->RecIndex, 0);
}

TEST_F(BrowserWindowTest, ADriveThatIsNotReadyLeavesTheListsAsTheyAre) {
    auto form = std::make_unique<Form1>();
    form->show();
    ASSERT_TRUE(form->Dir1->SetPath(Folder()));
    ASSERT_EQ(form->List1->topLevelItemCount(), 2);
    const QString drive = ExpectedDrive();
    EXPECT_EQ(form->Drive1->Drive(), drive);

    // A card taken out after the list was made.
    form->Drive1->addItem("gone", QStringLiteral("/vireo-no-such-drive"));
    form->Drive1->setCurrentIndex(form->Drive1->count() - 1);
    EXPECT_EQ(form->Drive1->Drive(), drive);
    EXPECT_EQ(form->Dir1->Path(), Folder());
    EXPECT_EQ(form->List1->topLevelItemCount(), 2);

    // Picking the drive again goes back to the folder the user was in.
    EXPECT_EQ(form->DriveFolders[drive], Folder());
    if (drive == "/")
        VIREO_SKIP_OUTSIDE_CI("the recordings are on the root drive: no other drive to go to "
                              "and back (mounting one needs root)");
    form->Drive1->setCurrentIndex(form->Drive1->findData(QStringLiteral("/")));
    EXPECT_EQ(form->Dir1->Path(), form->DriveFolders.count("/") ? form->DriveFolders["/"] : "/");
    form->Drive1->setCurrentIndex(form->Drive1->findData(drive));
    EXPECT_EQ(form->Dir1->Path(), Folder());
    EXPECT_EQ(form->List1->topLevelItemCount(), 2);
}

TEST_F(BrowserWindowTest, AClickWithNothingSelectedDoesNothing) {
    auto form = std::make_unique<Form1>();
    form->show();
    ASSERT_TRUE(form->Dir1->SetPath(Folder()));
    ASSERT_EQ(form->List1->topLevelItemCount(), 2);
    form->List1->clearSelection();
    form->Label3->setText("untouched");
    form->List1_Click();
    EXPECT_EQ(form->Label3->text(), "untouched");
    EXPECT_EQ(form->picture1->FileName(), "");
    EXPECT_TRUE(form->List1->isEnabled());
}

} // namespace
} // namespace vireo
