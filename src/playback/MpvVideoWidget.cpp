#include "playback/MpvVideoWidget.h"

#include <mpv/client.h>
#include <mpv/render_gl.h>

#include <QHideEvent>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QShowEvent>

namespace vireo {

namespace {

void* GetProcAddress(void* /*context*/, const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context == nullptr ? nullptr : reinterpret_cast<void*>(context->getProcAddress(name));
}

} // namespace

MpvVideoWidget::MpvVideoWidget(QWidget* parent) : MpvVideoWidget(MpvSession::Options{}, parent) {}

MpvVideoWidget::MpvVideoWidget(const MpvSession::Options& options, QWidget* parent)
    : QOpenGLWidget(parent), session_(options) {
    // No render context yet: the engine must not get a file before it can
    // draw, or it would play without pictures.
    session_.SetVideoVisible(false);
    session_.SetPositionChangedHandler(
        [this](double position, const std::string& text) { RaisePositionChanged(position, text); });
    session_.SetPlaybackEndedHandler([this] { RaisePlaybackEnded(); });
}

MpvVideoWidget::~MpvVideoWidget() {
    // The render context goes before the engine (session_ is destroyed after
    // this body), or libmpv crashes on shutdown.
    // QOpenGLWidget's own destructor destroys the GL context after this body,
    // when the session is gone already: the context's farewell must not
    // reach us then.
    QObject::disconnect(contextGone_);
    makeCurrent();
    FreeRenderContext();
    doneCurrent();
}

void MpvVideoWidget::initializeGL() {
    if (session_.Handle() == nullptr || render_ != nullptr)
        return;
    mpv_opengl_init_params glInit{};
    glInit.get_proc_address = GetProcAddress;
    int advancedControl = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&render_, session_.Handle(), params) < 0) {
        qWarning("vireo: the video cannot be drawn (no OpenGL render context)");
        render_ = nullptr;
        return;
    }
    mpv_render_context_set_update_callback(render_, &MpvVideoWidget::OnFrameReady, this);
    // Moving the widget to another window replaces its GL context; the
    // render context must go with the old one and is made anew next time.
    contextGone_ = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        FreeRenderContext();
        doneCurrent();
        UpdateEngineGate();
    });
    UpdateEngineGate();
}

void MpvVideoWidget::paintGL() {
    if (render_ == nullptr) {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    mpv_opengl_fbo fbo{};
    fbo.fbo = static_cast<int>(defaultFramebufferObject());
    fbo.w = static_cast<int>(width() * ratio);
    fbo.h = static_cast<int>(height() * ratio);
    int flipY = 1;
    // Without this the call waits for the frame's display time, about one
    // frame of blocked UI thread per frame, and the web view starves.
    int blockForTargetTime = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(render_, params);
}

void MpvVideoWidget::showEvent(QShowEvent* event) {
    QOpenGLWidget::showEvent(event);
    shown_ = true;
    UpdateEngineGate();
}

void MpvVideoWidget::hideEvent(QHideEvent* event) {
    QOpenGLWidget::hideEvent(event);
    shown_ = false;
    UpdateEngineGate();
}

void MpvVideoWidget::OnFrameReady(void* self) {
    // Called on an engine thread: ask the UI thread for a repaint.
    auto* widget = static_cast<MpvVideoWidget*>(self);
    QMetaObject::invokeMethod(
        widget, [widget] { widget->update(); }, Qt::QueuedConnection);
}

void MpvVideoWidget::FreeRenderContext() {
    if (render_ == nullptr)
        return;
    mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    mpv_render_context_free(render_);
    render_ = nullptr;
}

void MpvVideoWidget::UpdateEngineGate() {
    session_.SetVideoVisible(shown_ && render_ != nullptr);
}

} // namespace vireo
