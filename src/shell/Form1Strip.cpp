// The drive strip in the window: the loaded recording's drive as one
// timeline under the position bar. Its recordings are looked at (their
// events, whether the video is still whole) off the window's thread once per
// drive; seeks across it load another recording as a click on its row would.
#include "shell/Form1.h"
#include "shell/HandlerGuard.h"

#include "browser/DriveLook.h"
#include "browser/DriveTimeline.h"
#include "playback/PlaybackControls.h"
#include "shell/CardText.h"
#include "shell/DriveStrip.h"
#include "shell/FolderList.h"

#include <QPointer>
#include <QSlider>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vireo {

// The drive on the strip and the look at its recordings.
class Form1::StripWiring {
public:
    ~StripWiring() { Cancel(); }

    DriveTimeline Drive;
    int FirstRow = -1; // the list row of the drive's first recording
    int Loaded = -1;   // the loaded recording's index in the drive
    std::string Key;   // the folder and the drive's rows, to know it again
    // E or Shift+E (true: E) pressed before the look was done: it runs then.
    std::optional<bool> HeldEvent;

    // Looks at the drive's recordings off the window's thread; `done` runs
    // on the window's thread afterwards (unless cancelled meanwhile).
    void Start(const std::string& folder, double thresholdG, QObject* context,
               std::function<void()> done) {
        Cancel();
        cancelled_ = std::make_shared<std::atomic<bool>>(false);
        looks_ = std::async(std::launch::async, [folder, thresholdG, context, done, drive = Drive,
                                                 cancelled = cancelled_] {
            // Behind the window's thread, which is still loading: the
            // strip can wait a moment, the picture and the map cannot.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
            auto looks = LookAtDrive(folder, drive, thresholdG, *cancelled);
            if (!cancelled->load())
                QMetaObject::invokeMethod(context, done, Qt::QueuedConnection);
            return looks;
        });
    }
    bool Pending() const { return looks_.valid(); }
    // The looks once they are there (waiting for them when `wait`); nothing
    // when none is pending.
    std::optional<std::vector<RecordingLook>> Take(bool wait) {
        if (!looks_.valid())
            return std::nullopt;
        if (!wait && looks_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return std::nullopt;
        return looks_.get();
    }
    void Cancel() {
        HeldEvent.reset();
        if (cancelled_)
            cancelled_->store(true);
        if (looks_.valid())
            looks_.wait();
        looks_ = {};
    }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::future<std::vector<RecordingLook>> looks_;
};

void Form1::StripWiringDeleter::operator()(StripWiring* wiring) const {
    delete wiring;
}

void Form1::Connect_Strip() {
    Strip_.reset(new StripWiring);
    Strip = new DriveStrip(this);
    Strip->setToolTip(QString());
    Apply_Layout();
    Strip->SetSeekHandler([this](double second) { Seek_Drive(second); });
    KeepPresses(Strip);
    // The cursor follows the position bar, which the player's reports, the
    // seeks and the loads move.
    connect(Slider1, &QSlider::valueChanged, Strip, [this](int value) {
        if (Strip_->Loaded < 0)
            return;
        const int length = Strip_->Drive.Recording(Strip_->Loaded).Seconds;
        Strip->ShowPosition(Strip_->Drive.StartOf(Strip_->Loaded) + std::clamp(value, 0, length));
    });
}

namespace {

// Puts what was found of each recording into the drive; the loaded one
// keeps the events its load found.
void ApplyLooks(DriveTimeline& drive, const std::vector<RecordingLook>& looks, int loaded) {
    const int count = std::min(drive.RecordingCount(), static_cast<int>(looks.size()));
    for (int i = 0; i < count; ++i) {
        const RecordingLook& look = looks[static_cast<std::size_t>(i)];
        if (!look.Readable)
            drive.SetReadable(i, false);
        if (i != loaded)
            drive.SetEvents(i, look.Events);
    }
}

} // namespace

void Form1::Show_DriveStrip() {
    StripWiring& s = *Strip_;
    const int row = Track->RecIndex;
    const int first = DriveRows.FirstOfDrive(row).value_or(row);
    const int last = DriveRows.LastOfDrive(row).value_or(row);
    const std::string folder = PathBytes(Dir1->Path());
    std::string key = folder + '\n' + std::to_string(first);
    for (int r = first; r <= last; ++r)
        key += '\n' + Recordings->Row(r).File + ':' + std::to_string(Recordings->Row(r).Seconds);
    const bool same = key == s.Key;
    if (!same) {
        s.Cancel();
        s.Drive = DriveTimeline::FromRows(*Recordings, first, last);
        s.FirstRow = first;
        s.Key = key;
    }
    s.Loaded = row - first;
    s.Drive.SetReadable(s.Loaded, true);
    s.Drive.SetEvents(s.Loaded, SensorEvents.Seconds());
    Strip->SetDrive(s.Drive, s.Loaded);
    Strip->ShowPosition(s.Drive.StartOf(s.Loaded) +
                        std::clamp(Slider1->value(), 0, s.Drive.Recording(s.Loaded).Seconds));
    if (same || s.Drive.RecordingCount() < 2)
        return;
    const double threshold = UserSettings.Number("events", "event_g", DefaultEventG, 0.01, 16);
    s.Start(folder, threshold, Strip, [this] {
        if (auto looks = Strip_->Take(false)) {
            ApplyLooks(Strip_->Drive, *looks, Strip_->Loaded);
            Strip->SetDrive(Strip_->Drive, Strip_->Loaded);
        }
        if (const auto held = std::exchange(Strip_->HeldEvent, std::nullopt))
            Event_Key(*held);
    });
}

void Form1::Wait_DriveLook() {
    if (auto looks = Strip_->Take(true)) {
        ApplyLooks(Strip_->Drive, *looks, Strip_->Loaded);
        Strip->SetDrive(Strip_->Drive, Strip_->Loaded);
    }
}

void Form1::Clear_DriveStrip() {
    if (Strip_ == nullptr)
        return;
    Strip_->Cancel();
    Strip_->Drive = {};
    Strip_->Loaded = -1;
    Strip_->FirstRow = -1;
    Strip_->Key.clear();
    Strip->SetDrive({}, -1);
}

void Form1::Seek_Drive(double driveSecond) {
    if (Hold_WhileLoading([this, driveSecond] { Seek_Drive(driveSecond); }))
        return;
    StripWiring& s = *Strip_;
    if (!RecordingLoaded || s.Loaded < 0)
        return;
    const auto place = s.Drive.PlaceAt(driveSecond);
    if (!place)
        return;
    const DriveRecording& recording = s.Drive.Recording(place->Recording);
    const QString name = QString::fromStdString(RecordingBaseName(recording.Name));
    if (!recording.Readable) {
        Show_FrameNote(QStringLiteral("%1 is missing or damaged: not played").arg(name));
        return;
    }
    const int second = static_cast<int>(std::floor(place->Second));
    if (place->Recording != s.Loaded) {
        if (!List1->isEnabled())
            return;
        const int index = place->Recording;
        const bool playing = PlayState == 1 && !PlayEnded;
        if (!Load_Row(s.FirstRow + index, playing)) {
            // Gone or damaged since the list was made: marked, and nothing
            // else moves.
            s.Drive.SetReadable(index, false);
            Strip->SetDrive(s.Drive, s.Loaded);
            Show_FrameNote(QStringLiteral("Could not open %1: not played").arg(name));
            return;
        }
    }
    if (second != Slider1->value())
        Seek_Key(second - Slider1->value());
}

bool Form1::Event_AcrossDrive(bool next) {
    StripWiring& s = *Strip_;
    if (s.Loaded < 0 || s.Drive.RecordingCount() < 2)
        return false;
    // While the drive's other recordings are still being looked at (a long
    // drive on a slow card) the key waits for them; the window does not.
    if (s.Pending()) {
        auto looks = s.Take(false);
        if (!looks) {
            s.HeldEvent = next;
            return true;
        }
        ApplyLooks(s.Drive, *looks, s.Loaded);
        Strip->SetDrive(s.Drive, s.Loaded);
    }
    // Beyond the loaded recording: its own events are the position bar's.
    const auto target = next ? s.Drive.NextEventAfter(s.Drive.StartOf(s.Loaded + 1) - 1)
                             : s.Drive.PreviousEventBefore(s.Drive.StartOf(s.Loaded));
    if (!target)
        return false;
    Seek_Drive(*target);
    return true;
}

} // namespace vireo
