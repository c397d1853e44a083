#pragma once
// The movie player as the rest of Vireo sees it: open a recording by path,
// learn its length, play, pause, stop, seek, and hear back where the playback
// is and when it reached the end. The window, the recording list and the
// playback controls talk only to this interface, so their tests run against
// FakeMoviePlayer and never need a display or a media engine.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

class MoviePlayer {
public:
    // position: seconds from the start of the file; text: the same position
    // as "mm:ss", for display only (nobody has to read it).
    using PositionChangedHandler = std::function<void(double position, const std::string& text)>;
    using PlaybackEndedHandler = std::function<void()>;
    // path: the recording now under the play head (see SetDrive).
    using RecordingChangedHandler = std::function<void(const std::string& path)>;

    MoviePlayer() = default;
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;
    virtual ~MoviePlayer() = default;

    // A full path opens that file at once, so Duration() is valid on the
    // next line; "" closes the open file. Opening never starts playback.
    virtual void SetFileName(const std::string& path) = 0;
    virtual std::string FileName() const = 0;

    // Length of the open file in seconds; above 0 exactly when it opened.
    virtual double Duration() const = 0;

    // Starts playback, or resumes it from the paused position. After the end
    // was reached, or paused on the last frame, starts again from the
    // beginning.
    virtual void Play() = 0;
    // Halts playback and keeps the position.
    virtual void Pause() = 0;
    // Ends playback: halts and rewinds to the start, without a position
    // report (the caller resets its own read-out).
    virtual void Stop() = 0;
    // Moves to that many seconds from the start (clamped to the file), while
    // playing or paused; one PositionChanged with the new position follows.
    virtual void Seek(double seconds) = 0;

    // Shows or hides the video area. While it is hidden, SetFileName only
    // reads the file's length; the media engine loads the file once the
    // area is shown or Play is called (a Seek before that is kept for it).
    virtual void SetVideoVisible(bool visible) = 0;
    virtual bool VideoVisible() const = 0;

    // Playback speed, 1 for normal; the sound keeps its pitch. Players that
    // cannot change it stay at 1.
    virtual void SetSpeed(double speed) { (void)speed; }
    virtual double Speed() const { return 1; }

    // While paused (or opened and not yet started): shows the next frame
    // (forward) or the one before, and stays paused; one PositionChanged
    // with the new position follows. Steps asked for in quick succession
    // are shown one after the other, each of them counted.
    virtual void StepFrame(bool forward) { (void)forward; }

    // The picture on screen at the video's own size, as rows of 4-byte
    // pixels (blue, green, red, unused); nothing when no picture is shown.
    struct Frame {
        int width = 0;
        int height = 0;
        int stride = 0;
        std::vector<unsigned char> pixels;
    };
    virtual std::optional<Frame> GrabFrame() { return std::nullopt; }

    // Playing on through a drive: the recordings of the drive that the next
    // SetFileName opens, in order (empty for none). A player that can
    // plays from one into the next without a seam: while play-on is on,
    // the play head goes on past the end of the open recording into the
    // next; the player's file, length and positions become that
    // recording's, and RecordingChanged(its path) comes before the first
    // position in it. With play-on off (the default), or after the drive's
    // last recording, a recording ends as any file does. Players that
    // cannot ignore both.
    virtual void SetDrive(const std::vector<std::string>& paths) { (void)paths; }
    virtual void SetPlayOn(bool on) { (void)on; }

    // The numbered settings the window writes (16-bit integers; Booleans as
    // -1/0). They are recorded and can be read back; none of them changes
    // how this player behaves.
    virtual void SetSetting(int id, int value) { settings_[id] = value; }
    std::optional<int> Setting(int id) const {
        const auto it = settings_.find(id);
        return it == settings_.end() ? std::nullopt : std::optional<int>(it->second);
    }

    // Events. Implementations deliver them on the UI thread, in order, and
    // never from inside one of the calls above: a call only queues them.
    void SetPositionChangedHandler(PositionChangedHandler handler) {
        onPositionChanged_ = std::move(handler);
    }
    void SetPlaybackEndedHandler(PlaybackEndedHandler handler) {
        onPlaybackEnded_ = std::move(handler);
    }
    void SetRecordingChangedHandler(RecordingChangedHandler handler) {
        onRecordingChanged_ = std::move(handler);
    }

protected:
    // Copies the handler first: a handler may replace itself while it runs.
    void RaisePositionChanged(double position, const std::string& text) const {
        if (auto handler = onPositionChanged_)
            handler(position, text);
    }
    void RaisePlaybackEnded() const {
        if (auto handler = onPlaybackEnded_)
            handler();
    }
    void RaiseRecordingChanged(const std::string& path) const {
        if (auto handler = onRecordingChanged_)
            handler(path);
    }

private:
    std::map<int, int> settings_;
    PositionChangedHandler onPositionChanged_;
    PlaybackEndedHandler onPlaybackEnded_;
    RecordingChangedHandler onRecordingChanged_;
};

} // namespace vireo
