#pragma once
// The speed chart under the video as the window shows it: the picture that
// keeps the grid and the trace (ChartPicture), the cursor line over it and
// the three axis labels beside it. It draws what SpeedChart computes from
// the track store; the window's chart operations each pass on to one of
// its methods. The widgets are the window's (it creates and places them);
// the panel only draws on them and moves them.

#include "playback/SpeedChart.h"
#include "track/SpeedAxisTexts.h"
#include "track/TrackStore.h"

#include <QObject>

#include <functional>
#include <vector>

class QLabel;
class QWidget;

namespace vireo {

class ChartPicture;

// Twips per pixel of the screen the window is on, across and down.
struct TwipsPerPixel {
    float X = 15.0f;
    float Y = 15.0f;
};

// The three labels of the speed axis, from the top down.
struct ChartAxisLabels {
    QLabel* Top = nullptr;   // at the top edge: the highest speed
    QLabel* Upper = nullptr; // at the upper grid line: two thirds of it
    QLabel* Lower = nullptr; // at the lower grid line: one third of it
};

class ChartPanel : public QObject {
    Q_OBJECT
public:
    // `picture` is the chart's picture box (its palette's Window colour is
    // the background), `cursor` the line that marks the chart's left edge.
    ChartPanel(QWidget* picture, QWidget* cursor, ChartAxisLabels axis,
               std::function<TwipsPerPixel()> twipsPerPixel);
    ~ChartPanel() override;

    // The picture's clear operation: the background everywhere. Everything
    // drawn stays until this is called.
    void Clear();
    // The grid (sets SecWidth in the store).
    void DrawGrid(TrackStore& track);
    // The speed trace: the load draws it with a 2-pixel pen, playback with 1.
    void DrawTrace(TrackStore& track, ChartTraceForm form);
    // SpeedScale from MaxSpeed and the picture's height, and the axis texts.
    void SetAxis(TrackStore& track);
    // The chart after Stop or the end: grid and trace over the GPS records,
    // and the axis texts.
    void DrawStopChart(TrackStore& track);
    // The three axis texts; a value wider than its label grows the label to
    // the left.
    void ShowAxisTexts(const SpeedAxisTexts& texts);
    // The cursor line back to the picture's left edge.
    void MoveCursorHome();

    // The picture's size as it is now, in twips.
    ChartSize Size() const;

private:
    // A buffer for the lines of one drawing step, reused.
    std::vector<ChartLine>& Lines();
    void Paint();

    QWidget* picture_;
    QWidget* cursor_;
    ChartAxisLabels axis_;
    std::function<TwipsPerPixel()> twipsPerPixel_;
    ChartPicture* canvas_; // a child of the picture box
    std::vector<ChartLine> lines_;
};

} // namespace vireo
