#pragma once
// The texts of the read-out under the video: the elapsed-time text of the
// position bar, speed, heading and coordinates of one second, and the hidden
// G-sensor values. Plain functions of the track store, so the window only
// puts them into its labels.

#include "track/TrackStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace vireo {

// "mm:ss/" followed by the total text, for a whole number of seconds:
// minutes and seconds below 10 get a leading "0", minutes from 100 on are
// written in full ("100:05/..."). A negative count reads as 0: the position
// bar has nothing before its start.
std::string Format_PlayTime(int seconds, std::string_view totalText);

// The clock beside the read-out: the elapsed time and the recording's
// length, "01:23 / 02:05" (the same two texts as the position bar's tip;
// "00:00" stands for the length while no recording is loaded).
std::string ClockText(int seconds, std::string_view totalText);

// The heading of a GpsCourse text in degrees clockwise from north, within
// 0 and 360; nothing when the text is empty or not a number.
std::optional<double> CourseDegrees(std::string_view course);

// Speed, heading and coordinates of one slot as the read-out shows them.
struct GpsReadoutTexts {
    std::string Speed;     // "57 Km/H" (the speed text, then the unit)
    std::string Latitude;  // "N2503.5390", "N:2503.5390", or "N0000.0000"
    std::string Longitude; // "E12130.2000", ..., or "E0000.0000"
    std::string Heading;   // "87 Deg"
};

// Placeholders for a slot without a raw coordinate text; they never carry
// the separator.
inline constexpr std::string_view kNoLatitudeText = "N0000.0000";
inline constexpr std::string_view kNoLongitudeText = "E0000.0000";

// The read-out of slot `slot`, with `separator` between the hemisphere
// letter and the raw coordinate text ("" during playback and after a load,
// ":" after Stop). A second outside the slots (past 3000 in a longer video)
// has no data: empty speed and heading and the coordinate placeholders.
GpsReadoutTexts MakeGpsReadout(const TrackStore& store, int slot, std::string_view separator);

// One hemisphere letter, separator and raw coordinate, or the placeholder
// when the raw text is empty.
std::string CoordinateReadout(std::string_view hemisphere, std::string_view raw,
                              std::string_view separator, std::string_view placeholder);

// One G-sensor axis for its hidden label: Hex2Dec of the stored hex text
// times 0.0156 (g per step), in the general number format.
std::string GSensorReadout(std::string_view hex, char decimalSeparator);

} // namespace vireo
