#pragma once
// "Cut" and "rounded" as Vireo uses them: cut goes toward zero, rounding goes
// to the nearest whole number with halves to the even neighbour (2.5 -> 2,
// 3.5 -> 4), and a playback position's whole second is its floor.

#include <cmath>

namespace vireo {

inline double Cut(double value) {
    return std::trunc(value);
}

// std::nearbyint follows the floating-point rounding mode, which is
// round-to-nearest-even unless someone changed it; we never do.
inline double RoundHalfEven(double value) {
    return std::nearbyint(value);
}

inline double WholeSecond(double position) {
    return std::floor(position);
}

} // namespace vireo
