/*
 * Checks Form1 and its folder and file lists without real pointer or key input. The first two
 * tests compare each named control with the Controls table, and the window's fonts and palette
 * colours, on a Form1 that is only constructed. The layout test calls Form_Load first, because
 * only that sets the version text and the pixel rectangles, and it judges them only at 96 dpi. The
 * last two tests drive FileList and FolderList on their own, in temporary folders made for each
 * test.
 */
#include "shell/Form1.h"
#include "shell/DriveList.h"
#include "shell/FileList.h"
#include "shell/FolderList.h"
#include "shell/PictureButton.h"
#include "support/TestPreconditions.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace vireo {
namespace {

// One row per control, found by its objectName through findChild; `tooltip` is always compared, so
// an empty string means the control must have no tooltip.
struct ControlFacts {
    const char* name;
    // When set, the control must also be a QLabel, or the ASSERT in the loop stops the test.
    const char* caption; // nullptr: no caption to check
    const char* tooltip;
    // Compared with isVisible after form.show(); since every control's parent is the form, this is
    // the control's own shown state.
    bool shown;
    bool enabled;
};

// Every control of the window with its caption, tooltip and visibility.
const ControlFacts Controls[] = {
    {"picture1", nullptr, "Video Screen", true, true},
    {"Btn_play", nullptr, "Play", true, true},
    {"Btn_pause", nullptr, "Pause", true, true},
    {"Btn_stop", nullptr, "Stop", true, true},
    {"Slider1", nullptr, "Process Bar", true, true},
    {"speeding", nullptr, "Speeding ", true, true},
    {"line1", nullptr, "", false, true},
    {"Label3", "0", "", true, true},
    {"Label2", "0", "", true, true},
    {"Label5", "0", "", true, true},
    {"Label1", "2", "", false, true},
    {"Label4", "0", "", false, true},
    {"Label6", "-2", "", false, true},
    {"Label11", "Speed", "", true, true},
    {"Label10", "", "", true, true},
    {"Label12", "Orient", "", true, true},
    {"Label15", "", "", true, true},
    {"Label13", "Longitude", "", true, true},
    {"Label16", "", "", true, true},
    {"Label14", "Latitude", "", true, true},
    {"Label17", "", "", true, true},
    {"Label7", "", "", false, false},
    {"Label18", "", "", false, false},
    {"Label19", "", "", false, false},
    {"Drive1", nullptr, "Driver List", true, true},
    {"Dir1", nullptr, "Directory List", true, true},
    {"File1", nullptr, "", false, true},
    {"Label9(0)", "R", "", true, true},
    {"Label9(1)", "Date", "", true, true},
    {"Label9(2)", "Start Time", "", true, true},
    {"Label9(3)", "End Time", "", true, true},
    {"Label9(4)", "Total", "", true, true},
    {"List1", nullptr, "File List", true, true},
    {"WebBrowser1", nullptr, "Google Map", true, true},
    {"reducefrom", nullptr, "Mini", true, true},
    {"endfrom", nullptr, "Exit", true, true},
    {"Label8", "V1.0a", "", true, true},
};

// No Form_Load here, so timers, columns and cursors are what the constructor sets up: Timer4
// already runs while Timer1 and Timer2 wait to be started.
TEST(Form1Test, EveryControlIsThereWithItsCaptionTooltipAndVisibility) {
    Form1 form;
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form.windowTitle(), "Vireo");
    EXPECT_FALSE(form.windowIcon().isNull());
    form.show();
    for (const ControlFacts& c : Controls) {
        SCOPED_TRACE(c.name);
        auto* w = form.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        // Each control must sit directly on the form, not inside a frame or container widget.
        EXPECT_EQ(w->parentWidget(), &form);
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(c.tooltip));
        EXPECT_EQ(w->isVisible(), c.shown);
        EXPECT_EQ(w->isEnabled(), c.enabled);
        if (c.caption) {
            auto* label = qobject_cast<QLabel*>(w);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromLatin1(c.caption));
        }
    }
    // The members are the named controls.
    EXPECT_EQ(form.Label9[3]->objectName(), "Label9(3)");
    EXPECT_EQ(form.Label10->objectName(), "Label10");

    EXPECT_EQ(form.Timer1->interval(), 100);
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.Timer2->interval(), 1000);
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_EQ(form.Timer4->interval(), 1000);
    EXPECT_TRUE(form.Timer4->isActive());

    ASSERT_EQ(form.List1->columnCount(), 5);
    const char* columns[5] = {"TYPE", "DATE", "START TIME", "END TIME", "TOTAL"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(form.List1->headerItem()->text(c), columns[c]);
        // textAlignment comes back as an int; masking to the horizontal bits ignores any vertical
        // alignment, so column 0 must be left-aligned and the other four centred.
        const auto align = Qt::Alignment(form.List1->headerItem()->textAlignment(c));
        EXPECT_EQ(align & Qt::AlignHorizontal_Mask, c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    EXPECT_EQ(form.Slider1->orientation(), Qt::Horizontal);
    // The slider's cursor is a 32 by 32 picture whose hot spot is 12 across and 1 down.
    EXPECT_EQ(form.Slider1->cursor().hotSpot(), QPoint(12, 1));
    EXPECT_EQ(form.Slider1->cursor().pixmap().size(), QSize(32, 32));
    EXPECT_EQ(form.Btn_play->Picture().size(), QSize(70, 70));
    EXPECT_EQ(form.endfrom->Picture().size(), QSize(32, 32));
    EXPECT_EQ(form.File1->Pattern(), "*.asf");
    // The folder list starts in the working directory the test runs from, compared after cleanPath
    // removes any trailing separators.
    EXPECT_EQ(form.Dir1->Path(), QDir::cleanPath(QDir::currentPath()));
    // The drive list starts on the volume of the start folder.
    EXPECT_TRUE(QDir::currentPath().startsWith(form.Drive1->Drive()));
}

TEST(Form1Test, FontsAndColoursAsDesigned) {
    Form1 form;
    // QFontInfo reports the family actually resolved, so these fail when Liberation fonts are not
    // installed, even if the requested family is right.
    EXPECT_EQ(QFontInfo(form.font()).family(), "Liberation Mono");
    EXPECT_TRUE(form.font().bold());
    EXPECT_EQ(form.font().pointSizeF(), 8.5);
    EXPECT_EQ(QFontInfo(form.Label10->font()).family(), "Liberation Mono");
    EXPECT_EQ(form.Label10->font().pointSizeF(), 10.0);
    EXPECT_EQ(QFontInfo(form.Label9[0]->font()).family(), "Liberation Sans");
    EXPECT_TRUE(form.Label9[0]->font().bold());
    EXPECT_EQ(QFontInfo(form.Drive1->font()).family(), "Liberation Sans");
    EXPECT_EQ(form.Drive1->font().pointSizeF(), 8.0);

    // Background is read from the Window role and text from WindowText of each label's own
    // palette.
    const auto fore = [](QLabel* l) { return l->palette().color(QPalette::WindowText); };
    const auto back = [](QLabel* l) { return l->palette().color(QPalette::Window); };
    EXPECT_EQ(back(form.Label10), QColor(192, 192, 192));
    EXPECT_EQ(fore(form.Label10), QColor(0, 0, 0));
    EXPECT_EQ(back(form.Label7), QColor(0, 0, 255));
    EXPECT_EQ(fore(form.Label7), QColor(255, 255, 255));
    EXPECT_EQ(back(form.Label9[0]), QColor(0, 0, 128));
    EXPECT_EQ(back(form.Label9[1]), QColor(0, 0, 255));
    EXPECT_EQ(fore(form.Label3), QColor(255, 255, 255));
    EXPECT_EQ(fore(form.Label6), QColor(255, 0, 0));
    EXPECT_EQ(fore(form.Label8), QColor(0, 255, 0));
}

// At 96 dpi (15 twips per pixel, as under Xvfb) the designed rectangles in
// twips, divided by 15 and rounded. The drive list is 19 pixels (285 twips)
// tall, which moves everything below it up by 3 twips from the design's 288:
// Label5's top is 9547 twips, 636 pixels.
TEST(Form1Test, StartUpLaysTheWindowOutForTheScreen) {
    Form1 form;
    // Needed before any layout check: it sets Label8's version text and places every control.
    form.Form_Load();
    EXPECT_EQ(form.Label8->text(), "2.10a");
    // Other densities give other pixel rectangles, so they are sent to VIREO_SKIP_OUTSIDE_CI with
    // the reason.
    if (form.screen()->logicalDotsPerInchX() != 96 || form.screen()->logicalDotsPerInchY() != 96)
        VIREO_SKIP_OUTSIDE_CI("the expected rectangles are for a 96 dpi screen (Xvfb's)");
    // 1440 twips per inch divided by 96 dots per inch gives 15 twips per pixel.
    EXPECT_EQ(form.TwipsPerPixelX(), 15.0f);
    EXPECT_EQ(form.TwipsPerPixelY(), 15.0f);

    // The design's 687 pixels and the drive strip's row under the bar.
    EXPECT_EQ(form.size(), QSize(1000, 707));
    // Equal minimum and maximum sizes fix the window at 1000 by 707; 707 is the design's 687 plus
    // 20 pixels for the strip's row.
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // not resizable
    const std::pair<QWidget*, QRect> placed[] = {
        {form.picture1, {8, 36, 640, 480}},       {form.Drive1, {654, 36, 320, 19}},
        {form.Dir1, {654, 56, 320, 96}},          {form.List1, {654, 178, 313, 108}},
        {form.WebBrowser1, {649, 286, 333, 300}}, {form.speeding, {22, 586, 969, 81}},
        {form.Slider1, {22, 667, 969, 17}},       {form.line1, {22, 586, 1, 81}},
        {form.reducefrom, {948, 8, 26, 26}},      {form.endfrom, {922, 8, 26, 26}},
        {form.Btn_stop, {108, 517, 49, 49}},      {form.Label17, {241, 552, 113, 17}},
        {form.Label5, {15, 636, 6, 13}},          {form.Label19, {904, 36, 73, 33}},
        {form.Label9[4], {885, 152, 69, 25}},     {form.Label8, {40, 8, 28, 13}},
        {form.File1, {384, 312, 145, 17}},
    };
    // SCOPED_TRACE puts the widget's name on any failing rectangle so the wrong control can be
    // identified.
    for (const auto& [widget, rect] : placed) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_EQ(widget->geometry(), rect);
    }
    // The five widths add to 24 + 4 × 69 = 300 pixels, inside List1's 313.
    const int columns[5] = {24, 69, 69, 69, 69};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(form.List1->columnWidth(c), columns[c]);

    // A second run changes nothing.
    EXPECT_EQ(form.Set_Screen(), 0);
    EXPECT_EQ(form.Slider1->geometry(), QRect(22, 667, 969, 17));
    EXPECT_EQ(form.size(), QSize(1000, 707));

    // The skin lines up: its blue header strip shows through the header
    // label that has no back colour of its own, and the title band is
    // behind the version text.
    const QImage shot = form.grab().toImage();
    // Two pixels in from the header label's corner, where only the skin's strip can colour it;
    // blue must exceed red by more than 60.
    const QColor strip = shot.pixelColor(form.Label9[3]->geometry().topLeft() + QPoint(2, 2));
    EXPECT_GT(strip.blue(), strip.red() + 60);
    // Eleven pixels below Label8's top, inside its 13-pixel height, the band must be dark
    // (lightness under 50).
    const QColor band = shot.pixelColor(form.Label8->geometry().topLeft() + QPoint(0, 11));
    EXPECT_LT(band.lightness(), 50);
}

TEST(Form1Test, FileListShowsTheAsfNamesOfItsFolderWhateverTheirCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Only the two .asf names in either case may match; the .txt file, notes.asfx and the
    // directory sub.asf made below must all be left out.
    for (const char* name : {"01021530.ASF", "01021545.asf", "01021530.txt", "notes.asfx"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub.asf"));
    FileList list;
    list.SetPattern("*.asf");
    int changes = 0;
    // Counts PathChanged so the second SetPath to the same folder can be shown to announce
    // nothing.
    QObject::connect(&list, &FileList::PathChanged, [&] { ++changes; });
    list.SetPath(dir.path());
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(list.ListCount(), 2);
    EXPECT_EQ(list.List(0), "01021530.ASF");
    EXPECT_EQ(list.List(1), "01021545.asf");
    // An index past the last entry gives an empty string.
    EXPECT_EQ(list.List(2), "");
    list.SetPath(dir.path());
    EXPECT_EQ(changes, 1);
}

TEST(Form1Test, FolderListShowsTheChainAndTheSubfoldersAndPicksOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // mkpath also creates b; inner must not appear, since only the current folder's direct
    // subfolders are children.
    ASSERT_TRUE(QDir(dir.path()).mkpath("b/inner"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("A"));
    FolderList list;
    QString announced;
    QObject::connect(&list, &FolderList::PathChanged, [&](const QString& p) { announced = p; });
    ASSERT_TRUE(list.SetPath(dir.path()));
    EXPECT_EQ(announced, QDir::cleanPath(dir.path()));
    QTreeWidgetItem* current = list.currentItem();
    ASSERT_NE(current, nullptr);
    // The current item is the chosen folder itself, labelled with its last path component.
    EXPECT_EQ(current->text(0), QFileInfo(dir.path()).fileName());
    ASSERT_EQ(current->childCount(), 2);
    EXPECT_EQ(current->child(0)->text(0), "A");
    EXPECT_EQ(current->child(1)->text(0), "b");
    // The chain starts at the root.
    QTreeWidgetItem* top = current;
    while (top->parent())
        top = top->parent();
    // The chain is walked up to a root item labelled "/", so this expects Unix paths.
    EXPECT_EQ(top->text(0), "/");

    // Emitting itemActivated stands for a double-click on the item; the list must move to that
    // folder and announce it.
    emit list.itemActivated(current->child(1), 0);
    EXPECT_EQ(list.Path(), QDir::cleanPath(dir.filePath("b")));
    EXPECT_EQ(announced, list.Path());
    // A folder that does not exist is refused with false and the path stays at b.
    EXPECT_FALSE(list.SetPath(dir.filePath("missing")));
    EXPECT_EQ(list.Path(), QDir::cleanPath(dir.filePath("b")));
}

} // namespace
} // namespace vireo
