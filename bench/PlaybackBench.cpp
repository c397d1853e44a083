// What one position report of the player costs the read-out, without the
// window: a report within the same second (time text, bar, grid) against one
// of a new second at the end of a 50-minute drive (read-out texts, the trace
// of all 3000 seconds and the map track rebuilt from slot 0). Prints the
// ratio new / same second; reports arrive about 8 times a second, so both
// must stay far below a frame.

#include "playback/SpeedChart.h"
#include "playback/SynchronizedReadout.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace vireo;

// A view that computes what the window would draw and discards it.
class LinesOnlyView : public PlaybackView {
public:
    explicit LinesOnlyView(TrackStore& track) : track_(track) {}
    void SetSliderValue(int value) override {
        value_ = value < 0 ? 0 : value > 3000 ? 3000 : value;
    }
    int SliderValue() const override { return value_; }
    void SetSliderSelLength(int) override {}
    void SetSliderToolTip(const std::string& text) override { tip_ = text; }
    float SliderWidthTwips() const override { return 14052.0f; }
    void SetTimeText(const std::string& text) override { time_ = text; }
    std::string TimeText() const override { return time_; }
    void SetGSensorTexts(const std::string&, const std::string&, const std::string&) override {}
    void Show_GpsReadout(int, const std::string&) override {}
    void Draw_ChartGrid() override {
        lines_.clear();
        AppendChartGrid(track_, kSize, lines_);
        benchmark::DoNotOptimize(lines_.data());
    }
    void Draw_SpeedTrace(ChartTraceForm form) override {
        lines_.clear();
        AppendSpeedTrace(track_, kSize, form, lines_);
        benchmark::DoNotOptimize(lines_.data());
    }
    void Draw_StopChart() override {}
    void MoveChartCursorHome() override {}
    bool Print_googleMap(std::span<const GeoPoint> route, const GeoPoint&) override {
        benchmark::DoNotOptimize(route.data());
        return true;
    }
    void Refresh2() override {}
    void LetEventsRun() override {}
    void SetDeferredRefreshEnabled(bool) override {}

private:
    static constexpr ChartSize kSize{14052.0f, 1335.0f};
    TrackStore& track_;
    std::vector<ChartLine> lines_;
    int value_ = 0;
    std::string tip_, time_;
};

std::unique_ptr<TrackStore> Drive() {
    auto t = std::make_unique<TrackStore>();
    char text[32];
    for (int s = 0; s <= LastSlot; ++s) {
        std::snprintf(text, sizeof text, "25.%06d", 50000 + s);
        t->GpsLat[s] = text;
        std::snprintf(text, sizeof text, "121.%06d", 500000 + s);
        t->GpsLon[s] = text;
        t->Position[s] = {25.05 + s * 1e-6, 121.5 + s * 1e-6};
        t->GpsLatRaw[s] = "2503.5390";
        t->GpsNS[s] = "N";
        t->GpsLonRaw[s] = "12130.2000";
        t->GpsEW[s] = "E";
        t->GpsSpeed[s] = std::to_string(s * 7 % 120);
        t->GpsCourse[s] = "87";
        t->GpsSec[s] = s;
    }
    t->RecSeconds = 3000;
    t->GpsCount = 3001;
    t->MapHasTrack = true;
    t->RecTotalText = "50:00";
    t->SpeedUnit = " Km/H";
    t->SpeedScale = 10;
    return t;
}

struct Harness {
    std::unique_ptr<TrackStore> track = Drive();
    MapState map;
    std::int16_t playState = 1, mapTrackSec = 0, hoverSec = 0;
    bool playEnded = false;
    std::string hoverText;
    LinesOnlyView view{*track};
    SynchronizedReadout readout{
        {*track, map, playState, playEnded, mapTrackSec, hoverSec, hoverText}, view};
};

void SameSecond(benchmark::State& state) {
    Harness h;
    h.readout.FollowPosition(2999.1);
    for (auto _ : state)
        h.readout.FollowPosition(2999.5);
}
BENCHMARK(SameSecond);

void NewSecondAtTheEnd(benchmark::State& state) {
    Harness h;
    bool odd = false;
    for (auto _ : state) {
        // Alternate between the last two seconds: every report is new.
        h.readout.FollowPosition(odd ? 2999.2 : 2998.2);
        odd = !odd;
    }
}
BENCHMARK(NewSecondAtTheEnd);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                nanos_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const double same = nanos_["SameSecond"];
        const double fresh = nanos_["NewSecondAtTheEnd"];
        if (same > 0)
            std::printf("new second / same second: %.1f (%.0f us against %.2f us)\n", fresh / same,
                        fresh / 1000.0, same / 1000.0);
    }

private:
    std::map<std::string, double> nanos_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
