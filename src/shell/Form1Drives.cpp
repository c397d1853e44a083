// Drives in the window: where one ends and the next begins in the list,
// playing on into the next recording of the drive, N and P through the
// list, and a recording's or a drive's track taken out as GPX, KML or CSV.
#include "shell/Form1.h"
#include "shell/HandlerGuard.h"

#include "base/NumberText.h"
#include "browser/RecordingLoader.h"
#include "export/OutputFile.h"
#include "export/TrackExport.h"
#include "map/MapBrowser.h"
#include "shell/CardText.h"
#include "shell/DeckInstruments.h"
#include "shell/ExportNaming.h"
#include "shell/FolderList.h"
#include "track/LogReader.h"
#include "track/MapTrack.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace vireo {

namespace {

// The rows as the list shows them, with a line over each row that begins
// a drive (not over the first).
class DriveBoundaryDelegate : public QStyledItemDelegate {
public:
    DriveBoundaryDelegate(QObject* parent, const Drives& drives)
        : QStyledItemDelegate(parent), drives_(drives) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.row() > 0 && drives_.StartsDrive(index.row())) {
            painter->save();
            painter->setPen(QPen(QColor(0x2e, 0xc4, 0xff, 150), 1));
            painter->drawLine(option.rect.topLeft(), option.rect.topRight());
            painter->restore();
        }
    }

private:
    const Drives& drives_;
};

// Opens the export menu on a right click over a row.
class RowMenuWatcher : public QObject {
public:
    RowMenuWatcher(QTreeWidget* list, std::function<void(int, QPoint)> open)
        : QObject(list), list_(list), open_(std::move(open)) {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu)
            return false;
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        const QModelIndex row = list_->indexAt(menu->pos());
        if (!row.isValid())
            return false;
        open_(row.row(), menu->globalPos());
        return true;
    }

private:
    QTreeWidget* list_;
    std::function<void(int, QPoint)> open_;
};

// "gpx" for "GPX track (*.gpx)".
QString ExtensionOf(const QString& filter) {
    if (filter.contains(QLatin1String("*.kml")))
        return QStringLiteral("kml");
    if (filter.contains(QLatin1String("*.csv")))
        return QStringLiteral("csv");
    return QStringLiteral("gpx");
}

ExportFormat FormatOfPath(const QString& path, const QString& filter) {
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".gpx")))
        return ExportFormat::Gpx;
    if (lower.endsWith(QLatin1String(".kml")))
        return ExportFormat::Kml;
    if (lower.endsWith(QLatin1String(".csv")))
        return ExportFormat::Csv;
    if (filter.contains(QLatin1String("KML")))
        return ExportFormat::Kml;
    if (filter.contains(QLatin1String("CSV")))
        return ExportFormat::Csv;
    return ExportFormat::Gpx;
}

} // namespace

void Form1::Connect_Drives() {
    List1->setItemDelegate(new DriveBoundaryDelegate(List1, DriveRows));
    // After the page's message has been handled: the load lets events run.
    connect(
        WebBrowser1, &MapBrowser::RoutePicked, this,
        [this](int row, int second) { Route_Click(row, second); }, Qt::QueuedConnection);
    new RowMenuWatcher(List1, [this](int row, QPoint at) { List1_RowMenu(row, at); });

    ContinueMark = new StatusMark(QColor(0x7c, 0xe0, 0x6a), this);
    ContinueMark->setObjectName(QStringLiteral("ContinueMark"));
    ContinueMark->setGeometry(516, 546, 10, 10);
    ContinueLabel = new QLabel(QStringLiteral("Continue (C)"), this);
    ContinueLabel->setObjectName(QStringLiteral("ContinueLabel"));
    ContinueLabel->setTextFormat(Qt::PlainText);
    ContinueLabel->setGeometry(529, 545, 60, 12);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(8);
    ContinueLabel->setFont(small);
    ContinueLabel->setStyleSheet(QStringLiteral("color: #60758b; background: transparent;"));
    ContinueLabel->setToolTip(
        QStringLiteral("Play on into the next recording of the drive (key C)"));
    ContinueMark->setToolTip(ContinueLabel->toolTip());
    KeepPresses(ContinueMark);
    KeepPresses(ContinueLabel);
    ContinuePlaying = UserSettings.Flag("playback", "continue", false);
    ContinueMark->SetLit(ContinuePlaying);
    picture1->SetPlayOn(ContinuePlaying);
    picture1->SetRecordingChangedHandler(
        [this](const std::string& path) { picture1_RecordingChanged(path); });
}

void Form1::Show_Drives() {
    DriveRows = Drives::Of(*Recordings, List1->topLevelItemCount());
    List1->viewport()->update();
}

// The loaded recording's whole route and the other recordings of its
// drive on the map, thin and muted under its red route: what is ahead of
// the marker shows too, and a click on any of them seeks there
// (Route_Click).
void Form1::Show_DriveRoute() {
    std::vector<RouteLine> lines;
    const int row = Track->RecIndex;
    lines.push_back({row, DriveLinePart(*Track, Track->GpsCount - 1)});
    const auto first = DriveRows.FirstOfDrive(row), last = DriveRows.LastOfDrive(row);
    if (first && last && *last > *first) {
        const std::string folder = PathBytes(Dir1->Path());
        for (int other = *first; other <= *last; ++other) {
            if (other == row)
                continue;
            const RecordingRow listed = Recordings->Row(other);
            const RecordingPaths paths = FindRecordingPaths(folder, listed.File);
            if (paths.SideLog.empty())
                continue;
            const std::vector<RoutePlace>& part = OtherLines.Line(paths.SideLog, listed.Seconds);
            if (part.size() >= 2)
                lines.push_back({other, part});
        }
    }
    WebBrowser1->ShowDrive(std::move(lines));
}

// A click on the map's route: to that second, loading its recording first
// as a click on its row would (what was playing plays on).
void Form1::Route_Click(int row, int second) {
    if (Hold_WhileLoading([this, row, second] { Route_Click(row, second); }))
        return;
    if (row != Track->RecIndex || !RecordingLoaded) {
        if (!Load_Row(row, PlayState == 1 && !PlayEnded))
            return;
        // A recording just loaded has its whole route on the map, the
        // marker at its end: the read-out and the map show the clicked
        // second afresh, its first too.
        Track->LastReadoutSec = -1;
        MapTrackSec = -1;
    }
    Seek_Key(second - Slider1->value());
}

void Form1::Continue_Key() {
    ContinuePlaying = !ContinuePlaying;
    ContinueMark->SetLit(ContinuePlaying);
    picture1->SetPlayOn(ContinuePlaying);
    Save_Settings({{"playback", "continue", Settings::FlagText(ContinuePlaying)}});
}

// Only what the window changed is written, into the file as it is now: what
// the user has written there since the start (another tile source, a
// comment) stays, and so does another viewer's change.
void Form1::Save_Settings(const std::vector<SettingChange>& changes) {
    const std::string problem = UserSettings.Keep(Settings::DefaultPath(), changes);
    if (!problem.empty())
        std::fprintf(stderr, "vireo: the settings were not saved: %s\n", problem.c_str());
}

bool Form1::Load_Row(int row, bool play) {
    QTreeWidgetItem* item = List1->topLevelItem(row);
    if (item == nullptr || !List1->isEnabled())
        return false;
    List1->setCurrentItem(item);
    List1->scrollToItem(item);
    List1_Click();
    const bool loaded = Track->RecIndex == row && picture1->Duration() > 0;
    if (loaded && play)
        Btn_play_Click();
    return loaded;
}

void Form1::Step_Key(int step) {
    if (Hold_WhileLoading([this, step] { Step_Key(step); }))
        return;
    if (List1->topLevelItemCount() == 0 || !List1->isEnabled())
        return;
    // From the loaded recording's row; with nothing loaded, from the
    // highlight (the first row when there is none).
    int from = picture1->Duration() > 0 ? Track->RecIndex : -1;
    if (from < 0 && List1->currentItem() != nullptr)
        from = List1->indexOfTopLevelItem(List1->currentItem()) - (step > 0 ? 1 : 0);
    const int row = std::clamp(from + step, 0, List1->topLevelItemCount() - 1);
    if (row == from) {
        Show_FrameNote(step > 0 ? QStringLiteral("Last recording of the list")
                                : QStringLiteral("First recording of the list"));
        return;
    }
    Load_Row(row, PlayState == 1 && !PlayEnded);
}

// After the design's end of playback: the next recording of the drive, as
// a click on its row would load it, then Play. One that cannot be opened
// stops playing on there, with a note.
void Form1::Play_On() {
    if (!ContinuePlaying)
        return;
    const auto next = DriveRows.NextInDrive(Track->RecIndex);
    if (!next)
        return;
    QTimer::singleShot(0, this, [this, row = *next] {
        RunHandler("Play_On", [&] {
            const QString name = List1->topLevelItem(row) != nullptr
                                     ? QString::fromStdString(Recordings->Row(row).File)
                                     : QString();
            if (!Load_Row(row, true))
                Show_FrameNote(QStringLiteral("Could not open %1: playing on stopped").arg(name));
        });
    });
}

void Form1::Tell_PlayerDrive(int row) {
    std::vector<std::string> paths;
    const auto first = DriveRows.FirstOfDrive(row), last = DriveRows.LastOfDrive(row);
    if (first && last && *last > *first) {
        const std::string folder = PathBytes(Dir1->Path());
        for (int other = *first; other <= *last; ++other)
            paths.push_back(FindRecordingPaths(folder, Recordings->Row(other).File).Video);
    }
    picture1->SetDrive(paths);
}

// The player has played on into the recording at `path`: its row of the
// loaded recording's drive loads (list, chart, read-out, map) while the
// video plays on.
void Form1::picture1_RecordingChanged(const std::string& path) {
    const int from = Track->RecIndex;
    const auto first = DriveRows.FirstOfDrive(from), last = DriveRows.LastOfDrive(from);
    if (!first || !last || PlayingOn)
        return;
    const std::string folder = PathBytes(Dir1->Path());
    std::optional<int> row;
    for (int other = *first; other <= *last && !row; ++other) {
        std::error_code error;
        const auto video = std::filesystem::absolute(
            FindRecordingPaths(folder, Recordings->Row(other).File).Video, error);
        if (!error && video.string() == path)
            row = other;
    }
    if (!row)
        return;
    QElapsedTimer took;
    took.start();
    PlayingOn = true;
    bool loaded = false;
    RunHandler("picture1_RecordingChanged", [&] { loaded = Load_Row(*row, false); });
    PlayingOn = false;
    // For scripts/measure-drive: how long the row took to follow.
    if (std::getenv("VIREO_PLAYER_STATS") != nullptr)
        std::fprintf(stderr,
                     "vireo: played on into row %d: list, chart, read-out and map in %lld ms\n",
                     *row, static_cast<long long>(took.elapsed()));
    if (loaded && PlayState == 1)
        Btn_play_Click(); // the map and the read-out follow the playback, as after Play
}

void Form1::List1_RowMenu(int row, QPoint at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Export recording\u2026"));
    QAction* drive = menu.addAction(QStringLiteral("Export drive\u2026"));
    QAction* chosen = menu.exec(at);
    if (chosen == nullptr)
        return;
    int first = row, last = row;
    if (chosen == drive) {
        first = DriveRows.FirstOfDrive(row).value_or(row);
        last = DriveRows.LastOfDrive(row).value_or(row);
    }
    // A folder of the user's that exists: without one the dialog would fall
    // back to the working folder, which is often the card.
    const std::string start = ExportStartFolder(
        {UserSettings.String("export", "folder", ""),
         PathBytes(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
         PathBytes(QDir::homePath())},
        PathBytes(QFileInfo(Dir1->Path()).canonicalFilePath()), [](const std::string& path) {
            const QFileInfo folder(QFile::decodeName(path.c_str()));
            return folder.isDir() ? PathBytes(folder.canonicalFilePath()) : std::string();
        });
    const QString name = QString::fromStdString(
        ExportFileName(Recordings->Row(first).File, Recordings->Row(last).File, "gpx"));
    QFileDialog dialog(
        this, chosen == drive ? QStringLiteral("Export drive") : QStringLiteral("Export recording"),
        QFile::decodeName(start.c_str()),
        QStringLiteral("GPX track (*.gpx);;KML (*.kml);;CSV (*.csv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets the chosen type's.
    dialog.setDefaultSuffix(QStringLiteral("gpx"));
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        const QString suffix = ExtensionOf(filter);
        dialog.setDefaultSuffix(suffix);
        // The offered name follows the type (in the toolkit's own dialog).
        if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            QString text = edit->text();
            for (const char* known : {".gpx", ".kml", ".csv"})
                if (text.endsWith(QLatin1String(known), Qt::CaseInsensitive))
                    text = text.left(text.size() - 4) + QLatin1Char('.') + suffix;
            edit->setText(text);
        }
    });
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString filter = dialog.selectedNameFilter();
    const QString path = QString::fromStdString(WithDefaultExtension(
        PathBytes(dialog.selectedFiles().first()), ExtensionOf(filter).toStdString()));
    const std::string problem =
        Export_Rows(first, last, PathBytes(path), static_cast<int>(FormatOfPath(path, filter)));
    if (problem.empty()) {
        // The next export opens where this one went.
        Save_Settings({{"export", "folder", PathBytes(QFileInfo(path).absolutePath())}});
    }
    Show_FrameNote(problem.empty()
                       ? QStringLiteral("Exported to ") + path
                       : QStringLiteral("Not exported: ") + QString::fromStdString(problem));
}

std::string Form1::Export_Rows(int first, int last, const std::string& path, int format) {
    OutputFile file(path);
    if (std::string problem = file.Open(); !problem.empty())
        return problem;
    const std::string folder = PathBytes(Dir1->Path());
    auto store = std::make_unique<TrackStore>();
    LogReader reader;
    const auto kind = static_cast<ExportFormat>(format);
    const std::string name = Recordings->Row(first).File;
    DriveExport drive(kind, name.substr(0, name.find('.')), file.Stream());
    for (int row = first; row <= last; ++row) {
        const RecordingRow listed = Recordings->Row(row);
        const RecordingPaths paths = FindRecordingPaths(folder, listed.File);
        store->ResetForLoad();
        const int seconds = std::max<int>(0, listed.Seconds);
        // A recording without a side log is a good video with no track.
        if (!paths.SideLog.empty() &&
            reader.Read(paths.SideLog, static_cast<std::int16_t>(seconds), *store).Readable &&
            store->GpsCount > 0)
            ApplySpeedPlausibility(*store, std::max<int>(store->GpsCount, seconds));
        drive.Add(*store, seconds, listed.File.substr(0, listed.File.find('.')));
    }
    drive.Finish();
    return file.Commit();
}

} // namespace vireo
