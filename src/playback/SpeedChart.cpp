/*
 * Turns the track store into grid and trace lines for the speed chart. Every point goes through
 * Coordinate, so NaN and huge values stay finite. Each public function recomputes store.SecWidth
 * from the size passed in, and SpeedY reads store.SpeedScale, so the stop chart sets the axis
 * before its trace.
 */
#include "playback/SpeedChart.h"

#include "base/Int16.h"
#include "base/NumberText.h"
#include "base/Rounding.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// Far outside any picture, but finite: a speed text like "1e300" must not
// hand infinities to the painter. Clipping does the rest.
constexpr double kCoordinateLimit = 1.0e7;

// NaN becomes 0; everything else is clamped to plus or minus 1e7.
float Coordinate(double value) {
    if (std::isnan(value))
        return 0.0f;
    return static_cast<float>(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

// Example: height 1500, speed 50, SpeedScale 20 give 1500 - 1000 - 80 = 420.
float SpeedY(const TrackStore& store, int slot, float height) {
    const double speed = NumericValue(store.GpsSpeed.Unchecked(slot));
    return Coordinate(static_cast<double>(height) - speed * store.SpeedScale -
                      static_cast<double>(kChartBottomMargin));
}

void AppendHorizontalGrid(ChartSize size, std::vector<ChartLine>& lines) {
    // Example: height 900 gives lines at 300 and 600.
    const float third = size.Height / 3.0f;
    const float twoThirds = third + third;
    lines.push_back({0.0f, third, size.Width, third, kGridColour, 1});
    lines.push_back({0.0f, twoThirds, size.Width, twoThirds, kGridColour, 1});
}

void AppendVerticalGrid(int second, double secWidth, ChartSize size,
                        std::vector<ChartLine>& lines) {
    // Example: second 30 at 10 twips per second gives x 300, running from the bottom edge to the
    // top.
    const float x = Coordinate(second * secWidth);
    lines.push_back({x, size.Height, x, 0.0f, kGridColour, 1});
}

} // namespace

double ChartSecWidth(float width, int recSeconds) {
    if (recSeconds < 1)
        return 0.0;
    // Example: 6000 twips over 120 seconds gives 50.
    return static_cast<double>(width) / recSeconds;
}

std::int16_t ChartSpeedScale(float height, int maxSpeed) {
    // Example: height 1080, maxSpeed 100 give (1080 - 80) / 100 = 10.
    const double scale = maxSpeed > 0
                             ? (static_cast<double>(height) - kChartBottomMargin) / maxSpeed
                             : static_cast<double>(height);
    return ClampToInt16(RoundHalfEven(scale));
}

void AppendChartGrid(TrackStore& store, ChartSize size, std::vector<ChartLine>& lines) {
    AppendHorizontalGrid(size, lines);
    store.SecWidth = ChartSecWidth(size.Width, store.RecSeconds);
    // Example: RecSeconds 90 gives lines at 30 and 60; RecSeconds 60 only at 30.
    for (int i = 30; i < store.RecSeconds; i += 30)
        AppendVerticalGrid(i, store.SecWidth, size, lines);
}

void AppendSpeedTrace(TrackStore& store, ChartSize size, ChartTraceForm form,
                      std::vector<ChartLine>& lines) {
    store.SecWidth = ChartSecWidth(size.Width, store.RecSeconds);
    const int pen = form == ChartTraceForm::Load ? 2 : 1;
    // The loop reads slots 0 to lastEnd, one beyond the last segment's start.
    const int lastEnd = std::min<int>(store.RecSeconds, LastSlot);
    if (lastEnd < 1)
        return;
    lines.reserve(lines.size() + static_cast<std::size_t>(lastEnd));
    // Here x comes from each slot's GpsSec, while the stop chart places slot i at i x SecWidth.
    float x1 = Coordinate(store.GpsSec.Unchecked(0) * store.SecWidth);
    float y1 = SpeedY(store, 0, size.Height);
    for (int i = 0; i < lastEnd; ++i) {
        const float x2 = Coordinate(store.GpsSec.Unchecked(i + 1) * store.SecWidth);
        const float y2 = SpeedY(store, i + 1, size.Height);
        lines.push_back({x1, y1, x2, y2, kTraceColour, pen});
        x1 = x2;
        y1 = y2;
    }
}

SpeedAxisTexts SetSpeedAxis(TrackStore& store, float height) {
    store.SpeedScale = ChartSpeedScale(height, store.MaxSpeed);
    return MakeSpeedAxisTexts(store.MaxSpeed);
}

SpeedAxisTexts AppendStopChart(TrackStore& store, ChartSize size, std::vector<ChartLine>& lines) {
    // The plausibility pass comes first, so MaxSpeed and the scale follow the cleaned speeds.
    ApplySpeedPlausibility(store, store.GpsCount);
    SpeedAxisTexts axis = SetSpeedAxis(store, size.Height);
    store.SecWidth = ChartSecWidth(size.Width, store.RecSeconds);
    AppendHorizontalGrid(size, lines);
    // Without a whole second only the horizontal grid is drawn.
    if (store.RecSeconds < 1)
        return axis;
    const int lastEnd =
        std::min({static_cast<int>(store.GpsCount), static_cast<int>(store.RecSeconds), LastSlot});
    for (int i = 0; i < lastEnd; ++i) {
        lines.push_back({Coordinate(i * store.SecWidth), SpeedY(store, i, size.Height),
                         Coordinate((i + 1) * store.SecWidth), SpeedY(store, i + 1, size.Height),
                         kTraceColour, 1});
        // Vertical lines go at 30, 60 and so on, none at 0, and only below lastEnd.
        if (i % 30 == 0 && i != 0)
            AppendVerticalGrid(i, store.SecWidth, size, lines);
    }
    return axis;
}

} // namespace vireo
