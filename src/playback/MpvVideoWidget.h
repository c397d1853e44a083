#pragma once
// The video player of the main window: a MoviePlayer that draws the video
// through libmpv's render API into a native child window of its own, scaled
// to fit with its aspect kept, on black.
//
// Why a window of its own: once a window holds a texture-based widget (the
// web view), Qt composes the whole window through OpenGL at every repaint.
// A video drawn as a widget would make every frame a repaint of the whole
// window (skin, lists, map); in its own window a frame costs only its own
// drawing and presentation, and the rest of the window repaints only when
// something in it changes.
//
// How to create it:
//  - Call QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts) before
//    the QApplication exists; the web view in the same window needs it.
//  - It needs a real display (X11 or Xvfb); the "offscreen" platform has no
//    OpenGL for it.
//  - Sound plays on the default device; no device means silent playback.
//  - Creating it switches the process to LC_NUMERIC "C" (see MpvSession).
// The engine gets a file only while the widget is shown and its window can
// draw (or on Play), so hide it while opening many files just to read their
// lengths.
// The video window takes no input: the pointer's moves, presses and tool
// tips belong to this widget as to any other.

#include "playback/MoviePlayer.h"
#include "playback/MpvSession.h"

#include <QImage>
#include <QWidget>

#include <string>

namespace vireo {

class MpvVideoWidget : public QWidget, public MoviePlayer {
    Q_OBJECT
public:
    explicit MpvVideoWidget(QWidget* parent = nullptr);
    // Tests pass audioOutput "null".
    MpvVideoWidget(const MpvSession::Options& options, QWidget* parent);
    ~MpvVideoWidget() override;

    // Closing the file ("") leaves the video area black.
    void SetFileName(const std::string& path) override { session_.SetFileName(path); }
    std::string FileName() const override { return session_.FileName(); }
    double Duration() const override { return session_.Duration(); }
    void Play() override { session_.Play(); }
    void Pause() override { session_.Pause(); }
    void Stop() override { session_.Stop(); }
    void Seek(double seconds) override { session_.Seek(seconds); }
    void SetSpeed(double speed) override { session_.SetSpeed(speed); }
    double Speed() const override { return session_.Speed(); }
    void StepFrame(bool forward) override { session_.StepFrame(forward); }
    std::optional<Frame> GrabFrame() override { return session_.GrabFrame(); }
    void SetDrive(const std::vector<std::string>& paths) override { session_.SetDrive(paths); }
    void SetPlayOn(bool on) override { session_.SetPlayOn(on); }
    // Shows or hides the widget itself.
    void SetVideoVisible(bool visible) override { setVisible(visible); }
    bool VideoVisible() const override { return !isHidden(); }

    bool EngineHasFile() const { return session_.EngineHasFile(); }
    // The sound's level (0 to 100) and mute switch; the engine's own report.
    void SetVolume(int percent) { session_.SetVolume(percent); }
    void SetMuted(bool muted) { session_.SetMuted(muted); }
    int Volume() const { return session_.Volume(); }
    bool Muted() const { return session_.Muted(); }
    std::optional<double> EngineVolume() const { return session_.EngineVolume(); }
    std::optional<bool> EngineMuted() const { return session_.EngineMuted(); }
    // Pictures put on screen so far (each one drawn and presented).
    long long PresentedFrames() const;
    // What the video window shows now, read back from the screen (null when
    // it is not on screen).
    QImage grabFramebuffer() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class VideoWindow;
    void UpdateEngineGate();

    MpvSession session_;
    VideoWindow* window_ = nullptr; // owned by its container, a child of this
    bool shown_ = false;
};

} // namespace vireo
