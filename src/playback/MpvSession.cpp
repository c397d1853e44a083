#include "playback/MpvSession.h"

#include "base/NumberText.h"
#include "playback/MediaProbe.h"

#include <mpv/client.h>

#include <QMetaObject>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <malloc.h>
#include <system_error>

namespace vireo {

namespace {

enum ObservedProperty : std::uint64_t { kTimePos = 1, kEofReached = 2, kPause = 4, kFrameRate = 5 };

// The reply to the property change that pauses the engine.
constexpr std::uint64_t kPauseApplied = 3;

// Several reports a second are plenty for a read-out that changes once a
// second, and keep the window's per-report work (chart, slider) cheap.
constexpr qint64 kReportIntervalMs = 100;

// A frame step the engine has not confirmed by then is taken as done, so a
// step that shows nothing new (the first frame, the last) cannot hold up the
// ones queued after it.
constexpr qint64 kStepTimeoutMs = 1000;

// Events are drained in slices so a flood cannot starve the window.
constexpr int kMaxEventsPerDrain = 1000;

std::string PositionText(double seconds) {
    return MinutesSecondsText(seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0);
}

// Locale-free number text for engine commands.
std::string NumberArgument(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The engine gets absolute paths: a relative name could start with "-" or
// look like "proto://", and it must never leave the local disk.
std::string EnginePath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? std::string() : absolute.string();
}

// A drive's list is played from the opened recording on, up to this many
// recordings: each is probed for its picture end when the list is made
// (a few milliseconds each). Past the last, playing on opens the next
// recording as a new list.
constexpr int kMaxListed = 30;

// A seek in a drive's list stops short of the recording's picture end by
// this much: at the end itself the next recording's first picture shows.
constexpr double kListSeekMargin = 0.02;

// The readers of a recording and of a drive's list: the ASF container from
// a local file, and for the list FFmpeg's concat reader over local ASF
// files only (safe=0 lets it take absolute paths).
constexpr const char* kRecordingReader = "protocol_whitelist=file,format_whitelist=asf";
constexpr const char* kListReader = "protocol_whitelist=file,format_whitelist=[concat,asf],safe=0";

// How long before the open recording's end playing on looks whether the
// next one can still be read (the engine opens it about a second ahead).
constexpr double kNextCheckSeconds = 1.5;
// A next recording whose pictures now end this much earlier than the list
// says was cut short since.
constexpr double kCutSeconds = 0.1;

// With VIREO_PLAYER_STATS set in the environment, the end of each playback
// prints the engine's frame counters to standard error, for the playback
// measurements (scripts/measure-playback).
void ReportPlayerStats(mpv_handle* mpv) {
    if (mpv == nullptr || std::getenv("VIREO_PLAYER_STATS") == nullptr)
        return;
    const auto counter = [mpv](const char* name) {
        std::int64_t value = -1;
        mpv_get_property(mpv, name, MPV_FORMAT_INT64, &value);
        return static_cast<long long>(value);
    };
    std::fprintf(stderr,
                 "vireo: player stats: frame-drop-count=%lld decoder-frame-drop-count=%lld "
                 "vo-delayed-frame-count=%lld\n",
                 counter("frame-drop-count"), counter("decoder-frame-drop-count"),
                 counter("vo-delayed-frame-count"));
}

} // namespace

MpvSession::MpvSession(const Options& options, QObject* parent) : QObject(parent) {
    std::setlocale(LC_NUMERIC, "C");
    mpv_ = mpv_create();
    if (mpv_ == nullptr) {
        qWarning("vireo: the media engine could not be created; videos will not play");
        return;
    }
    const auto set = [this](const char* name, const std::string& value) {
        mpv_set_option_string(mpv_, name, value.c_str());
    };
    // A private, quiet engine: no user configuration, scripts, key bindings,
    // on-screen display or network helpers.
    set("config", "no");
    set("terminal", "no");
    set("load-scripts", "no");
    set("ytdl", "no");
    set("input-default-bindings", "no");
    set("input-vo-keyboard", "no");
    set("osc", "no");
    set("osd-level", "0");
    set("sub-auto", "no");
    set("audio-file-auto", "no");
    set("stop-screensaver", "no");
    // Only recordings: the ASF container read by libavformat, from the local
    // file and nothing else. No playlist (a card may hold a file named like
    // a recording that names itself or other files), no references to other
    // files or streams, no chapters assembled from other files, no cache.
    set("demuxer", "lavf");
    set("demuxer-lavf-format", "asf");
    set("demuxer-lavf-o", kRecordingReader);
    set("load-unsafe-playlists", "no");
    set("access-references", "no");
    set("ordered-chapters", "no");
    set("cache", "no");
    // A recording plays straight through; a few seconds ahead is plenty and
    // bounds what a damaged file can make the engine hold.
    set("demuxer-max-bytes", "33554432");
    set("demuxer-max-back-bytes", "8388608");
    set("hwdec", "no");
    set("gpu-hwdec-interop", "no"); // no probing of GPU decoders that are never used
    // Stay alive without a file; keep the last frame at the end so the end is
    // seen (eof-reached) instead of the file being closed.
    set("idle", "yes");
    set("keep-open", "yes");
    // Seeks land on the asked time, not the nearest key frame.
    set("hr-seek", "yes");
    set("keepaspect", "yes");
    // A kept frame (screenshot-raw) is converted from the video's YUV with
    // the video's own matrix and range, as the picture on screen is, and
    // nothing more. The default converter (zimg) would also map the
    // video's primaries and transfer onto sRGB, which the screen's renderer
    // does not: a plain red (254, 0, 0) on screen was kept as (248, 48, 0).
    set("sws-allow-zimg", "no");
    // The widget renders without waiting for a frame's display time (the
    // window's thread must never block on the engine); with no headroom
    // asked for, sound and picture stay in step.
    set("video-timing-offset", "0");
    set("vo", options.videoOutput);
    set("ao", options.audioOutput);
    set("audio-fallback-to-null", "yes");
    set("pause", "yes");
    if (mpv_initialize(mpv_) < 0) {
        qWarning("vireo: the media engine could not start; videos will not play");
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    mpv_observe_property(mpv_, kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, kPause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, kFrameRate, "container-fps", MPV_FORMAT_DOUBLE);
    mpv_set_wakeup_callback(mpv_, &MpvSession::OnEngineWakeup, this);
}

MpvSession::~MpvSession() {
    if (mpv_ == nullptr)
        return;
    // After this returns the engine thread no longer calls into us.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_terminate_destroy(mpv_);
}

// --- calls from the window -------------------------------------------------

void MpvSession::SetFileName(const std::string& path) {
    fileName_ = path;
    duration_ = path.empty() ? 0.0 : MediaProbe::DurationSeconds(path);
    playing_ = false;
    ended_ = false;
    pendingSeek_.reset();
    seekInFlight_ = false;
    pauseReportDue_ = false;
    ForgetSteps();
    lastPosition_ = 0;
    frameRate_ = 0;
    // Reports still queued belong to the previous file.
    queue_.clear();
    // The recording that playing on found spoilt does not open as the next
    // one (the window then says so); opened again after that, it plays as
    // far as it can.
    const bool refused = !refuseOnce_.empty() && EnginePath(path) == refuseOnce_;
    refuseOnce_.clear();
    if (refused)
        duration_ = 0;
    // A recording of the drive's list the engine has: no new file, the
    // engine goes to its start, paused.
    if (duration_ > 0 && engineHasFile_ && listLoaded_) {
        if (const auto index = list_.IndexOf(EnginePath(path))) {
            // One that has lost its pictures since the list was made
            // (cut short, overwritten) does not open, as any file that
            // cannot be played.
            if (!(MediaProbe::PictureEndSeconds(path) > 0)) {
                duration_ = 0;
                UnloadFromEngine();
                return;
            }
            listIndex_ = *index;
            nextChecked_ = false;
            lastPlayable_ = list_.Count() - 1;
            duration_ = list_.Entry(listIndex_).Seconds;
            SetEnginePause(true);
            ApplyEnd();
            if (fileReady_)
                EngineSeek(0);
            else
                pendingSeek_ = 0.0;
            return;
        }
    }
    // "loadfile replace" drops the previous file; otherwise close it, so a
    // hidden player opening a folder's files one by one leaves the engine idle.
    if (!(duration_ > 0 && visible_ && LoadIntoEngine()))
        UnloadFromEngine();
}

void MpvSession::SetDrive(const std::vector<std::string>& paths) {
    drive_.clear();
    for (const std::string& path : paths)
        drive_.push_back(EnginePath(path));
}

void MpvSession::SetPlayOn(bool on) {
    playOn_ = on;
    ApplyEnd();
}

void MpvSession::Play() {
    if (duration_ <= 0 || mpv_ == nullptr)
        return;
    playing_ = true;
    sinceLastReport_.invalidate();
    if (!engineHasFile_) {
        LoadIntoEngine();
        return;
    }
    ForgetSteps();
    // After the end, and on the last frame (a seek or a step there does not
    // count as the end), there is nothing left to play: from the start.
    if (ended_ || AtLastFrame()) {
        ended_ = false;
        if (fileReady_)
            EngineSeek(0);
    }
    SetEnginePause(false);
}

void MpvSession::Pause() {
    playing_ = false;
    if (!engineHasFile_)
        return;
    // Reports are spaced out, so the last one before the pause may have been
    // left out: once the engine has stopped, its position is reported once
    // more, so the window shows the frame the picture stopped on.
    pauseReportDue_ = true;
    SetEnginePause(true, kPauseApplied);
}

void MpvSession::Stop() {
    playing_ = false;
    ended_ = false;
    pendingSeek_.reset();
    ForgetSteps();
    lastPosition_ = 0;
    if (!engineHasFile_)
        return;
    SetEnginePause(true);
    if (fileReady_)
        EngineSeek(0);
}

void MpvSession::Seek(double seconds) {
    if (duration_ <= 0)
        return;
    const double target = std::isfinite(seconds) ? std::clamp(seconds, 0.0, duration_) : 0.0;
    ended_ = false;
    ForgetSteps();           // steps still waiting were meant from the old position
    pauseReportDue_ = false; // the seek's own report shows where it went
    lastPosition_ = target;
    if (engineHasFile_ && fileReady_)
        EngineSeek(target);
    else
        pendingSeek_ = target;
    // Positions still waiting to be reported are older than this seek: the
    // window would show them after the new position (quick key presses
    // would then seek on from an old one).
    queue_.erase(
        std::remove_if(queue_.begin(), queue_.end(),
                       [](const Event& event) { return !event.ended && event.changedTo.empty(); }),
        queue_.end());
    // hr-seek lands exactly on the target, so the report need not wait for
    // the engine; it is delivered later, never from inside this call.
    QueuePosition(target);
}

void MpvSession::SetVideoVisible(bool visible) {
    visible_ = visible;
    if (visible_ && duration_ > 0 && !engineHasFile_)
        LoadIntoEngine();
}

void MpvSession::SetSpeed(double speed) {
    if (!(speed > 0))
        return;
    speed_ = speed;
    if (mpv_ == nullptr)
        return;
    mpv_set_property_async(mpv_, 0, "speed", MPV_FORMAT_DOUBLE, &speed);
    ApplyMute();
}

// The sound is off when the user muted it or the speed is past 2x.
void MpvSession::ApplyMute() {
    if (mpv_ == nullptr)
        return;
    int silent = (muted_ || speed_ > 2) ? 1 : 0;
    mpv_set_property_async(mpv_, 0, "mute", MPV_FORMAT_FLAG, &silent);
}

// frame-step pauses the engine; the session is paused already (the window
// steps only then), so its idea of the state stays right. The new position
// comes back as the engine's time report after the step.
//
// Steps go to the engine one at a time: a frame-back-step is a seek, and
// one sent before the last has landed starts from the same frame, so quick
// presses would count once. The next is sent when the engine has shown the
// step before (or a seek in flight has landed).
void MpvSession::StepFrame(bool forward) {
    if (mpv_ == nullptr || playing_ || !IsCurrentFileReady())
        return;
    if (listLoaded_ && listSpoilt_) { // a step back is a seek (see EngineSeek)
        EngineSeek(lastPosition_);
        return;
    }
    queuedSteps_.push_back(forward);
    SendNextStep();
}

void MpvSession::SendNextStep() {
    if (stepInFlight_ && sinceStep_.isValid() && sinceStep_.elapsed() >= kStepTimeoutMs)
        stepInFlight_ = false;
    if (stepInFlight_ || seekInFlight_ || queuedSteps_.empty() || playing_ || !IsCurrentFileReady())
        return;
    const bool forward = queuedSteps_.front();
    queuedSteps_.pop_front();
    const char* command[] = {forward ? "frame-step" : "frame-back-step", nullptr};
    if (mpv_command_async(mpv_, 0, command) < 0) {
        queuedSteps_.clear();
        return;
    }
    stepReportDue_ = true;
    stepInFlight_ = true;
    stepForward_ = forward;
    sinceStep_.start();
    // A step the engine never confirms (nothing to show) is let go.
    QTimer::singleShot(kStepTimeoutMs + 10, this, [this] { SendNextStep(); });
}

// A step has been shown: the next one may go.
void MpvSession::StepDone() {
    if (!stepInFlight_)
        return;
    stepInFlight_ = false;
    SendNextStep();
}

void MpvSession::ForgetSteps() {
    queuedSteps_.clear();
    stepInFlight_ = false;
    stepReportDue_ = false;
}

// Whether the engine shows the file's last frame: within a frame and a half
// of the end (the last frame starts one frame before it). From what the
// session knows already: reading the engine here could wait for it.
bool MpvSession::AtLastFrame() const {
    const double rate = frameRate_ > 1 ? frameRate_ : 25;
    return IsCurrentFileReady() && lastPosition_ + 1.5 / rate >= duration_;
}

std::optional<MoviePlayer::Frame> MpvSession::GrabFrame() {
    if (mpv_ == nullptr || !engineHasFile_ || !fileReady_)
        return std::nullopt;
    // "video": the decoded picture at its own size, without the window's scaling.
    const char* command[] = {"screenshot-raw", "video", nullptr};
    mpv_node result{};
    if (mpv_command_ret(mpv_, command, &result) < 0)
        return std::nullopt;
    std::optional<Frame> frame;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        Frame f;
        const mpv_byte_array* data = nullptr;
        std::string format;
        for (int i = 0; i < result.u.list->num; ++i) {
            const char* key = result.u.list->keys[i];
            const mpv_node& value = result.u.list->values[i];
            if (value.format == MPV_FORMAT_INT64) {
                if (std::strcmp(key, "w") == 0)
                    f.width = static_cast<int>(value.u.int64);
                else if (std::strcmp(key, "h") == 0)
                    f.height = static_cast<int>(value.u.int64);
                else if (std::strcmp(key, "stride") == 0)
                    f.stride = static_cast<int>(value.u.int64);
            } else if (value.format == MPV_FORMAT_STRING && std::strcmp(key, "format") == 0) {
                format = value.u.string;
            } else if (value.format == MPV_FORMAT_BYTE_ARRAY && std::strcmp(key, "data") == 0) {
                data = value.u.ba;
            }
        }
        const bool sane = f.width > 0 && f.height > 0 && f.width <= 16384 && f.height <= 16384 &&
                          f.stride >= f.width * 4 && data != nullptr &&
                          data->size >= static_cast<std::size_t>(f.stride) * f.height;
        if (sane && (format == "bgr0" || format == "bgra")) {
            const auto* bytes = static_cast<const unsigned char*>(data->data);
            f.pixels.assign(bytes, bytes + static_cast<std::size_t>(f.stride) * f.height);
            frame = std::move(f);
        }
    }
    mpv_free_node_contents(&result);
    return frame;
}

// --- the engine --------------------------------------------------------------

bool MpvSession::LoadIntoEngine() {
    if (mpv_ == nullptr || duration_ <= 0)
        return false;
    const std::string path = EnginePath(fileName_);
    if (path.empty())
        return false;
    SetEnginePause(!playing_);
    // Within a drive of several recordings, the drive's list from this
    // recording on; the recording alone otherwise, or when the list
    // cannot be written.
    list_ = DriveListFrom(path);
    listSpoilt_ = false;
    listIndex_ = 0;
    nextChecked_ = false;
    lastPlayable_ = list_.Count() - 1;
    std::string target = path;
    if (list_.Count() > 1)
        target = WritePlayOnList(list_, PassingFilesFolder());
    listLoaded_ = list_.Count() > 1 && !target.empty();
    if (!listLoaded_) {
        list_ = PlayOnList();
        target = path;
    } else {
        duration_ = list_.Entry(0).Seconds;
    }
    if (listLoaded_ != concatReader_) {
        mpv_set_property_string(mpv_, "demuxer-lavf-format", listLoaded_ ? "concat" : "asf");
        mpv_set_property_string(mpv_, "demuxer-lavf-o",
                                listLoaded_ ? kListReader : kRecordingReader);
        concatReader_ = listLoaded_;
    }
    ApplyEnd();
    const char* command[] = {"loadfile", target.c_str(), "replace", nullptr};
    if (mpv_command(mpv_, command) < 0) {
        listLoaded_ = false;
        return false;
    }
    // "replace" leaves the new file as the only playlist entry; its id marks
    // the engine events that belong to it.
    std::int64_t id = -1;
    mpv_get_property(mpv_, "playlist/0/id", MPV_FORMAT_INT64, &id);
    currentEntry_ = id;
    engineHasFile_ = true;
    fileReady_ = false;
    seekInFlight_ = false;
    return true;
}

void MpvSession::UnloadFromEngine() {
    if (!engineHasFile_)
        return;
    engineHasFile_ = false;
    fileReady_ = false;
    currentEntry_ = -1;
    listLoaded_ = false;
    if (mpv_ != nullptr) {
        const char* command[] = {"stop", nullptr};
        mpv_command(mpv_, command);
    }
}

void MpvSession::SetVolume(int percent) {
    volume_ = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    if (mpv_ == nullptr)
        return;
    double level = volume_;
    mpv_set_property_async(mpv_, 0, "volume", MPV_FORMAT_DOUBLE, &level);
}

void MpvSession::SetMuted(bool muted) {
    muted_ = muted;
    ApplyMute();
}

std::optional<double> MpvSession::EngineVolume() const {
    double level = 0;
    if (mpv_ == nullptr || mpv_get_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &level) < 0)
        return std::nullopt;
    return level;
}

std::optional<bool> MpvSession::EngineMuted() const {
    int flag = 0;
    if (mpv_ == nullptr || mpv_get_property(mpv_, "mute", MPV_FORMAT_FLAG, &flag) < 0)
        return std::nullopt;
    return flag != 0;
}

// Pausing and seeking are queued, not waited for: the window's thread also
// renders the video, and a render thread that waits for the engine can stall
// it (libmpv then falls back to timeouts and drops frames).
void MpvSession::SetEnginePause(bool pause, std::uint64_t reply) {
    if (mpv_ == nullptr)
        return;
    if (!pause || reply != kPauseApplied)
        pauseReportDue_ = false;
    int flag = pause ? 1 : 0;
    mpv_set_property_async(mpv_, reply, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvSession::EngineSeek(double seconds) {
    if (mpv_ == nullptr)
        return;
    // FFmpeg's concat reader fails on a seek (it crashes) once it could not
    // open a file of its list: a list with a spoilt recording is opened
    // afresh instead, ending before that one, and the seek waits for it.
    if (listLoaded_ && listSpoilt_) {
        pendingSeek_ = seconds;
        LoadIntoEngine();
        return;
    }
    if (listLoaded_) {
        const double last = list_.Entry(listIndex_).Seconds - kListSeekMargin;
        seconds = ListOffset() + std::clamp(seconds, 0.0, std::max(0.0, last));
    }
    const std::string target = NumberArgument(seconds);
    const char* command[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    if (mpv_command_async(mpv_, 0, command) >= 0)
        seekInFlight_ = true;
}

double MpvSession::EnginePosition(double fallback) const {
    double position = fallback;
    if (mpv_ == nullptr || mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &position) < 0)
        return fallback;
    return listLoaded_ ? position - ListOffset() : position;
}

// With VIREO_PLAY_ON_BY_REPLACING set in the environment, recordings open
// one by one as they did before drives played as one list (each end then
// opens the next file): the "before" of scripts/measure-drive.
PlayOnList MpvSession::DriveListFrom(const std::string& enginePath) const {
    if (std::getenv("VIREO_PLAY_ON_BY_REPLACING") != nullptr)
        return {};
    const auto at = std::find(drive_.begin(), drive_.end(), enginePath);
    if (at == drive_.end() || drive_.end() - at < 2)
        return {};
    std::vector<PlayOnEntry> entries;
    for (auto it = at; it != drive_.end() && entries.size() < kMaxListed; ++it) {
        const double end = MediaProbe::PictureEndSeconds(*it);
        if (!(end > 0))
            break; // the list ends before a recording that does not open
        entries.push_back({*it, end});
    }
    return PlayOnList(entries);
}

// The engine ends the open recording where its pictures end unless
// playing on; a list's end is the engine's own.
void MpvSession::ApplyEnd() {
    if (mpv_ == nullptr)
        return;
    std::string end = "none";
    if (listLoaded_ && !playOn_)
        end = NumberArgument(list_.EndOf(listIndex_));
    else if (listLoaded_ && lastPlayable_ + 1 < list_.Count())
        end = NumberArgument(list_.EndOf(std::max(listIndex_, lastPlayable_)));
    const char* value = end.c_str();
    mpv_set_property_async(mpv_, 0, "end", MPV_FORMAT_STRING, &value);
}

double MpvSession::ListOffset() const {
    return listLoaded_ ? list_.StartOf(listIndex_) : 0.0;
}

double MpvSession::FromListTime(double listTime, bool mayMove) {
    if (!listLoaded_)
        return listTime;
    if (mayMove && playOn_ && playing_ && !nextChecked_ && listIndex_ + 1 < list_.Count() &&
        listTime >= list_.EndOf(listIndex_) - kNextCheckSeconds) {
        // Shortly before the engine opens the next recording: is it still
        // there, with pictures? If not, the engine ends at this one's end.
        // (Cut short counts too: the list would hold its last picture for
        // as long as the recording was.)
        nextChecked_ = true;
        const PlayOnEntry& next = list_.Entry(listIndex_ + 1);
        if (!(MediaProbe::PictureEndSeconds(next.Path) > next.Seconds - kCutSeconds)) {
            lastPlayable_ = listIndex_;
            listSpoilt_ = true;
            refuseOnce_ = next.Path;
            ApplyEnd();
        }
    }
    if (mayMove && playOn_) {
        const auto place = list_.PlaceAt(listTime);
        if (place && place->Index > lastPlayable_)
            return listTime - ListOffset(); // the sound of the last pictures, past their end
        if (place && playing_ && place->Index > listIndex_ + 1) {
            // The engine passed over the next recording: it could not be
            // read (deleted, cut short or overwritten since the list was
            // made). Playing on ends here, as at the end of the list; the
            // window's end handler finds the next recording does not open.
            ended_ = true;
            playing_ = false;
            listSpoilt_ = true;
            refuseOnce_ = list_.Entry(listIndex_ + 1).Path;
            SetEnginePause(true);
            QueuePosition(list_.Entry(listIndex_).Seconds);
            QueueEnded();
            return lastPosition_;
        }
        if (place && place->Index != listIndex_)
            MoveToRecording(place->Index);
    }
    return listTime - ListOffset();
}

// The play head has gone on into another recording of the list: it is the
// open one now.
void MpvSession::MoveToRecording(int index) {
    listIndex_ = index;
    nextChecked_ = false;
    fileName_ = list_.Entry(index).Path;
    duration_ = list_.Entry(index).Seconds;
    ended_ = false;
    lastPosition_ = 0;
    QueueChanged(fileName_);
}

bool MpvSession::IsCurrentFileReady() const {
    return engineHasFile_ && fileReady_ && activeEntry_ == currentEntry_;
}

void MpvSession::OnEngineWakeup(void* self) {
    // Called on an engine thread: only hand over to the UI thread, once per
    // burst of events.
    auto* session = static_cast<MpvSession*>(self);
    if (!session->drainScheduled_.exchange(true))
        QMetaObject::invokeMethod(
            session, [session] { session->DrainEngineEvents(); }, Qt::QueuedConnection);
}

void MpvSession::DrainEngineEvents() {
    drainScheduled_ = false;
    if (mpv_ == nullptr)
        return;
    for (int i = 0; i < kMaxEventsPerDrain; ++i) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event == nullptr || event->event_id == MPV_EVENT_NONE)
            break;
        HandleEngineEvent(*event);
        if (i + 1 == kMaxEventsPerDrain)
            OnEngineWakeup(this); // more may be waiting: continue in a later turn
    }
    DeliverQueuedEvents();
}

void MpvSession::HandleEngineEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_IDLE:
        // No file any more: the engine has let its picture go.
        if (!engineHasFile_ && onClosed_)
            onClosed_();
        break;
    case MPV_EVENT_START_FILE:
        activeEntry_ = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
        fileReady_ = false;
        break;
    case MPV_EVENT_FILE_LOADED:
        // The previous file is closed by now: what its reading thread held
        // goes back to the system (under 5 ms, once per recording), or the
        // freed pages stay with the process and playing on through a drive
        // grows it by some 10 MB per recording.
        ::malloc_trim(0);
        if (engineHasFile_ && activeEntry_ == currentEntry_) {
            fileReady_ = true;
            if (pendingSeek_) {
                EngineSeek(*pendingSeek_);
                pendingSeek_.reset();
            }
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        // The open file could not be played after all (it vanished or is
        // damaged past its header): forget the engine's copy; a later Play
        // tries once more.
        if (engineHasFile_ && end->playlist_entry_id == currentEntry_) {
            engineHasFile_ = false;
            fileReady_ = false;
            playing_ = false;
            listLoaded_ = false;
        }
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        if (event.reply_userdata == kPauseApplied && pauseReportDue_) {
            pauseReportDue_ = false;
            if (!playing_ && !seekInFlight_ && IsCurrentFileReady() && event.error >= 0)
                QueuePosition(EnginePosition(lastPosition_));
        }
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (IsCurrentFileReady()) {
            seekInFlight_ = false;
            // A step back is a seek: it has landed.
            if (stepInFlight_ && !stepForward_)
                StepDone();
            else
                SendNextStep();
        }
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        if (!IsCurrentFileReady())
            break;
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        if (event.reply_userdata == kTimePos && property->format == MPV_FORMAT_DOUBLE) {
            const double position = FromListTime(*static_cast<const double*>(property->data),
                                                 !seekInFlight_ && (playing_ || stepReportDue_));
            if (stepReportDue_ && !playing_) {
                // The frame a step showed: its position, reported once.
                lastPosition_ = position;
                QueuePosition(position);
                if (stepForward_)
                    StepDone();
                // A step back may already be on its way: its frame's
                // report is due too.
                stepReportDue_ = stepInFlight_ || !queuedSteps_.empty();
                break;
            }
            if (!playing_ || seekInFlight_)
                break;
            lastPosition_ = position;
            if (!sinceLastReport_.isValid() || sinceLastReport_.elapsed() >= kReportIntervalMs)
                QueuePosition(position);
        } else if (event.reply_userdata == kEofReached && property->format == MPV_FORMAT_FLAG) {
            const bool atEnd = *static_cast<const int*>(property->data) != 0;
            if (atEnd && !ended_ && !playing_) {
                // The end reached while not playing (a seek there, or a
                // damaged file with nothing to show past where it stands) is
                // no end of playback. Reporting it would let the window's
                // end handler seek back, reach the end again at once and so
                // on, for as long as the file stays open.
                ended_ = true;
            } else if (atEnd && !ended_) {
                // The last report shows the end, so the window's end handler
                // sees a position near the end. The engine is paused here
                // and now: it pauses at the end by itself only once the
                // sound has run out, and a seek back to the start before
                // that (the window's end handler seeks) would play on.
                ended_ = true;
                playing_ = false;
                SetEnginePause(true);
                ReportPlayerStats(mpv_);
                // Short of the list's end while playing on: a recording
                // after this one could not be read.
                if (listLoaded_ && playOn_ && lastPlayable_ + 1 == list_.Count() &&
                    listIndex_ + 1 < list_.Count()) {
                    listSpoilt_ = true;
                    refuseOnce_ = list_.Entry(listIndex_ + 1).Path;
                }
                QueuePosition(EnginePosition(lastPosition_));
                QueueEnded();
            } else if (!atEnd) {
                ended_ = false;
            }
        } else if (event.reply_userdata == kFrameRate && property->format == MPV_FORMAT_DOUBLE) {
            frameRate_ = *static_cast<const double*>(property->data);
        } else if (event.reply_userdata == kPause && property->format == MPV_FORMAT_FLAG) {
            // A step on pauses the engine again once it has shown its
            // frame; at the last frame that is all it does.
            if (*static_cast<const int*>(property->data) != 0 && stepInFlight_ && stepForward_)
                StepDone();
        }
        break;
    }
    default:
        break;
    }
}

// --- events to the window ----------------------------------------------------

void MpvSession::QueuePosition(double position) {
    sinceLastReport_.start();
    queue_.push_back(Event{false, position, {}});
    ScheduleDelivery();
}

void MpvSession::QueueEnded() {
    queue_.push_back(Event{true, 0, {}});
    ScheduleDelivery();
}

void MpvSession::QueueChanged(const std::string& path) {
    queue_.push_back(Event{false, 0, path});
    ScheduleDelivery();
}

void MpvSession::ScheduleDelivery() {
    if (deliveryScheduled_)
        return;
    deliveryScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            deliveryScheduled_ = false;
            DeliverQueuedEvents();
        },
        Qt::QueuedConnection);
}

void MpvSession::DeliverQueuedEvents() {
    // One at a time from the front: a handler may let pending window events
    // run, which delivers the next ones in order, or open another file, which
    // empties the queue.
    while (!queue_.empty()) {
        const Event event = queue_.front();
        queue_.pop_front();
        try {
            if (!event.changedTo.empty())
                RaiseRecordingChanged(event.changedTo);
            else if (event.ended)
                RaisePlaybackEnded();
            else
                RaisePositionChanged(event.position, PositionText(event.position));
        } catch (const std::exception& error) {
            qWarning("vireo: a player event handler failed: %s", error.what());
        } catch (...) {
            qWarning("vireo: a player event handler failed");
        }
    }
}

} // namespace vireo
