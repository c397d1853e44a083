// The clip in the window: the range's marks (I, O, Shift+I) and the export
// (X, Shift+X, the menus of the bar and the video), run by the clip's core
// (clip/ClipJob.h) on a thread of its own while the video goes on playing.
// The window only gathers the request, shows how far the work is and what
// came of it.
#include "shell/Form1.h"
#include "shell/HandlerGuard.h"

#include "clip/ClipJob.h"
#include "playback/FrameSnapshot.h"
#include "shell/CardText.h"
#include "shell/DriveStrip.h"
#include "shell/FolderList.h"
#include "shell/PictureButton.h"
#include "shell/RangeMarks.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <thread>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace vireo {

// The export that runs, if any.
class Form1::ClipWork {
public:
    std::jthread Export;
    bool Running = false;
    bool Cancelling = false;
    QString Kind; // "clip" or "copy to share", for the note
    // Other work on threads of its own (Run_Apart).
    std::list<std::jthread> Apart;
};

void Form1::ClipWorkDeleter::operator()(ClipWork* work) const {
    // Stops the export (it leaves nothing behind) and waits for it.
    delete work;
}

namespace {

// The export's niceness (as nice(1) counts): well below the playback.
constexpr int kExportNice = 10;

// Where the loaded recording is in its drive.
struct DrivePosition {
    DriveTimeline Drive;
    std::string Key;
    std::string Folder;
    int First = 0;
    int Last = 0;
    int Index = 0;       // the loaded recording's place in the drive
    double Position = 0; // the position in drive seconds
};

std::optional<DrivePosition> PositionOf(const Form1& form) {
    if (!form.RecordingLoaded || form.Track->RecBase.empty())
        return std::nullopt;
    const int row = form.Track->RecIndex;
    const auto first = form.DriveRows.FirstOfDrive(row), last = form.DriveRows.LastOfDrive(row);
    if (!first || !last)
        return std::nullopt;
    DrivePosition at;
    at.Drive = DriveTimeline::OfRow(*form.Recordings, form.DriveRows, row);
    if (at.Drive.Empty())
        return std::nullopt;
    at.Folder = PathBytes(form.Dir1->Path());
    at.Key = DriveKey(at.Folder, at.Drive);
    at.First = *first;
    at.Last = *last;
    at.Index = row - *first;
    at.Position = at.Drive.DriveSecondOf(at.Index, form.Slider1->value()).value_or(0);
    return at;
}

// "12110931 00:15" for a drive second.
QString PlaceText(const DriveTimeline& drive, double second) {
    const auto place = drive.PlaceAt(second);
    if (!place)
        return {};
    const int whole = static_cast<int>(std::floor(place->Second));
    return QString::fromStdString(RecordingBaseName(drive.Recording(place->Recording).Name)) +
           QStringLiteral(" %1:%2")
               .arg(whole / 60, 2, 10, QLatin1Char('0'))
               .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// Opens the clip's menu on a right click over a control.
class ClipMenuWatcher : public QObject {
public:
    ClipMenuWatcher(QWidget* control, std::function<void(QPoint)> open)
        : QObject(control), open_(std::move(open)) {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ContextMenu)
            return false;
        open_(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }

private:
    std::function<void(QPoint)> open_;
};

} // namespace

void Form1::Connect_Clip() {
    Clip_.reset(new ClipWork);
    RangeMarks = new class RangeMarks(Slider1);

    // Over the video, which has a window of its own that no widget of the
    // main window can cover: a small window of its own too, kept above the
    // others, that never takes the focus (its Cancel takes a click).
    ClipNote =
        new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    ClipNote->setAttribute(Qt::WA_ShowWithoutActivating);
    ClipNote->setObjectName(QStringLiteral("ClipNote"));
    ClipNote->setTextFormat(Qt::PlainText);
    ClipNote->setStyleSheet(
        QStringLiteral("QLabel { color: #8fdcff; background: rgba(0, 0, 0, 190); "
                       "padding: 0 6px; }"));
    // The note's Cancel, at its right end.
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), ClipNote);
    cancel->setObjectName(QStringLiteral("ClipCancel"));
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: #ffd060; background: transparent; "
                                         "border: none; text-decoration: underline; }"));
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel_Clip(); });
    ClipNote->hide();

    const auto open = [this](QPoint at) {
        RunHandler("Clip menu", [&] {
            QMenu menu(this);
            QAction* clip = menu.addAction(QStringLiteral("Export clip\u2026"));
            QAction* share = menu.addAction(QStringLiteral("Export clip to share\u2026"));
            const bool can = RecordingLoaded && !ClipRunning();
            clip->setEnabled(can);
            share->setEnabled(can);
            QAction* chosen = menu.exec(at);
            if (chosen == clip || chosen == share)
                Export_Clip(chosen == share);
        });
    };
    new ClipMenuWatcher(Slider1, open);
    new ClipMenuWatcher(picture1, open);
}

bool Form1::ClipRunning() const {
    return Clip_ && Clip_->Running;
}

void Form1::Range_Key(bool in) {
    if (Hold_WhileLoading([this, in] { Range_Key(in); }))
        return;
    const auto at = PositionOf(*this);
    if (!at || picture1->Duration() <= 0) {
        Show_FrameNote(QStringLiteral("No recording loaded: no clip range to mark"));
        return;
    }
    ClipRange = WithMark(ClipRange, at->Key, in, at->Position);
    Show_Range();
    if (ClipRange.In && ClipRange.Out) {
        const DriveRange range = at->Drive.Within(*ClipRange.In, *ClipRange.Out);
        Show_FrameNote(QStringLiteral("Clip %1 \u2013 %2 (%3 s): X exports it")
                           .arg(PlaceText(at->Drive, range.Start), PlaceText(at->Drive, range.End))
                           .arg(std::lround(range.Length())));
    } else {
        Show_FrameNote((in ? QStringLiteral("Clip starts at %1: O sets its end")
                           : QStringLiteral("Clip ends at %1: I sets its start"))
                           .arg(PlaceText(at->Drive, at->Position)));
    }
}

void Form1::Clear_Range() {
    const bool had = !ClipRange.Empty();
    ClipRange = {};
    Show_Range();
    Show_FrameNote(had ? QStringLiteral("Clip range cleared")
                       : QStringLiteral("No clip range: I and O set one"));
}

void Form1::Show_Range() {
    if (RangeMarks == nullptr)
        return;
    const auto at = PositionOf(*this);
    if (!at) {
        RangeMarks->SetSpan(std::nullopt, 0);
        if (Strip != nullptr)
            Strip->SetRange(std::nullopt, std::nullopt);
        return;
    }
    if (Strip != nullptr) {
        const bool here = ClipRange.Drive == at->Key;
        Strip->SetRange(here ? ClipRange.In : std::nullopt, here ? ClipRange.Out : std::nullopt);
    }
    RangeMarks->SetSpan(SpanOnRecording(ClipRange, at->Key, at->Drive, at->Index),
                        Track->RecSeconds);
}

void Form1::Export_Clip(bool share) {
    if (Hold_WhileLoading([this, share] { Export_Clip(share); }))
        return;
    if (ClipRunning()) {
        Show_FrameNote(QStringLiteral("A clip is being exported: Esc cancels it"));
        return;
    }
    auto at = PositionOf(*this);
    if (!at || picture1->Duration() <= 0) {
        Show_FrameNote(QStringLiteral("No recording loaded: no clip to export"));
        return;
    }
    ClipRequest request;
    request.Range = ChosenRange(ClipRange, at->Key, at->Drive, at->Position);
    request.Files = ClipFilesOfRows(*Recordings, at->First, at->Last, at->Folder);
    request.Drive = std::move(at->Drive);
    request.Kind = share ? ClipKind::Share : ClipKind::Package;
    request.Program = "vireo " + QCoreApplication::applicationVersion().toStdString();
    request.MomentTexts = [](const TrackStore& track, std::string_view name, double second) {
        return SnapshotTexts(track, name, second);
    };

    ClipWork& work = *Clip_;
    work.Running = true;
    work.Cancelling = false;
    work.Kind = share ? QStringLiteral("copy to share") : QStringLiteral("clip");
    const auto show = [this](int percent, const QString& stage) {
        if (!Clip_->Running || Clip_->Cancelling)
            return;
        // Along the bottom of the video, where the eye is, at one width: the
        // Cancel at its right end stays where it is while the text changes.
        ClipNote->setFont(ListNote->font());
        auto* cancel = ClipNote->findChild<QPushButton*>(QStringLiteral("ClipCancel"));
        cancel->setFont(ListNote->font());
        cancel->adjustSize();
        const int width = std::min(picture1->width() - 16, 520);
        ClipNote->setContentsMargins(0, 0, cancel->width() + 4, 0);
        const QString text = QStringLiteral("Exporting the %1: %2, %3% \u00b7 Esc cancels")
                                 .arg(Clip_->Kind, stage)
                                 .arg(percent);
        ClipNote->setText(ClipNote->fontMetrics().elidedText(text, Qt::ElideMiddle,
                                                             width - cancel->width() - 4 - 2 * 8));
        const QPoint corner = picture1->mapToGlobal(QPoint(8, picture1->height() - 8 - 22));
        ClipNote->setGeometry(corner.x(), corner.y(), width, 22);
        cancel->setGeometry(width - cancel->width() - 6, 0, cancel->width(), 22);
        ClipNote->raise();
        ClipNote->show();
    };
    show(0, QString::fromUtf8(ClipStageText(ClipStage::Preparing)));
    // Called on the export's thread: the note is changed on the window's,
    // once per whole percent or stage.
    auto shown = std::make_shared<int>(-1);
    const ClipProgress progress = [this, shown, show](double fraction, ClipStage stage) {
        const int percent = std::clamp(static_cast<int>(fraction * 100), 0, 100);
        const int key = percent * 16 + static_cast<int>(stage);
        if (key == *shown)
            return;
        *shown = key;
        const QString text = QString::fromUtf8(ClipStageText(stage));
        QMetaObject::invokeMethod(
            this, [show, percent, text] { show(percent, text); }, Qt::QueuedConnection);
    };
    work.Export =
        std::jthread([this, request = std::move(request), progress](std::stop_token stop) {
            // Below the video: the playback (the window's thread, the engine's)
            // comes first on a busy machine. The encoder's threads, started from
            // this one, inherit its lower priority.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kExportNice);
            ClipResult result = RunClipJob(request, progress, stop);
            QMetaObject::invokeMethod(
                this,
                [this, result = std::move(result)] {
                    Clip_->Export.join();
                    Clip_->Running = false;
                    ClipNote->hide();
                    QString note = QString::fromStdString(result.Note);
                    if (note.isEmpty())
                        note = result.Outcome == ClipOutcome::Written
                                   ? QStringLiteral("Clip saved in ") +
                                         QFile::decodeName(result.Folder.c_str())
                                   : QStringLiteral("Clip not saved");
                    Show_FrameNote(note);
                },
                Qt::QueuedConnection);
        });
}

void Form1::Run_Apart(std::function<std::string()> work,
                      std::function<void(const std::string&)> done) {
    auto& threads = Clip_->Apart;
    const auto it = threads.emplace(threads.end());
    *it = std::jthread([this, it, work = std::move(work), done = std::move(done)] {
        std::string answer = work();
        QMetaObject::invokeMethod(
            this,
            [this, it, done, answer = std::move(answer)] {
                it->join();
                Clip_->Apart.erase(it);
                done(answer);
            },
            Qt::QueuedConnection);
    });
}

bool Form1::Cancel_Clip() {
    if (!ClipRunning())
        return false;
    Clip_->Cancelling = true;
    Clip_->Export.request_stop();
    ClipNote->setText(QStringLiteral("Cancelling the %1\u2026").arg(Clip_->Kind));
    return true;
}

} // namespace vireo
