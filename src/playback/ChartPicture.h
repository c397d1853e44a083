#pragma once
// The speed chart's picture box: a canvas of the box's own size that keeps
// everything drawn on it until it is cleared, shown in the box in place of
// the box's own painting. Lines come in twips (SpeedChart) and are drawn in
// pixels through the screen's twips-per-pixel factors, without
// antialiasing, so a line drawn again lands on the same pixels.
// The box is repainted only when the canvas differs from what it shows:
// the read-out draws the same grid and trace again and again while
// playing, and each repaint of the box would recompose the whole window.

#include "playback/SpeedChart.h"

#include <QImage>
#include <QObject>

#include <vector>

class QWidget;

namespace vireo {

class ChartPicture : public QObject {
    Q_OBJECT
public:
    // Paints over `box`, whose palette's Window colour is the background.
    explicit ChartPicture(QWidget* box);
    ~ChartPicture() override;

    // The box's clear operation: the background everywhere.
    void Clear();
    // Draws the lines over what the canvas shows.
    void Draw(const std::vector<ChartLine>& lines, float twipsPerPixelX, float twipsPerPixelY);

    // The canvas (device pixels; its device pixel ratio is the box's).
    const QImage& Canvas() const { return canvas_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A canvas of the box's size; what was drawn stays at its place.
    void FitCanvas();
    // After the drawing steps of one turn of the event loop: a repaint if
    // the canvas now differs from what the box shows.
    void ScheduleRepaintCheck();
    void RepaintIfChanged();
    QColor Background() const;

    QWidget* box_;
    QImage canvas_;
    QImage shown_; // the canvas as last painted (shares its pixels until drawn on)
    bool checkScheduled_ = false;
};

} // namespace vireo
