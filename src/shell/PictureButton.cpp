#include "shell/PictureButton.h"

#include <QPainter>

namespace vireo {

PictureButton::PictureButton(const QPixmap& picture, QWidget* parent)
    : QAbstractButton(parent), picture_(picture) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The pictures are drawn larger than the buttons at the usual screen
    // density; scaling them down keeps the whole picture visible.
    QRect target = rect();
    if (isDown())
        target.translate(1, 1);
    p.drawPixmap(target, picture_);
    if (isDown())
        p.fillRect(rect(), QColor(0, 0, 0, 70));
    else if (hovered_ && isEnabled())
        p.fillRect(rect(), QColor(255, 255, 255, 28));
    if (!isEnabled())
        p.fillRect(rect(), QColor(0, 0, 0, 110));
}

void PictureButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace vireo
