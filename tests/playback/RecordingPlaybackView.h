#pragma once
// A PlaybackView for tests: a position bar that keeps its value within 0 and
// its maximum like the real one, labels as strings, and a log of the
// window operations in call order.

#include "playback/PlaybackView.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vireo::test {

class RecordingPlaybackView : public PlaybackView {
public:
    int sliderMax = 0;
    int sliderValue = 0;
    int selLength = -1; // -1: never set
    std::string toolTip = "Process Bar";
    float sliderWidthTwips = 14052.0f;
    float trackStart = 0.0f;
    float trackSpan = 14052.0f;
    bool pointerOnSlider = false;
    std::string timeText = "2";
    std::string gX, gY, gZ;
    bool timer4 = false;
    int gridDraws = 0;
    // "Show_GpsReadout 12 ''", "Draw_SpeedTrace Playback", "Draw_StopChart",
    // "Print_googleMap", "LetEventsRun", "Refresh2", "Timer4 on", "Timer4 off",
    // "Cursor home" (grid draws are only counted).
    std::vector<std::string> calls;
    struct Page {
        std::vector<GeoPoint> route;
        GeoPoint marker;
    };
    std::vector<Page> pages;
    // Runs inside LetEventsRun: what other events the window would deliver.
    std::function<void()> onLetEventsRun;

    void SetSliderValue(int value) override { sliderValue = std::clamp(value, 0, sliderMax); }
    int SliderValue() const override { return sliderValue; }
    void SetSliderSelLength(int length) override { selLength = length; }
    void SetSliderToolTip(const std::string& text) override { toolTip = text; }
    float SliderWidthTwips() const override { return sliderWidthTwips; }
    float SliderTrackStartTwips() const override { return trackStart; }
    float SliderTrackSpanTwips() const override { return trackSpan; }
    bool PointerOnSlider() const override { return pointerOnSlider; }
    void SetTimeText(const std::string& text) override { timeText = text; }
    std::string TimeText() const override { return timeText; }
    void SetGSensorTexts(const std::string& x, const std::string& y,
                         const std::string& z) override {
        gX = x;
        gY = y;
        gZ = z;
    }
    void Show_GpsReadout(int slot, const std::string& separator) override {
        calls.push_back("Show_GpsReadout " + std::to_string(slot) + " '" + separator + "'");
    }
    void Draw_ChartGrid() override { ++gridDraws; }
    void Draw_SpeedTrace(ChartTraceForm form) override {
        calls.push_back(form == ChartTraceForm::Load ? "Draw_SpeedTrace Load"
                                                     : "Draw_SpeedTrace Playback");
    }
    void Draw_StopChart() override { calls.push_back("Draw_StopChart"); }
    void MoveChartCursorHome() override { calls.push_back("Cursor home"); }
    bool Print_googleMap(std::span<const GeoPoint> route, const GeoPoint& marker) override {
        calls.push_back("Print_googleMap");
        pages.push_back({{route.begin(), route.end()}, marker});
        return true;
    }
    void Refresh2() override { calls.push_back("Refresh2"); }
    void LetEventsRun() override {
        calls.push_back("LetEventsRun");
        if (auto run = onLetEventsRun) {
            onLetEventsRun = nullptr; // once
            run();
        }
    }
    void SetDeferredRefreshEnabled(bool enabled) override {
        timer4 = enabled;
        calls.push_back(enabled ? "Timer4 on" : "Timer4 off");
    }
};

} // namespace vireo::test
