#pragma once
// One second of the G-sensor: the side log's $GS values of its three axes,
// each a signed byte written in hexadecimal; one step is 0.0156 g.

#include <cstdint>

namespace vireo {

inline constexpr double GSensorGPerStep = 0.0156;

// One second's values in g.
struct GSensorValues {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    bool operator==(const GSensorValues&) const = default;
};

// One second as the log counts it: Hex2Dec of each axis's text, in steps.
struct GSensorSample {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Z = 0;
    GSensorValues InG() const {
        return {X * GSensorGPerStep, Y * GSensorGPerStep, Z * GSensorGPerStep};
    }
    bool operator==(const GSensorSample&) const = default;
};

} // namespace vireo
