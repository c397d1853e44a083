#pragma once
// The drive strip's arithmetic, without Qt: where a drive second stands
// across the strip's track and which second lies under a pixel, and which
// recording boundaries are far enough apart to be drawn (a drive of 3001
// one-minute recordings puts three of them on a pixel).

#include <vector>

namespace vireo {

class DriveStripScale {
public:
    DriveStripScale() = default;
    // A track `width` pixels wide from x = `left`, for a drive of `length`
    // seconds (below 0 counts as 0).
    DriveStripScale(double left, double width, double length);

    // The x of a drive second, the second taken into 0..length; the left
    // edge for a drive of no seconds.
    double XOf(double driveSecond) const;
    // The drive second under x, taken into 0..length.
    double SecondAt(double x) const;

    // Of the boundaries between recordings (the drive seconds where each but
    // the first begins, ascending), the x of those to draw: at least
    // `minGap` pixels from the last one drawn and from both ends.
    std::vector<int> BoundaryXs(const std::vector<int>& starts, double minGap) const;

private:
    double left_ = 0;
    double width_ = 0;
    double length_ = 0;
};

} // namespace vireo
