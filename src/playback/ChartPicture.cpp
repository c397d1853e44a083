/*
 * Keeps an off-screen image of the box's size in device pixels, draws twip lines onto it and
 * paints it into the box from an event filter instead of the box's own painting. Each clear or
 * draw queues at most one check per event-loop turn, and that check repaints only when the canvas
 * differs from the copy taken at the last full paint.
 */
#include "playback/ChartPicture.h"

#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace vireo {

// Parented to the box, so it is deleted with the box, and the canvas exists before the first paint
// event can reach the filter.
ChartPicture::ChartPicture(QWidget* box) : QObject(box), box_(box) {
    FitCanvas();
    box_->installEventFilter(this);
}

ChartPicture::~ChartPicture() = default;

QColor ChartPicture::Background() const {
    return box_->palette().color(QPalette::Window);
}

void ChartPicture::FitCanvas() {
    const qreal ratio = box_->devicePixelRatioF();
    // A 101×50 box at ratio 1.5 needs a 152×75 canvas, each side rounded up; nothing changes when
    // the size and the ratio are the same.
    const QSize pixels(static_cast<int>(std::ceil(box_->width() * ratio)),
                       static_cast<int>(std::ceil(box_->height() * ratio)));
    if (!canvas_.isNull() && canvas_.size() == pixels && canvas_.devicePixelRatio() == ratio)
        return;
    // At least 1×1, so an empty box still has a canvas; the old picture is copied at the top left,
    // cropped or padded with background.
    QImage fresh(pixels.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    fresh.setDevicePixelRatio(ratio);
    fresh.fill(Background());
    if (!canvas_.isNull()) {
        QPainter p(&fresh);
        p.drawImage(QPointF(0, 0), canvas_);
    }
    canvas_ = std::move(fresh);
}

void ChartPicture::Clear() {
    FitCanvas();
    canvas_.fill(Background());
    ScheduleRepaintCheck();
}

void ChartPicture::Draw(const std::vector<ChartLine>& lines, float twipsPerPixelX,
                        float twipsPerPixelY) {
    if (lines.empty())
        return;
    FitCanvas();
    // At 15 twips per pixel, a point 1500 twips across lands 100 pixels in; a factor of zero or
    // less counts as 1.
    const double sx = twipsPerPixelX > 0.0f ? 1.0 / twipsPerPixelX : 1.0;
    const double sy = twipsPerPixelY > 0.0f ? 1.0 / twipsPerPixelY : 1.0;
    {
        QPainter p(&canvas_);
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen pen;
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        ChartColour colour{};
        int width = -1;
        for (const ChartLine& line : lines) {
            // Pens change rarely (grid, then trace): set them only then.
            if (width != line.PenWidth || !(colour == line.Colour)) {
                width = line.PenWidth;
                colour = line.Colour;
                pen.setColor(QColor(colour.Red, colour.Green, colour.Blue));
                pen.setWidth(width);
                p.setPen(pen);
            }
            p.drawLine(QLineF(line.X1 * sx, line.Y1 * sy, line.X2 * sx, line.Y2 * sy));
        }
    }
    ScheduleRepaintCheck();
}

void ChartPicture::ScheduleRepaintCheck() {
    // Many drawing steps in one turn share a single queued check.
    if (checkScheduled_)
        return;
    checkScheduled_ = true;
    QMetaObject::invokeMethod(this, &ChartPicture::RepaintIfChanged, Qt::QueuedConnection);
}

void ChartPicture::RepaintIfChanged() {
    checkScheduled_ = false;
    if (canvas_ != shown_)
        box_->update();
}

bool ChartPicture::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_) {
        if (event->type() == QEvent::Resize) {
            FitCanvas();
        } else if (event->type() == QEvent::Paint) {
            QPainter p(box_);
            const QRect area = static_cast<QPaintEvent*>(event)->rect();
            // Only a paint of the whole box shows all of the canvas, so only then is the shown
            // copy taken; the source rect is scaled because the canvas is in device pixels.
            if (area.contains(box_->rect()))
                shown_ = canvas_;
            p.drawImage(area, canvas_,
                        QRectF(area.topLeft() * canvas_.devicePixelRatio(),
                               area.size() * canvas_.devicePixelRatio()));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vireo
