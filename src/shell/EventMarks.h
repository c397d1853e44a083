#pragma once
// The G-sensor events of the loaded recording as small marks on the
// position bar, each at its second. Drawn over the bar, never in the way of
// its mouse.

#include <QWidget>

#include <vector>

class QSlider;

namespace vireo {

class EventMarks : public QWidget {
public:
    explicit EventMarks(QSlider* bar);

    // The event seconds on a bar that runs from 0 to lastSecond.
    void SetSeconds(std::vector<int> seconds, int lastSecond);
    const std::vector<int>& Seconds() const { return seconds_; }
    // Where the mark of `second` stands, in the bar's pixels.
    double MarkX(int second) const;

    static const QColor kColour;
    // The centre of a bar's handle at its minimum or its maximum, in the
    // bar's pixels, as its style places it.
    static double HandleCentre(const QSlider* bar, bool atMaximum);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSlider* bar_;
    std::vector<int> seconds_;
    int lastSecond_ = 0;
};

} // namespace vireo
