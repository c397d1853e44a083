#pragma once
// The clip's range on the position bar: the part of it on the loaded
// recording as a band under the groove, with a bracket at each end that is
// a mark set there (I at the left, O at the right). Drawn over the bar,
// never in the way of its mouse.

#include "shell/ClipRange.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QSlider;

namespace vireo {

class RangeMarks : public QWidget {
public:
    explicit RangeMarks(QSlider* bar);

    // The span on a bar that runs from 0 to lastSecond; nothing hides it.
    void SetSpan(std::optional<BarSpan> span, int lastSecond);
    const std::optional<BarSpan>& Span() const { return span_; }
    // Where a second of the bar is, in its pixels.
    double SecondX(double second) const;

    static const QColor kColour;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSlider* bar_;
    std::optional<BarSpan> span_;
    int lastSecond_ = 0;
};

} // namespace vireo
