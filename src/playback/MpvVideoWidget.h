#pragma once
// The video player of the main window: a MoviePlayer that draws the video
// into an OpenGL widget through libmpv's render API. The video is scaled to
// fit the widget with its aspect kept, on black.
//
// How to create it:
//  - Call QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts) before
//    the QApplication exists; the web view in the same window needs it.
//  - It needs a real display (X11 or Xvfb); the "offscreen" platform has no
//    OpenGL for it.
//  - Sound plays on the default device; no device means silent playback.
//  - Creating it switches the process to LC_NUMERIC "C" (see MpvSession).
// The engine gets a file only while the widget is shown (or on Play), so
// hide it while opening many files just to read their lengths.

#include "playback/MoviePlayer.h"
#include "playback/MpvSession.h"

#include <QOpenGLWidget>

#include <string>

struct mpv_render_context;

namespace vireo {

class MpvVideoWidget : public QOpenGLWidget, public MoviePlayer {
    Q_OBJECT
public:
    explicit MpvVideoWidget(QWidget* parent = nullptr);
    // Tests pass audioOutput "null".
    MpvVideoWidget(const MpvSession::Options& options, QWidget* parent);
    ~MpvVideoWidget() override;

    void SetFileName(const std::string& path) override { session_.SetFileName(path); }
    std::string FileName() const override { return session_.FileName(); }
    double Duration() const override { return session_.Duration(); }
    void Play() override { session_.Play(); }
    void Pause() override { session_.Pause(); }
    void Stop() override { session_.Stop(); }
    void Seek(double seconds) override { session_.Seek(seconds); }
    // Shows or hides the widget itself.
    void SetVideoVisible(bool visible) override { setVisible(visible); }
    bool VideoVisible() const override { return !isHidden(); }

    bool EngineHasFile() const { return session_.EngineHasFile(); }

protected:
    void initializeGL() override;
    void paintGL() override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static void OnFrameReady(void* self);
    void FreeRenderContext();
    void UpdateEngineGate();

    MpvSession session_;
    mpv_render_context* render_ = nullptr;
    bool shown_ = false;
    QMetaObject::Connection contextGone_;
};

} // namespace vireo
