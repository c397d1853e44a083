#include "playback/MpvVideoWidget.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QEvent>
#include <QExposeEvent>
#include <QHideEvent>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace vireo {

namespace {

// With VIREO_FRAME_LOG naming a file, the time of every picture presented
// (microseconds of the steady clock, a line each) goes there, for the
// measuring scripts' frame times (scripts/measure-clip-window).
std::FILE* FrameLog() {
    static std::FILE* const log = [] {
        const char* path = std::getenv("VIREO_FRAME_LOG");
        return path != nullptr && path[0] != '\0' ? std::fopen(path, "we") : nullptr;
    }();
    return log;
}

void* GetProcAddress(void* /*context*/, const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context == nullptr ? nullptr : reinterpret_cast<void*>(context->getProcAddress(name));
}

} // namespace

// The native window the video is drawn in, with its own OpenGL context.
// It draws the engine's picture when the engine sends a notice, when it is
// exposed or resized, and once the engine has closed its file; nothing else
// repaints it.
class MpvVideoWidget::VideoWindow final : public QWindow {
public:
    explicit VideoWindow(MpvVideoWidget& owner) : owner_(owner) {
        setSurfaceType(QSurface::OpenGLSurface);
        // A name of its own: without one the system would give it the
        // program's, and a search for the main window by its title could
        // find this one.
        setTitle(QStringLiteral("video"));
        // The pointer goes through to the widget below (tool tip, presses).
        setFlag(Qt::WindowTransparentForInput);
    }

    ~VideoWindow() override { FreeRenderContext(); }

    // Whether the engine's pictures can be drawn.
    bool CanDraw() const { return render_ != nullptr; }

    // Drawn again once the engine has closed its file: it draws black
    // then, but sends no notice, and the window would keep the last
    // picture of the file before.
    void DrawAgain() { Draw(); }
    long long Presented() const { return presented_; }

    // The render context goes before the engine, or libmpv crashes on
    // shutdown; it needs its OpenGL context current.
    void FreeRenderContext() {
        if (render_ == nullptr)
            return;
        mpv_render_context_set_update_callback(render_, nullptr, nullptr);
        const bool current = context_ != nullptr && context_->makeCurrent(this);
        mpv_render_context_free(render_);
        render_ = nullptr;
        if (current)
            context_->doneCurrent();
    }

protected:
    void exposeEvent(QExposeEvent* event) override {
        QWindow::exposeEvent(event);
        if (!isExposed())
            return;
        if (render_ == nullptr && CreateRenderContext())
            owner_.UpdateEngineGate();
        Draw();
    }

    void resizeEvent(QResizeEvent* event) override {
        QWindow::resizeEvent(event);
        Draw();
    }

private:
    bool CreateRenderContext() {
        mpv_handle* engine = owner_.session_.Handle();
        if (engine == nullptr)
            return false;
        if (context_ == nullptr) {
            context_ = new QOpenGLContext(this);
            context_->setFormat(requestedFormat());
            if (!context_->create()) {
                qWarning("vireo: the video cannot be drawn (no OpenGL context)");
                delete context_;
                context_ = nullptr;
                return false;
            }
        }
        if (!context_->makeCurrent(this))
            return false;
        mpv_opengl_init_params glInit{};
        glInit.get_proc_address = GetProcAddress;
        int advancedControl = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&render_, engine, params) < 0) {
            qWarning("vireo: the video cannot be drawn (no OpenGL render context)");
            render_ = nullptr;
            context_->doneCurrent();
            return false;
        }
        mpv_render_context_set_update_callback(render_, &VideoWindow::OnFrameReady, this);
        context_->doneCurrent();
        return true;
    }

    // Called on an engine thread: one draw request on the UI thread per
    // burst of notices.
    static void OnFrameReady(void* self) {
        auto* window = static_cast<VideoWindow*>(self);
        if (!window->drawScheduled_.exchange(true))
            QMetaObject::invokeMethod(
                window,
                [window] {
                    window->drawScheduled_ = false;
                    window->Draw();
                },
                Qt::QueuedConnection);
    }

    // Draws the engine's picture and presents it: at each of the engine's
    // notices, and after an expose or a resize. A notice counts even
    // without the flag of a new picture: when the window's thread was busy
    // for longer than the engine waits for a draw (200 ms), the engine keeps
    // the picture as its current one, unflagged, and a paused picture (the
    // first one of a file, a seek's) would never be shown.
    void Draw() {
        if (render_ == nullptr || !isExposed())
            return;
        mpv_render_context_update(render_);
        if (!context_->makeCurrent(this))
            return;
        const qreal ratio = devicePixelRatio();
        mpv_opengl_fbo fbo{};
        fbo.fbo = static_cast<int>(context_->defaultFramebufferObject());
        fbo.w = static_cast<int>(width() * ratio);
        fbo.h = static_cast<int>(height() * ratio);
        int flipY = 1;
        // Without this the call waits for the frame's display time, about
        // one frame of blocked UI thread per frame, and the web view starves.
        int blockForTargetTime = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(render_, params);
        context_->swapBuffers(this);
        mpv_render_context_report_swap(render_);
        ++presented_;
        if (std::FILE* log = FrameLog()) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(log, "%lld\n",
                         static_cast<long long>(
                             std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
            std::fflush(log);
        }
    }

    MpvVideoWidget& owner_;
    QOpenGLContext* context_ = nullptr;
    mpv_render_context* render_ = nullptr;
    std::atomic<bool> drawScheduled_{false};
    long long presented_ = 0;
};

MpvVideoWidget::MpvVideoWidget(QWidget* parent) : MpvVideoWidget(MpvSession::Options{}, parent) {}

MpvVideoWidget::MpvVideoWidget(const MpvSession::Options& options, QWidget* parent)
    : QWidget(parent), session_(options) {
    // No render context yet: the engine must not get a file before it can
    // draw, or it would play without pictures.
    session_.SetVideoVisible(false);
    session_.SetPositionChangedHandler(
        [this](double position, const std::string& text) { RaisePositionChanged(position, text); });
    session_.SetPlaybackEndedHandler([this] { RaisePlaybackEnded(); });
    session_.SetRecordingChangedHandler(
        [this](const std::string& path) { RaiseRecordingChanged(path); });

    window_ = new VideoWindow(*this);
    session_.SetClosedHandler([this] { window_->DrawAgain(); });
    QWidget* container = QWidget::createWindowContainer(window_, this);
    container->setObjectName(QStringLiteral("videoWindow"));
    container->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The window this widget goes into must compose through OpenGL from
    // its creation on (as it will once the web view is in it): a window
    // that switches later is made anew, and the video window in it would
    // be destroyed with the old one. An OpenGL widget among the children
    // tells Qt so; hidden, it never draws or costs anything.
    auto* composition = new QOpenGLWidget(this);
    composition->setObjectName(QStringLiteral("openGLComposition"));
    composition->setGeometry(0, 0, 0, 0);
    composition->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container);
}

MpvVideoWidget::~MpvVideoWidget() {
    // session_ is destroyed after this body, the window later still (with
    // the children): its render context must go first.
    window_->FreeRenderContext();
}

long long MpvVideoWidget::PresentedFrames() const {
    return window_->Presented();
}

QImage MpvVideoWidget::grabFramebuffer() const {
    QScreen* where = window_->screen();
    if (where == nullptr || !window_->isExposed())
        return {};
    return where->grabWindow(window_->winId()).toImage();
}

void MpvVideoWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    shown_ = true;
    UpdateEngineGate();
}

void MpvVideoWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    shown_ = false;
    UpdateEngineGate();
}

void MpvVideoWidget::UpdateEngineGate() {
    session_.SetVideoVisible(shown_ && window_->CanDraw());
}

} // namespace vireo
