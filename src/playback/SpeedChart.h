#pragma once
// The speed chart under the video as lists of lines: a magenta grid (two
// horizontal lines at a third and two thirds of the height, a vertical line
// every 30 seconds of video, none at the left edge) and a red polyline of
// km/h against seconds. Coordinates are twips of the chart's picture, origin
// top-left, y downwards; the window converts them to pixels and paints them
// over what the picture already shows.
//
// Every function here reads the chart's size anew (the caller passes it) and
// recomputes SecWidth, as each drawing step of the chart does.

#include "track/SpeedAxisTexts.h"
#include "track/TrackStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vireo {

struct ChartColour {
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(const ChartColour&, const ChartColour&) = default;
};

inline constexpr ChartColour kGridColour{255, 0, 255};
inline constexpr ChartColour kTraceColour{255, 0, 0};

struct ChartLine {
    float X1 = 0;
    float Y1 = 0;
    float X2 = 0;
    float Y2 = 0;
    ChartColour Colour;
    int PenWidth = 1; // pixels
};

// The picture's size in twips.
struct ChartSize {
    float Width = 0;
    float Height = 0;
};

// The load draws the trace with a 2-pixel pen, playback and Stop with 1.
enum class ChartTraceForm { Load, Playback };

// Bottom margin: a speed of 0 lies this many twips above the bottom edge.
inline constexpr float kChartBottomMargin = 80.0f;

// Twips per second of video: width / recSeconds. A recording without a whole
// second has no time axis; its width per second is taken as 0, so nothing is
// placed along it (and nothing divides by zero).
double ChartSecWidth(float width, int recSeconds);

// Twips per km/h: (height - 80) / maxSpeed, or height when maxSpeed is 0 (or
// below), rounded half to even into 16 bits.
std::int16_t ChartSpeedScale(float height, int maxSpeed);

// Draw_ChartGrid: sets store.SecWidth and appends the two horizontal lines
// and the vertical ones (every 30 s from 30 up to RecSeconds - 1).
void AppendChartGrid(TrackStore& store, ChartSize size, std::vector<ChartLine>& lines);

// Draw_SpeedTrace: sets store.SecWidth and appends one segment per second of
// video from slot i to slot i + 1 (x from GpsSec, y from GpsSpeed and
// SpeedScale). The trace ends at slot RecSeconds, or at the last slot (3000)
// for a longer video; a recording shorter than a second has no trace.
void AppendSpeedTrace(TrackStore& store, ChartSize size, ChartTraceForm form,
                      std::vector<ChartLine>& lines);

// Set_SpeedAxis: SpeedScale from MaxSpeed and the height; the label texts.
SpeedAxisTexts SetSpeedAxis(TrackStore& store, float height);

// Draw_StopChart: the plausibility pass over slots 0..GpsCount again (speeds
// above 500 km/h become "0", MaxSpeed the highest remaining one),
// Set_SpeedAxis, then the horizontal grid lines and the trace over the GPS
// records, slot i at i x SecWidth, with the vertical grid lines among them.
// The trace ends at slot GpsCount, RecSeconds (what lies further right is
// outside the picture) or 3000, whichever comes first. Returns the label
// texts.
SpeedAxisTexts AppendStopChart(TrackStore& store, ChartSize size, std::vector<ChartLine>& lines);

} // namespace vireo
