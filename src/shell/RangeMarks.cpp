#include "shell/RangeMarks.h"

#include "shell/EventMarks.h"

#include <QEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace vireo {

// A yellow that neither the bar's skin nor the events' red uses.
const QColor RangeMarks::kColour(0xff, 0xd0, 0x20);

RangeMarks::RangeMarks(QSlider* bar) : QWidget(bar), bar_(bar) {
    setObjectName(QStringLiteral("RangeMarks"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(bar->rect());
    bar->installEventFilter(this);
    hide();
}

void RangeMarks::SetSpan(std::optional<BarSpan> span, int lastSecond) {
    span_ = span;
    lastSecond_ = lastSecond;
    setVisible(span_.has_value() && lastSecond_ > 0);
    raise();
    update();
}

double RangeMarks::SecondX(double second) const {
    const double start = EventMarks::HandleCentre(bar_, false);
    if (lastSecond_ <= 0)
        return start;
    const double end = EventMarks::HandleCentre(bar_, true);
    return start + (end - start) * std::clamp(second, 0.0, double(lastSecond_)) / lastSecond_;
}

void RangeMarks::paintEvent(QPaintEvent*) {
    if (!span_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int h = height();
    const int left = static_cast<int>(std::lround(SecondX(span_->From)));
    const int right = static_cast<int>(std::lround(SecondX(span_->To)));
    // The band: a strip just under the groove, which stays as it is (the
    // played part, the handle).
    painter.fillRect(QRect(left, h / 2 + 4, std::max(1, right - left), 3), kColour);
    // The brackets: full height, three pixels wide, with a foot inwards.
    const auto bracket = [&](int x, int inwards) {
        painter.fillRect(QRect(x - 1, 0, 3, h), kColour);
        painter.fillRect(QRect(inwards > 0 ? x : x - 5, 0, 6, 2), kColour);
        painter.fillRect(QRect(inwards > 0 ? x : x - 5, h - 2, 6, 2), kColour);
    };
    if (span_->InHere)
        bracket(left, 1);
    if (span_->OutHere)
        bracket(right, -1);
}

bool RangeMarks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::Resize)
        setGeometry(bar_->rect());
    return false;
}

} // namespace vireo
