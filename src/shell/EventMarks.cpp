/*
 * Draws each event second as a red tick above and below a slider's groove. The ticks sit on a
 * child widget that covers the slider, lets its mouse through, and follows its size through an
 * event filter. Each tick's x is scaled linearly between the handle centres that the slider's
 * style gives at its two ends.
 */
#include "shell/EventMarks.h"

#include <QEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace vireo {

// A red that no part of the bar's skin uses.
const QColor EventMarks::kColour(0xff, 0x30, 0x30);

EventMarks::EventMarks(QSlider* bar) : QWidget(bar), bar_(bar) {
    setObjectName(QStringLiteral("EventMarks"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(bar->rect());
    bar->installEventFilter(this);
    hide();
}

void EventMarks::SetSeconds(std::vector<int> seconds, int lastSecond) {
    seconds_ = std::move(seconds);
    lastSecond_ = lastSecond;
    // Hidden with no seconds or a bar of no length.
    setVisible(!seconds_.empty() && lastSecond_ > 0);
    raise();
    update();
}

// A separate 0..1 range puts the handle at one end or the other, so only the style decides the
// span the marks use.
double EventMarks::HandleCentre(const QSlider* bar, bool atMaximum) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = 0;
    option.maximum = 1;
    option.sliderPosition = atMaximum ? 1 : 0;
    option.sliderValue = option.sliderPosition;
    option.upsideDown = bar->invertedAppearance();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
    return handle.x() + handle.width() / 2.0;
}

double EventMarks::MarkX(int second) const {
    if (lastSecond_ <= 0)
        return HandleCentre(bar_, false);
    const double start = HandleCentre(bar_, false), end = HandleCentre(bar_, true);
    // Start 6, end 206, last second 100: second 25 stands at 6 + 200 × 25 / 100 = 56.
    return start + (end - start) * second / lastSecond_;
}

void EventMarks::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A small upright bar under and over the groove, two pixels wide.
    const int h = height();
    for (int second : seconds_) {
        if (second < 0 || second > lastSecond_)
            continue;
        const int x = static_cast<int>(MarkX(second) + 0.5);
        painter.fillRect(QRect(x - 1, 0, 3, h / 3), kColour);
        // The middle third stays clear, so the groove shows between the two ticks.
        painter.fillRect(QRect(x - 1, h - h / 3, 3, h / 3), kColour);
    }
}

bool EventMarks::eventFilter(QObject* watched, QEvent* event) {
    if (watched == bar_ && event->type() == QEvent::Resize)
        setGeometry(bar_->rect());
    // Returning false lets the bar handle its own resize too.
    return false;
}

} // namespace vireo
