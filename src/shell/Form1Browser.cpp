// The recording list and the loader of the main window: the drive, folder
// and file lists' handlers, the list pass and List1_Click. What they do is in
// the recording browser core (RecordingListPass, RecordingLoader); here the
// window lends them its controls.
#include "shell/Form1.h"
#include "shell/HandlerGuard.h"

#include "base/NumberText.h"
#include "browser/RecordingFiles.h"
#include "browser/RecordingLoader.h"
#include "shell/CardText.h"
#include "shell/DriveList.h"
#include "shell/FileList.h"
#include "shell/FolderList.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStorageInfo>
#include <QTreeWidget>
#include <QtDebug>

#include <exception>
#include <functional>
#include <utility>

namespace vireo {

namespace {

// Paths as the file system spells them, whatever their bytes.
std::string FileSystemPath(const QString& path) {
    return PathBytes(path);
}

// Calls the drive list's focus handlers. Opening and closing the list's
// popup moves the focus too; that is no coming or going of the user, and a
// refresh then would rebuild the entries under the open popup.
class DriveFocusWatcher : public QObject {
public:
    DriveFocusWatcher(QObject* parent, std::function<void()> gotFocus,
                      std::function<void()> lostFocus)
        : QObject(parent), gotFocus_(std::move(gotFocus)), lostFocus_(std::move(lostFocus)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool in = event->type() == QEvent::FocusIn;
        if (in || event->type() == QEvent::FocusOut) {
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                (in ? gotFocus_ : lostFocus_)();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> gotFocus_;
    std::function<void()> lostFocus_;
};

// The recording list's picks: a release of the left button over a row loads
// the row that is selected then (a press on one row dragged onto another
// selects the row released on), and so does Enter. The second click of a
// double click on the row just loaded loads nothing more.
class ListPickWatcher : public QObject {
public:
    ListPickWatcher(QTreeWidget* list, std::function<void()> pick)
        : QObject(list), list_(list), viewport_(list->viewport()), pick_(std::move(pick)) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == list_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Pick(list_->currentIndex().row());
                return true;
            }
        } else if (watched == viewport_ && (event->type() == QEvent::MouseButtonPress ||
                                            event->type() == QEvent::MouseButtonDblClick ||
                                            event->type() == QEvent::MouseButtonRelease)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            switch (event->type()) {
            case QEvent::MouseButtonPress:
                pressed_ = true;
                doubleClick_ = false;
                break;
            case QEvent::MouseButtonDblClick:
                // The toolkit's second press of a double click.
                pressed_ = true;
                doubleClick_ = true;
                break;
            case QEvent::MouseButtonRelease: {
                if (!pressed_ || releasing_)
                    break;
                pressed_ = false;
                const QModelIndex row = list_->indexAt(mouse->position().toPoint());
                const bool again = doubleClick_ && row.row() == lastRow_ && lastPick_.isValid() &&
                                   lastPick_.elapsed() < 2 * QApplication::doubleClickInterval();
                doubleClick_ = false;
                if (!row.isValid() || again)
                    break;
                // The list takes the release first, then the row loads.
                releasing_ = true;
                QCoreApplication::sendEvent(watched, event);
                releasing_ = false;
                Pick(row.row());
                return true;
            }
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Pick(int row) {
        lastRow_ = row;
        lastPick_.start();
        pick_();
    }

    QTreeWidget* list_;
    // Compared, never called: events still come while the list is destroyed.
    const QObject* viewport_;
    std::function<void()> pick_;
    bool pressed_ = false;
    bool doubleClick_ = false;
    bool releasing_ = false;
    int lastRow_ = -1;
    QElapsedTimer lastPick_;
};

} // namespace

// The window as the list pass and the loader see it: each call is one
// control or one window operation.
class Form1::BrowserHost : public RecordingListHost, public RecordingLoaderHost {
public:
    explicit BrowserHost(Form1& form) : f(form) {}

    // The list pass.
    std::vector<std::string> FileEntries() override {
        std::vector<std::string> entries;
        entries.reserve(static_cast<std::size_t>(f.File1->ListCount()));
        for (int i = 0; i < f.File1->ListCount(); ++i)
            entries.push_back(FileSystemPath(f.File1->List(i)));
        return entries;
    }
    std::string FolderPath() override { return FileSystemPath(f.Dir1->Path()); }
    std::optional<bool> IsReadOnly(const std::string& path) override {
        return IsReadOnlyFile(path);
    }
    void ClearRows() override { f.List1->clear(); }
    void AppendRow(const std::array<std::string, 5>& texts) override {
        auto* row = new QTreeWidgetItem(f.List1);
        for (int c = 0; c < 5; ++c) {
            row->setText(c, QString::fromStdString(texts[static_cast<std::size_t>(c)]));
            if (c > 0)
                row->setTextAlignment(c, Qt::AlignCenter);
        }
    }
    // A disabled list would hand the keyboard focus on to the next control
    // (the drive list, where an arrow key changes the drive): the window
    // keeps it meanwhile and gives it back to the list.
    void SetListEnabled(bool enabled) override {
        if (!enabled && f.focusWidget() == f.List1) {
            f.List1->setProperty("FocusBack", true);
            f.setFocus(Qt::OtherFocusReason);
        }
        f.List1->setEnabled(enabled);
        if (enabled && f.List1->property("FocusBack").toBool()) {
            f.List1->setProperty("FocusBack", false);
            f.List1->setFocus(Qt::OtherFocusReason);
        }
    }
    void RedrawList() override { f.List1->viewport()->update(); }
    void ClearChart() override { f.Clear_Chart(); }
    void ResetPlaybackCursor() override {
        f.Track->CurSec = 0;
        f.Move_ChartCursorHome();
    }
    // The pass lets events run after each row, but at most every
    // kListPumpIntervalMs: each run repaints the list, which recomposes
    // the whole window, and a folder of a thousand recordings would spend
    // seconds on pictures nobody can tell apart. A click still gets in
    // within the interval.
    void PumpEvents() override {
        if (sincePump_.isValid() && sincePump_.elapsed() < kListPumpIntervalMs)
            return;
        f.Let_EventsRun();
        sincePump_.start();
    }
    void ShowUnlisted(int count) override { f.Show_ListNote(count); }

    // The loader.
    int ListRowCount() override { return f.List1->topLevelItemCount(); }
    int SelectedRow() override {
        const QList<QTreeWidgetItem*> picked = f.List1->selectedItems();
        return picked.isEmpty() ? -1 : f.List1->indexOfTopLevelItem(picked.first());
    }
    // While a recording loads, List1 does not show its selection: the
    // selected row is put aside and selected again afterwards, unless a
    // folder change has removed it meanwhile. (The list's colours come from
    // its style sheet, which no palette change could override.) The
    // property keeps the state for whoever asks the control.
    void SetListHideSelection(bool hide) override {
        f.List1->setProperty("HideSelection", hide);
        QItemSelectionModel* selection = f.List1->selectionModel();
        if (hide) {
            const QModelIndexList rows = selection->selectedRows();
            hiddenSelection_ =
                rows.isEmpty() ? QPersistentModelIndex() : QPersistentModelIndex(rows.first());
            selection->clearSelection();
        } else if (hiddenSelection_.isValid()) {
            selection->select(hiddenSelection_,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            hiddenSelection_ = QPersistentModelIndex();
        }
    }
    RecordingPaths PathsOf(const std::string& folder, const std::string& listedFile) override {
        return FindRecordingPaths(folder, listedFile);
    }
    int PlayState() override { return f.PlayState; }
    void SetPlayEnded(bool ended) override { f.PlayEnded = ended; }
    void SetMapReady(bool ready) override { f.Map.MapReady = ready; }
    void SetUpSlider(std::int16_t seconds) override {
        f.Slider1->setMaximum(seconds);
        f.Slider1->setValue(0);
        f.Set_Slider1SelLength(f.Slider1->value());
    }
    double SliderWidthTwips() override { return f.Slider1_WidthTwips(); }
    void Draw_ChartGrid() override { f.Draw_ChartGrid(); }
    void Set_SpeedAxis() override { f.Set_SpeedAxis(); }
    void Draw_SpeedTrace() override { f.Draw_SpeedTrace(TraceForm::Load); }
    void SetAxisTexts(const SpeedAxisTexts& texts) override { f.Show_SpeedAxisTexts(texts); }
    void ClearGsReadout() override {
        for (QLabel* label : {f.Label7, f.Label18, f.Label19})
            label->clear();
    }
    void Show_GpsReadout(int slot, const std::string& separator) override {
        f.Show_GpsReadout(slot, separator);
    }
    void ClearGpsReadout() override {
        for (QLabel* label : {f.Label10, f.Label15, f.Label16, f.Label17})
            label->clear();
    }
    bool Print_googleMap(std::span<const GeoPoint> route, const GeoPoint& marker) override {
        f.WebBrowser1->StartNewRoute(); // a new recording: the page's zoom again
        return f.Print_googleMap(route, marker);
    }
    void Refresh2() override { f.WebBrowser1->RefreshPage(); }
    bool VideoPlaysOn() override { return f.PlayingOn; }

private:
    static constexpr qint64 kListPumpIntervalMs = 40;

    Form1& f;
    QPersistentModelIndex hiddenSelection_;
    QElapsedTimer sincePump_;
};

void Form1::Connect_RecordingBrowser() {
    connect(Drive1, &QComboBox::currentIndexChanged, this, [this] { Drive1_Change(); });
    connect(Dir1, &FolderList::PathChanged, this, [this] { Dir1_Change(); });
    connect(File1, &FileList::PathChanged, this, [this] { File1_PathChange(); });
    new ListPickWatcher(List1, [this] { List1_Click(); });
    auto* watcher = new DriveFocusWatcher(
        Drive1, [this] { Drive1_GotFocus(); }, [this] { Drive1_LostFocus(); });
    watcher->setObjectName(QStringLiteral("Drive1FocusWatcher")); // ~Form1 removes it
    Drive1->installEventFilter(watcher);
}

void Form1::Drive1_Change() {
    RunHandler("Drive1_Change", [this] {
        const QString chosen = Drive1->Drive();
        Drive1->Refresh();
        // The drive's folder: where the user last was on it, else its root.
        QString folder = chosen;
        if (const auto it = DriveFolders.find(chosen);
            it != DriveFolders.end() && QFileInfo(it->second).isDir())
            folder = it->second;
        // A drive that is not ready (a card taken out) leaves the folder and
        // the recordings as they are; the drive list shows the drive of the
        // folder that is still shown.
        const QStorageInfo volume(chosen);
        if (!volume.isValid() || !volume.isReady() || !Dir1->SetPath(folder)) {
            const QSignalBlocker quiet(Drive1);
            Drive1->SetDriveOf(Dir1->Path());
        }
    });
}

void Form1::Dir1_Change() {
    RunHandler("Dir1_Change", [this] {
        const QString folder = Dir1->Path();
        {
            // The folder list can walk onto another volume (a mount point);
            // the drive list follows without a drive change of its own.
            const QSignalBlocker quiet(Drive1);
            Drive1->SetDriveOf(folder);
        }
        // Remembered under the drive the list shows for it ("/" where no
        // mount can be found for the folder, as in a chroot).
        DriveFolders[Drive1->Drive()] = folder;
        // The recording goes with its folder's list.
        Show_NothingLoaded();
        List1->clear();
        EmptyListNote->hide();  // until the pass has found none
        File1->SetPath(folder); // runs the pass when the folder changes
        File1->Refresh();
        Show_NothingLoaded(); // closes the file the pass left open
        Show_EmptyListNote();
    });
}

void Form1::File1_PathChange() {
    Build_RecordingList(ListPassMode::FolderChange);
}

void Form1::Drive1_GotFocus() {
    RunHandler("Drive1_GotFocus", [this] {
        Drive1->Refresh();
        Dir1->Refresh();
        File1->Refresh();
    });
}

void Form1::Drive1_LostFocus() {
    Drive1_GotFocus();
}

void Form1::Build_RecordingList(ListPassMode mode) {
    RunHandler("Build_RecordingList", [&] {
        BrowserHost host(*this);
        EmptyListNote->hide();
        RecordingListPass(*Recordings, ListUse, *picture1, host).Build_RecordingList(mode);
        Show_Drives();
        Show_EmptyListNote();
    });
}

void Form1::List1_Click() {
    RunHandler("List1_Click", [this] {
        BrowserHost host(*this);
        if (!PlayingOn)
            Tell_PlayerDrive(host.SelectedRow());
        const bool loaded =
            RecordingLoader(*Track, SideLogReader, *Recordings, ListUse, *picture1, host)
                .LoadSelected(UserDecimalSeparator());
        if (loaded) {
            RecordingLoaded = true;
            Mark_LoadedRow(Track->RecIndex);
            Show_RecordingMarks();
            Show_DriveStrip();
            // Nothing of another recording's route stays on the map.
            const bool gps = Track->GpsCount > 0;
            if (!gps)
                WebBrowser1->ClearRoute();
            else
                Show_DriveRoute();
            Show_GpsNote(!gps);
        }
    });
    // Play, Pause, Stop and the keys that came during the load act on the
    // recording now loaded.
    if (!ListUse.Loading())
        Run_HeldPlaybackClicks();
}

} // namespace vireo
