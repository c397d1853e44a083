#pragma once
// The media engine of the video player: one libmpv instance that plays the
// open file, plus the bookkeeping that turns its asynchronous events into the
// player's two events. Lengths come from MediaProbe, so opening a file only to
// learn its length never touches the engine. MpvVideoWidget draws its
// pictures; tests use it alone with the "null" outputs, without a display.

#include "playback/MoviePlayer.h"
#include "playback/PlayOnList.h"

#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct mpv_handle;
struct mpv_event;

namespace vireo {

class MpvSession : public QObject, public MoviePlayer {
    Q_OBJECT
public:
    struct Options {
        // "libmpv" renders through MpvVideoWidget; "null" decodes and drops.
        std::string videoOutput = "libmpv";
        // "auto" plays sound on the default device (falling back to none when
        // there is no device); "null" for tests.
        std::string audioOutput = "auto";
    };

    // Sets LC_NUMERIC to "C" for the process: libmpv refuses to start under
    // any other numeric locale. Vireo reads the user's decimal separator from
    // the environment, so nothing else depends on it.
    explicit MpvSession(const Options& options, QObject* parent = nullptr);
    ~MpvSession() override;

    void SetFileName(const std::string& path) override;
    std::string FileName() const override { return fileName_; }
    double Duration() const override { return duration_; }
    void Play() override;
    void Pause() override;
    void Stop() override;
    void Seek(double seconds) override;
    // Here "visible" means "pictures can be shown": only then does opening a
    // file hand it to the engine. The widget passes its visibility and
    // whether its render context exists.
    void SetVideoVisible(bool visible) override;
    bool VideoVisible() const override { return visible_; }
    // Above 2x the sound is switched off: at that pace it is only noise.
    void SetSpeed(double speed) override;
    double Speed() const override { return speed_; }
    void StepFrame(bool forward) override;
    std::optional<Frame> GrabFrame() override;
    // The drive is played as one concat list from the opened recording on
    // (PlayOnList, written to the user's passing-files folder), so playing
    // on has no seam; with play-on off the engine's end is set to the end
    // of the open recording, which then ends as a file of its own.
    void SetDrive(const std::vector<std::string>& paths) override;
    void SetPlayOn(bool on) override;
    // Whether the engine plays a drive's list, and its length there.
    bool EnginePlaysDrive() const { return engineHasFile_ && listLoaded_; }
    int DriveListCount() const { return listLoaded_ ? list_.Count() : 0; }

    // The sound: a level from 0 to 100 and a mute switch, kept across files.
    void SetVolume(int percent);
    void SetMuted(bool muted);
    int Volume() const { return volume_; }
    bool Muted() const { return muted_; }
    // What the engine itself reports for the two (nothing without an engine).
    std::optional<double> EngineVolume() const;
    std::optional<bool> EngineMuted() const;

    // Called when the engine has closed its file and has none (the
    // picture is gone then), on the window's thread.
    void SetClosedHandler(std::function<void()> handler) { onClosed_ = std::move(handler); }

    // The libmpv instance for the widget's render context; nullptr when the
    // engine could not start (the session then still reports lengths).
    mpv_handle* Handle() const { return mpv_; }
    // Whether the open file has been handed to the engine.
    bool EngineHasFile() const { return engineHasFile_; }

private:
    struct Event {
        bool ended = false;
        double position = 0;
        std::string changedTo; // not empty: the recording under the play head changed
    };

    static void OnEngineWakeup(void* self);
    void DrainEngineEvents();
    void HandleEngineEvent(const mpv_event& event);
    bool IsCurrentFileReady() const;

    bool LoadIntoEngine();
    void UnloadFromEngine();
    void SetEnginePause(bool pause, std::uint64_t reply = 0);
    void EngineSeek(double seconds);
    double EnginePosition(double fallback) const;
    // Playing a drive's list: the list from the open file on, the engine's
    // end, the open recording's start on the list, a list time as a time
    // in the open recording (moving on to the recording under it when
    // playing on), and the move itself.
    PlayOnList DriveListFrom(const std::string& enginePath) const;
    void ApplyEnd();
    double ListOffset() const;
    double FromListTime(double listTime, bool mayMove);
    void MoveToRecording(int index);
    bool AtLastFrame() const;

    void SendNextStep();
    void StepDone();
    void ForgetSteps();

    void QueuePosition(double position);
    void QueueEnded();
    void QueueChanged(const std::string& path);
    void ScheduleDelivery();
    void DeliverQueuedEvents();

    mpv_handle* mpv_ = nullptr;
    std::atomic<bool> drainScheduled_{false};
    bool deliveryScheduled_ = false;
    std::deque<Event> queue_;

    std::string fileName_;
    double duration_ = 0;
    int volume_ = 100;
    bool muted_ = false;
    bool visible_ = true;
    double speed_ = 1;
    void ApplyMute();

    // What the caller asked for, as opposed to what the engine reports.
    bool playing_ = false;
    std::optional<double> pendingSeek_; // applied once the engine has loaded the file

    // Engine side. Playlist entry ids tell events of the open file from late
    // events of the file before it.
    bool engineHasFile_ = false;
    bool fileReady_ = false;
    std::int64_t currentEntry_ = -1;
    std::int64_t activeEntry_ = -2;
    bool seekInFlight_ = false; // time reports before the seek lands are stale
    bool ended_ = false;
    bool pauseReportDue_ = false; // the position once the engine has paused
    bool stepReportDue_ = false;  // the next time report shows a stepped frame
    // Frame steps asked for and not yet sent (true: on), and the one the
    // engine is showing now.
    std::deque<bool> queuedSteps_;
    bool stepInFlight_ = false;
    bool stepForward_ = false;
    QElapsedTimer sinceStep_;
    double lastPosition_ = 0;
    double frameRate_ = 0; // the open file's, as the engine reports it
    QElapsedTimer sinceLastReport_;
    std::function<void()> onClosed_;

    std::vector<std::string> drive_; // absolute paths
    bool playOn_ = false;
    PlayOnList list_;          // what the engine plays, when listLoaded_
    bool listLoaded_ = false;  // the engine has a drive's list (else the file alone)
    int listIndex_ = 0;        // the open recording on the list
    int lastPlayable_ = 0;     // playing on ends after this one (the next cannot be read)
    bool nextChecked_ = false; // whether the next one was looked at while this one plays
    bool listSpoilt_ = false;  // a recording of the list cannot be read any more
    std::string refuseOnce_;   // the spoilt recording, until the next SetFileName
    bool concatReader_ = false;
};

} // namespace vireo
