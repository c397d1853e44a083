/*
 * Maps drive seconds to pixels across the track and back, both taken into the track, and keeps
 * only boundaries with enough pixels between them.
 */
#include "shell/DriveStripScale.h"

#include <algorithm>
#include <cmath>

namespace vireo {

DriveStripScale::DriveStripScale(double left, double width, double length)
    : left_(left), width_(std::max(width, 0.0)), length_(std::max(length, 0.0)) {}

double DriveStripScale::XOf(double driveSecond) const {
    if (length_ <= 0 || std::isnan(driveSecond))
        return left_;
    // Left 10, width 200, length 600: second 150 gives 10 + 200 × 150 / 600 = 60, and second 900
    // counts as 600, giving 210.
    return left_ + width_ * std::clamp(driveSecond, 0.0, length_) / length_;
}

double DriveStripScale::SecondAt(double x) const {
    if (width_ <= 0 || std::isnan(x))
        return 0;
    return std::clamp((x - left_) / width_, 0.0, 1.0) * length_;
}

std::vector<int> DriveStripScale::BoundaryXs(const std::vector<int>& starts, double minGap) const {
    std::vector<int> xs;
    // Starting from the left edge drops a boundary closer than minGap to it.
    double last = left_;
    const double right = left_ + width_;
    for (const int start : starts) {
        const double x = std::round(XOf(start));
        if (x - last >= minGap && right - x >= minGap) {
            xs.push_back(static_cast<int>(x));
            last = x;
        }
    }
    return xs;
}

} // namespace vireo
