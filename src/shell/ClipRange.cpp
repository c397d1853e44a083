#include "shell/ClipRange.h"

#include <algorithm>

namespace vireo {

std::string DriveKey(const std::string& folder, const DriveTimeline& drive) {
    if (drive.Empty())
        return {};
    return folder + '\n' + drive.Recording(0).Name;
}

ClipMarks WithMark(ClipMarks marks, const std::string& drive, bool in, double driveSecond) {
    if (marks.Drive != drive)
        marks = ClipMarks{drive, std::nullopt, std::nullopt};
    (in ? marks.In : marks.Out) = driveSecond;
    return marks;
}

DriveRange ChosenRange(const ClipMarks& marks, const std::string& drive,
                       const DriveTimeline& timeline, double position) {
    if (marks.Drive != drive || marks.Empty())
        return timeline.MomentAround(position);
    const double from = marks.In.value_or(position);
    const double to = marks.Out.value_or(position);
    const DriveRange range = timeline.Within(from, to);
    // A range of nothing (a lone mark at the position) is the moment there.
    return range.Length() > 0 ? range : timeline.MomentAround(position);
}

std::optional<BarSpan> SpanOnRecording(const ClipMarks& marks, const std::string& drive,
                                       const DriveTimeline& timeline, int index) {
    if (marks.Drive != drive || marks.Empty() || index < 0 || index >= timeline.RecordingCount())
        return std::nullopt;
    const double start = timeline.StartOf(index);
    const double end = timeline.StartOf(index + 1);
    // Which recording a mark lies on: a mark on a boundary is on the
    // recording that begins there, the drive's end on its last recording.
    const auto on = [&](double second) {
        const auto place = timeline.PlaceAt(second);
        return place && place->Recording == index;
    };
    // A lone mark is both ends (value_or would read the empty one first).
    const double in = marks.In ? *marks.In : *marks.Out;
    const double out = marks.Out ? *marks.Out : *marks.In;
    const double lo = std::min(in, out);
    const double hi = std::max(in, out);
    const bool over = lo < start && hi >= end; // runs over the whole recording
    if (!on(lo) && !on(hi) && !over)
        return std::nullopt;
    return BarSpan{std::max(lo, start) - start, std::min(hi, end) - start,
                   marks.In && on(*marks.In), marks.Out && on(*marks.Out)};
}

} // namespace vireo
