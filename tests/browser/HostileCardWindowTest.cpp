// What a damaged or prepared memory card can put in front of the real
// window: side-log fields that look like markup or do not fit their labels,
// and a folder whose name is not UTF-8. Real ASF files made with ffmpeg, the
// libmpv player, clicks on the list.
#include "shell/CardText.h"
#include "shell/FolderList.h"
#include "shell/Form1.h"
#include "shell/PictureButton.h"
#include "support/EventWait.h"
#include "support/TestMedia.h"
#include "track/SideLogWriter.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace vireo {
namespace {

using test::TestMedia;

// Builds side-log text of three RMC fixes one second apart from 09:30:00, with the hemisphere and
// longitude fields put in unchanged.
std::string Log(const std::string& latitudeHemisphere, const std::string& longitude) {
    SideLogWriter log;
    for (int s = 0; s < 3; ++s) {
        RmcFields fix;
        // 9 × 3600 + 30 × 60 = 34200 seconds, plus s.
        fix.SecondOfDay = 9 * 3600 + 30 * 60 + s;
        fix.Latitude = "2502.1234";
        fix.LatitudeHemisphere = latitudeHemisphere;
        fix.Longitude = longitude;
        fix.Knots = "10.0";
        fix.Course = "45.0";
        log.Rmc(fix);
    }
    return log.Text();
}

class HostileCardWindowTest : public ::testing::Test {
protected:
    // The recording is made once for the whole suite; ok_ records whether that worked, so each
    // test fails in SetUp instead of running without media.
    static void SetUpTestSuite() {
        media_ = new TestMedia();
        ok_ = !media_->Make("12110930.ASF", "wmv2", "wmav2", 3).empty();
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(ok_) << "ffmpeg could not make the test recording"; }

    // A folder (bytes) under the media folder holding the recording and
    // `log` as its side log.
    static std::string Card(const std::string& name, const std::string& log) {
        // The name is joined as bytes, so a folder name that is not UTF-8 reaches the file system
        // unchanged.
        const std::string folder = media_->Folder().string() + "/" + name;
        // An existing folder is reused without error, and the copy overwrites, so the two
        // hemisphere passes can share the "markup" folder.
        std::filesystem::create_directory(folder);
        std::filesystem::copy_file(media_->PathOf("12110930.ASF"), folder + "/12110930.ASF",
                                   std::filesystem::copy_options::overwrite_existing);
        media_->Write(name + "/12110930.txt", log);
        return folder;
    }

    static void Click(QTreeWidget* list, int row) {
        // Clicks the centre of the row, so the list's own selection handling runs as it would for
        // a user.
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    static TestMedia* media_;
    static bool ok_;
};

TestMedia* HostileCardWindowTest::media_ = nullptr;
bool HostileCardWindowTest::ok_ = false;

TEST_F(HostileCardWindowTest, SideLogTextsShowLiterallyAndFitTheirLabels) {
    // Far too long for its label, so the label must cut it.
    const std::string longitude = "15000000000000000000000.0000";
    for (const std::string& hemisphere :
         {std::string("<img src=/dev/zero>"), std::string("<font size=7>X</font>")}) {
        SCOPED_TRACE(hemisphere);
        const std::string folder = Card("markup", Log(hemisphere, longitude));
        auto form = std::make_unique<Form1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The folder should list exactly its one recording, and clicking it should read the three
        // fixes of the side log.
        ASSERT_TRUE(form->Dir1->SetPath(PathText(folder)));
        ASSERT_EQ(form->List1->topLevelItemCount(), 1);
        Click(form->List1, 0);
        ASSERT_EQ(form->Track->GpsCount, 3);

        // The latitude label is expected to show the hemisphere text followed by the latitude
        // digits, and the longitude label "E" followed by the longitude.
        const QString latitude = QString::fromStdString(hemisphere + "2502.1234");
        const QString east = QString::fromStdString("E" + longitude);
        for (const auto& [label, full] :
             {std::pair{form->Label17, latitude}, {form->Label16, east}}) {
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            // Cut to the label with an ellipsis, the whole text as a plain
            // tooltip.
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
            // The shown text without its ellipsis must be the start of the full text.
            EXPECT_TRUE(full.startsWith(label->text().chopped(1)));
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width());
            EXPECT_EQ(label->toolTip(), PlainToolTip(full));
            // The tooltip carries the full text HTML-escaped, so any markup in it shows as
            // characters.
            EXPECT_TRUE(label->toolTip().contains(full.toHtmlEscaped()));
        }
        // Speed and heading fit and need no tooltip.
        EXPECT_EQ(form->Label10->text(), QStringLiteral("18")); // no unit before start-up
        EXPECT_EQ(form->Label10->toolTip(), "");
        // Every label of the window takes text as it is.
        for (const QLabel* label : form->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            // The speeding label is the one label left out of the plain-text check.
            if (label != form->speeding) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
            }
        }
    }
}

TEST_F(HostileCardWindowTest, AFullListSaysHowManyRecordingsItLeftOut) {
    auto form = std::make_unique<Form1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Set_Screen lays the window out before its geometry is checked; the note starts hidden.
    form->Set_Screen();
    EXPECT_FALSE(form->ListNote->isVisible());
    form->Show_ListNote(1999);
    EXPECT_TRUE(form->ListNote->isVisible());
    EXPECT_TRUE(form->ListNote->text().contains("1999"));
    // The note must fit inside the window and overlap none of the list and its two neighbouring
    // controls.
    EXPECT_TRUE(form->rect().contains(form->ListNote->geometry()));
    for (const QWidget* control :
         {static_cast<QWidget*>(form->List1), static_cast<QWidget*>(form->endfrom),
          static_cast<QWidget*>(form->reducefrom)})
        EXPECT_FALSE(form->ListNote->geometry().intersects(control->geometry()))
            << control->objectName().toStdString();
    EXPECT_LE(form->ListNote->fontMetrics().horizontalAdvance(form->ListNote->text()),
              form->ListNote->width());
    // A count of zero hides the note again.
    form->Show_ListNote(0);
    EXPECT_FALSE(form->ListNote->isVisible());
}

TEST_F(HostileCardWindowTest, AFolderNamedInAnotherCodePageIsBrowsedListedAndPlayed) {
    // A plain "N" hemisphere, so only the folder name is unusual here.
    const std::string folder = Card("\xe9t\xe9", Log("N", "12130.5678"));
    // Picked in the folder list.
    {
        auto form = std::make_unique<Form1>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(form->Dir1->SetPath(PathText(folder)));
        // The folder list's path gives back the exact bytes of the folder.
        EXPECT_EQ(PathBytes(form->Dir1->Path()), folder);
        // The item shows the name with each non-UTF-8 byte read as Latin-1.
        EXPECT_EQ(form->Dir1->currentItem()->text(0), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
        ASSERT_EQ(form->List1->topLevelItemCount(), 1);
        Click(form->List1, 0);
        EXPECT_EQ(form->Track->GpsCount, 3);
        EXPECT_EQ(form->picture1->FileName(), folder + "/12110930.ASF");
        form->Btn_play_Click();
        // Waits up to 8000 ms for playback to reach its first second.
        EXPECT_TRUE(test::RunUntil([&] { return form->Track->CurSec >= 1; }, 8000))
            << "the recording did not play";
    }
    // The folder the program starts in.
    char before[4096];
    // Form_Load starts in the current folder, so the test moves there and saves the old folder to
    // return to.
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    auto form = std::make_unique<Form1>();
    form->Form_Load();
    // Moves back before the checks, so a failing check does not leave the process in the test
    // folder.
    ASSERT_EQ(::chdir(before), 0);
    EXPECT_EQ(PathBytes(form->Dir1->Path()), folder);
    EXPECT_GT(form->Dir1->topLevelItemCount(), 0);
    EXPECT_EQ(form->List1->topLevelItemCount(), 1);
}

} // namespace
} // namespace vireo
