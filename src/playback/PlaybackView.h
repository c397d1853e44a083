#pragma once
// What the playback controls and the read-out do to the main window: its
// position bar, the hidden time buffer, the labels, the chart, the map page
// and the map's refresh timer. The window implements it over its controls;
// tests implement it with a recorder, so the handlers run without Qt.

#include "base/GeoPoint.h"
#include "playback/SpeedChart.h"

#include <span>
#include <string>

namespace vireo {

class PlaybackView {
public:
    virtual ~PlaybackView() = default;

    // The position bar. It keeps its value within 0 and its maximum (the
    // recording's length), so SliderValue() may differ from what was set.
    virtual void SetSliderValue(int value) = 0;
    virtual int SliderValue() const = 0;
    // The marked part of the bar before the position, in seconds.
    virtual void SetSliderSelLength(int length) = 0;
    virtual void SetSliderToolTip(const std::string& text) = 0;
    // The bar's width in twips.
    virtual float SliderWidthTwips() const = 0;
    // Where the handle's centre travels, in twips from the bar's left edge:
    // it stands at the start for the value 0 and at start + span for the
    // maximum. A bar without a handle of its own spans its whole width.
    virtual float SliderTrackStartTwips() const { return 0.0f; }
    virtual float SliderTrackSpanTwips() const { return SliderWidthTwips(); }
    // Whether the mouse pointer is over the bar now.
    virtual bool PointerOnSlider() const { return false; }

    // The hidden caption in which the elapsed-time text is assembled.
    virtual void SetTimeText(const std::string& text) = 0;
    virtual std::string TimeText() const = 0;

    // The three hidden G-sensor labels (X, Y, Z).
    virtual void SetGSensorTexts(const std::string& x, const std::string& y,
                                 const std::string& z) = 0;

    // The window's shared operations (the loader uses them too).
    virtual void Show_GpsReadout(int slot, const std::string& separator) = 0;
    virtual void Draw_ChartGrid() = 0;
    virtual void Draw_SpeedTrace(ChartTraceForm form) = 0;
    virtual void Draw_StopChart() = 0;
    // The chart's cursor line back to the chart's left edge.
    virtual void MoveChartCursorHome() = 0;

    // The map page and its browser.
    virtual bool Print_googleMap(std::span<const GeoPoint> route, const GeoPoint& marker) = 0;
    virtual void Refresh2() = 0;
    // Lets pending window events run once.
    virtual void LetEventsRun() = 0;

    // Switches the map's deferred-refresh timer on or off.
    virtual void SetDeferredRefreshEnabled(bool enabled) = 0;
};

} // namespace vireo
