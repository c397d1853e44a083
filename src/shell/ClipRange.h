#pragma once
// The range of a drive to cut into a clip, as the I, O and Shift+I keys set
// it: in drive seconds, so that it stays where it was while other
// recordings of the same drive are loaded, and belongs to one drive (its
// folder and its first recording). Plain C++: the window keeps one and
// draws it; the arithmetic is here.

#include "browser/DriveTimeline.h"

#include <optional>
#include <string>

namespace vireo {

struct ClipMarks {
    std::string Drive; // DriveKey() of the drive the marks belong to
    std::optional<double> In;
    std::optional<double> Out;
    bool Empty() const { return !In && !Out; }
};

// What names a drive: its folder and its first recording's name.
std::string DriveKey(const std::string& folder, const DriveTimeline& drive);

// The marks for `drive` after I (in) or O (out) at `driveSecond`: marks of
// another drive are dropped first.
ClipMarks WithMark(ClipMarks marks, const std::string& drive, bool in, double driveSecond);

// What X exports: the marks' range when both are set (either order); with
// one, from that mark to `position`; with none (or marks of another
// drive), the moment around `position`. Always taken into the drive.
DriveRange ChosenRange(const ClipMarks& marks, const std::string& drive,
                       const DriveTimeline& timeline, double position);

// The part of the marks that falls on recording `index`, in its seconds,
// for its position bar: From..To (From == To for a lone mark), and which
// ends are a mark set there (not a recording's edge the range runs over).
struct BarSpan {
    double From = 0;
    double To = 0;
    bool InHere = false;
    bool OutHere = false;
    bool operator==(const BarSpan&) const = default;
};
std::optional<BarSpan> SpanOnRecording(const ClipMarks& marks, const std::string& drive,
                                       const DriveTimeline& timeline, int index);

} // namespace vireo
