/*
 * Two small widgets that paint themselves over the deck and pass mouse events through to what lies
 * below: a needle turned by a heading, and a round mark drawn lit in its colour or unlit. Each
 * setter repaints only when its value actually changes.
 */
#include "shell/DeckInstruments.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace vireo {

CompassNeedle::CompassNeedle(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CompassNeedle::SetHeading(std::optional<double> degrees) {
    if (heading_ == degrees)
        return;
    heading_ = degrees;
    update();
}

void CompassNeedle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Translating to the centre before rotating and scaling makes the needle turn about the
    // widget's middle; positive Qt rotation is clockwise on screen, matching degrees clockwise
    // from north.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(heading_.value_or(0.0));
    // For a 100 x 60 widget the scale is 60 / 50 = 1.2, so the north tip at -14 lies 16.8 pixels
    // above the centre.
    const qreal scale = std::min(width(), height()) / 50.0; // drawn on a 50 x 50 dial
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    // Without a heading both halves are drawn at 35% opacity.
    const float alpha = heading_ ? 1.0f : 0.35f;
    QPainterPath north;
    north.moveTo(0, -14);
    north.lineTo(4.5, 0);
    north.lineTo(-4.5, 0);
    north.closeSubpath();
    QPainterPath south;
    south.moveTo(0, 16);
    south.lineTo(4.5, 0);
    south.lineTo(-4.5, 0);
    south.closeSubpath();
    QColor red(0xff, 0x5a, 0x5a);
    QColor grey(0x9f, 0xb3, 0xc8);
    red.setAlphaF(alpha);
    grey.setAlphaF(alpha);
    p.fillPath(north, red);
    p.fillPath(south, grey);
    p.setBrush(QColor(0x0a, 0x0f, 0x14));
    p.drawEllipse(QPointF(0, 0), 1.6, 1.6);
}

StatusMark::StatusMark(const QColor& lit, QWidget* parent) : QWidget(parent), colour_(lit) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusMark::SetLit(bool lit) {
    if (lit_ == lit)
        return;
    lit_ = lit;
    update();
}

void StatusMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The radius is one pixel inside the smaller half side: a 12-pixel mark gives r = 5, and the
    // glow at r + 1 reaches its edge.
    const qreal r = std::min(width(), height()) / 2.0 - 1.0;
    if (lit_) {
        QColor glow = colour_;
        glow.setAlphaF(0.3f);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, r + 1.0, r + 1.0);
        p.setBrush(colour_);
        p.drawEllipse(centre, r - 0.5, r - 0.5);
    } else {
        p.setPen(QPen(QColor(0x3a, 0x4a, 0x5a), 1.0));
        p.setBrush(QColor(0x16, 0x20, 0x2b));
        p.drawEllipse(centre, r - 0.5, r - 0.5);
    }
}

} // namespace vireo
